// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/statusflags.h"

#include "link/registers.h"

// Each flag tests one bit of one register: the two data flags come from dataFlags, the two module
// flags from moduleFlags. Any nonzero masked value converts to true.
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
    // Reached only for a value outside the four enumerators.
    return false;
}

// Returns on the first set flag; with none set, all four are tested and false is returned.
bool AnyStatusFlagSet(const PollSample &sample)
{
    for (StatusFlag flag : AllStatusFlags) {
        if (StatusFlagSet(sample, flag))
            return true;
    }
    return false;
}
