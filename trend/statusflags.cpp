#include "trend/statusflags.h"

namespace {
// The bits the main window's flag labels show; the other bits are not used by the tool.
constexpr quint16 OutOfRangeBit = 1u << 0;
constexpr quint16 NotValidBit = 1u << 1;
constexpr quint16 ChecksumErrorBit = 1u << 3;
constexpr quint16 AdcReadErrorBit = 1u << 4;
} // namespace

bool StatusFlagSet(const PollSample &sample, StatusFlag flag)
{
    switch (flag) {
    case StatusFlag::OutOfRange:
        return sample.dataFlags & OutOfRangeBit;
    case StatusFlag::DataNotValid:
        return sample.dataFlags & NotValidBit;
    case StatusFlag::ChecksumError:
        return sample.moduleFlags & ChecksumErrorBit;
    case StatusFlag::AdcReadError:
        return sample.moduleFlags & AdcReadErrorBit;
    }
    return false;
}

bool AnyStatusFlagSet(const PollSample &sample)
{
    for (StatusFlag flag : AllStatusFlags) {
        if (StatusFlagSet(sample, flag))
            return true;
    }
    return false;
}
