// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/virtualmodule.h"

#include "sim/analoginput.h"
#include "sim/fixedpoint.h"
#include "sim/hartslaves.h"
#include "sim/registermap.h"

#include <algorithm>

namespace sim {

namespace {

constexpr uint16_t dateCode(unsigned day, unsigned month, unsigned year)
{
    // Day plus 0x20 at the bottom, the month from bit 6 and the two-digit year from bit 10:
    // dateCode(15, 3, 24) is 47 + 192 + 24576 = 24815.
    return static_cast<uint16_t>(day + 0x20 + (month << 6) + ((year % 100) << 10));
}

// The registers the module changes by itself: the modem state, the HART reply and the status
// block.
bool isLive(uint16_t address)
{
    // poke pins these instead of storing them, because the module overwrites or computes them
    // itself.
    return address == reg::HartModemState
        || (address >= reg::HartReplyCount && address < reg::HartReplyData + reg::HartDataRegisters)
        || (address >= reg::ModuleFlags && address <= reg::CurrentValue);
}

bool isNonVolatile(uint16_t address)
{
    // An address the register map does not know counts as volatile.
    const RegisterRange *range = findRegister(address);
    return range && range->nonVolatile;
}

} // namespace

VirtualModule::VirtualModule()
{
    regs_[reg::TypeCode] = 18;
    regs_[reg::RegistrationNumber] = (1 << 11) | 280;
    regs_[reg::ManufactureDate] = dateCode(15, 3, 24);
    regs_[reg::SoftwareVersion] = 0x0102;

    // Calibrated at the factory against the ADC's own line, so the current reads in µA.
    const double gain = 19000.0 / (RawAt20mA - RawAt1mA);
    const FixedWords inputGain = encodeFixed(gain);
    const FixedWords inputOffset = encodeFixed(1000.0 - RawAt1mA * gain);
    const FixedWords neutralGain = encodeFixed(1.0);
    // Each value takes two words, high first; the third pair is a neutral gain of 1 and the last
    // pair is zero.
    const std::array<uint16_t, 8> coefficients { inputGain.high,
                                                 inputGain.low,
                                                 inputOffset.high,
                                                 inputOffset.low,
                                                 neutralGain.high,
                                                 neutralGain.low,
                                                 0,
                                                 0 };
    std::copy(coefficients.begin(), coefficients.end(), regs_.begin() + reg::Coefficients);

    regs_[reg::CalibrationDate] = dateCode(20, 3, 24);
    regs_[reg::Station] = 1;
    regs_[reg::Baud] = 192;
    regs_[reg::Parity] = 2;
    regs_[reg::IntegrationTime] = 1000;
    regs_[reg::HartVersion] = 5;
    regs_[reg::HartPollingPeriod] = 3;
    regs_[reg::HartRetryCount] = 3;
    regs_[reg::HartSlaveMask] = 0x0001;
    // latch copies the settings just written into active_, which is what the module runs on.
    latch();
}

void VirtualModule::advance(uint64_t ms)
{
    now_ += ms;
    // The clock moves first, so events due by the new time fire now.
    processDueEvents();
}

Reply VirtualModule::serve(uint8_t function, uint16_t first, uint16_t count, const uint16_t *values)
{
    // A HART job or restart that fell due before this request is settled first.
    processDueEvents();
    // Every request goes unanswered while a restart is under way.
    if (restartEnd_)
        return Reply::silent();
    switch (function) {
    case 3:
        return read(first, count);
    case 16: {
        // Every write request uses up the unlock, whether it needed it or not.
        const bool unlocked = std::exchange(armed_, false);
        return write(first, count, values, unlocked);
    }
    default:
        return Reply::exception(exception::IllegalFunction);
    }
}

Reply VirtualModule::read(uint16_t first, uint16_t count) const
{
    if (count == 0 || count > MaxReadCount)
        return Reply::exception(exception::IllegalValue);
    // uint32_t keeps the end from wrapping: first 0xFFFF with count 2 ends at 0x10000 and is
    // refused.
    if (uint32_t(first) + count - 1 > 0xFFFF)
        return Reply::exception(exception::IllegalAddress);
    std::vector<uint16_t> result;
    result.reserve(count);
    for (uint32_t address = first; address < uint32_t(first) + count; ++address) {
        const RegisterRange *range = findRegister(uint16_t(address));
        // One unreadable register refuses the whole read.
        if (!range || (range->access & Read) == 0)
            return Reply::exception(exception::IllegalAddress);
        result.push_back(value(uint16_t(address)));
    }
    return Reply::ok(std::move(result));
}

Reply VirtualModule::write(uint16_t first, uint16_t count, const uint16_t *values, bool unlocked)
{
    // Null values means the request data did not decode.
    if (count == 0 || count > MaxWriteCount || !values)
        return Reply::exception(exception::IllegalValue);
    if (uint32_t(first) + count - 1 > 0xFFFF)
        return Reply::exception(exception::IllegalAddress);
    bool needsUnlock = false;
    // All checks cover the whole range before any register changes, so a refused write leaves
    // nothing half done.
    for (uint32_t address = first; address < uint32_t(first) + count; ++address) {
        const RegisterRange *range = findRegister(uint16_t(address));
        if (!range || (range->access & Write) == 0)
            return Reply::exception(exception::IllegalAddress);
        needsUnlock = needsUnlock || range->protectedWrite;
    }
    // A single protected register in the range makes the whole write need the unlock.
    if (needsUnlock && !unlocked)
        return Reply::exception(exception::DeviceFailure);
    bool triggersHart = false;
    for (uint16_t i = 0; i < count; ++i) {
        const auto address = uint16_t(first + i);
        if (!acceptsValue(address, values[i]))
            return Reply::exception(exception::IllegalValue);
        triggersHart = triggersHart || address == reg::HartTrigger;
    }
    // A trigger is refused while the modem runs a job or polls.
    if (triggersHart && hartState() != 0)
        return Reply::exception(exception::DeviceBusy);

    bool nonVolatileChanged = false;
    for (uint16_t i = 0; i < count; ++i) {
        const auto address = uint16_t(first + i);
        nonVolatileChanged = nonVolatileChanged || isNonVolatile(address);
        regs_[address] = values[i];
    }
    // nvGeneration_ counts changes to the stored registers, once per write however many of them
    // change.
    if (nonVolatileChanged)
        ++nvGeneration_;

    // Side effects follow the store, so startHart sees a slave address and command written in the
    // same request.
    for (uint16_t i = 0; i < count; ++i) {
        switch (first + i) {
        case reg::Unlock:
            armed_ = true;
            break;
        case reg::Restart:
            // The module stays silent until processDueEvents reaches restartEnd_ and boots; a
            // running HART job is dropped.
            restartEnd_ = now_ + restartMs_;
            hartJob_.reset();
            break;
        case reg::HartTrigger:
            startHart();
            break;
        default:
            break;
        }
    }
    return Reply::ok();
}

std::optional<uint16_t> VirtualModule::peek(uint16_t address) const
{
    if (!findRegister(address))
        return std::nullopt;
    return value(address);
}

bool VirtualModule::poke(uint16_t address, uint16_t value)
{
    if (!findRegister(address))
        return false;
    // A pinned value overrides whatever value() would compute or read for that address.
    if (isLive(address)) {
        pinned_[address] = value;
        return true;
    }
    regs_[address] = value;
    if (isNonVolatile(address))
        ++nvGeneration_;
    return true;
}

std::vector<std::pair<uint16_t, uint16_t>> VirtualModule::nonVolatile() const
{
    std::vector<std::pair<uint16_t, uint16_t>> result;
    for (const RegisterRange &range : registerMap) {
        if (!range.nonVolatile)
            continue;
        // uint32_t, so a range ending at 0xFFFF cannot loop forever.
        for (uint32_t address = range.first; address <= range.last; ++address)
            result.emplace_back(uint16_t(address), regs_[address]);
    }
    return result;
}

void VirtualModule::loadNonVolatile(const std::vector<std::pair<uint16_t, uint16_t>> &values)
{
    for (const auto &[address, value] : values) {
        // Entries for other registers are ignored, not refused.
        if (isNonVolatile(address))
            regs_[address] = value;
    }
    // Loaded settings take effect at once, without a restart.
    latch();
}

uint16_t VirtualModule::value(uint16_t address) const
{
    // Pins win over everything, the computed registers below included.
    if (const auto pin = pinned_.find(address); pin != pinned_.end())
        return pin->second;
    switch (address) {
    case reg::HartModemState:
        return hartState();
    case reg::ModuleFlags:
        // Bit 3 marks a checksum error, bit 4 an ADC error.
        return uint16_t((checksumError_ ? 1u << 3 : 0u) | (adcError_ ? 1u << 4 : 0u));
    case reg::DataFlags:
        return dataFlags();
    case reg::CurrentValue:
        return currentValue();
    default:
        return regs_[address];
    }
}

uint16_t VirtualModule::hartState() const
{
    // 1 while a HART job runs, 2 while the modem polls, otherwise 0.
    if (hartJob_)
        return 1;
    // The modem polls its slaves for a moment at the end of every polling period.
    const uint64_t period = uint64_t(regs_[reg::HartPollingPeriod]) * 60000;
    const uint64_t sinceBoot = now_ - bootedAt_;
    if (period != 0 && sinceBoot >= period && sinceBoot % period < HartPollingMs)
        return 2;
    return 0;
}

uint16_t VirtualModule::currentValue() const
{
    const auto &c = active_.inputCoefficients;
    // Uses the latched coefficients, so coefficients newly written to the registers change the
    // reading only after a boot or a load.
    return scaledReading(adcReading(sensedMilliampere(inputMa_, inputError_, now_)),
                         decodeFixed({ c[0], c[1] }), decodeFixed({ c[2], c[3] }));
}

uint16_t VirtualModule::dataFlags() const
{
    // Bit 0 when the input is out of range for the latched mode, bit 1 until one integration time
    // has passed since boot.
    return uint16_t((outOfRange(inputMa_, active_.inputMode) ? 1u : 0u)
                    | (now_ < invalidUntil_ ? 1u << 1 : 0u));
}

void VirtualModule::startHart()
{
    const HartAnswer answer
        = answerHart(regs_[reg::HartSlaveMask], uint8_t(regs_[reg::HartSlaveAddress]),
                     uint8_t(regs_[reg::HartCommand]));
    // With hartBusyKeepingReply_ set, the job takes that long and the previous reply stays
    // readable meanwhile; otherwise the reply block is cleared at once.
    if (hartBusyKeepingReply_) {
        hartJob_ = HartJob { now_ + *hartBusyKeepingReply_, answer.status, answer.data };
        return;
    }
    hartJob_ = HartJob { now_ + HartBusyMs, answer.status, answer.data };
    std::fill_n(regs_.begin() + reg::HartReplyCount, 2 + reg::HartDataRegisters, 0);
}

void VirtualModule::finishHart()
{
    // The job is cleared first, so hartState reads 0 once the reply is in place.
    const HartJob job = *std::exchange(hartJob_, std::nullopt);
    // At most one byte fewer than the data block holds.
    const size_t count = std::min<size_t>(job.data.size(), 2 * reg::HartDataRegisters - 1);
    regs_[reg::HartReplyCount] = uint16_t(count);
    regs_[reg::HartReplyStatus] = job.status;
    std::fill_n(regs_.begin() + reg::HartReplyData, reg::HartDataRegisters, 0);
    for (size_t i = 0; i < count; ++i) {
        uint16_t &word = regs_[reg::HartReplyData + i / 2];
        // Two bytes per word with the even byte low: bytes 0x12, 0x34 give 0x3412.
        word = uint16_t(word | (job.data[i] << (i % 2 ? 8 : 0)));
    }
}

void VirtualModule::latch()
{
    // The baud register holds hundreds: 192 gives 19200.
    active_.modbus = { uint8_t(regs_[reg::Station]), uint32_t(regs_[reg::Baud]) * 100,
                       uint8_t(regs_[reg::Parity]) };
    active_.integrationTime = regs_[reg::IntegrationTime];
    active_.inputMode = regs_[reg::InputMode];
    // Only the first four coefficient words, the input gain and offset, are latched.
    std::copy_n(regs_.begin() + reg::Coefficients, 4, active_.inputCoefficients.begin());
}

void VirtualModule::boot(uint64_t at)
{
    restartEnd_.reset();
    latch();
    // The HART request registers and the reply block start from zero after every boot.
    std::fill_n(regs_.begin() + reg::HartSlaveAddress, 4, 0);
    std::fill_n(regs_.begin() + reg::HartRequestData, reg::HartDataRegisters, 0);
    std::fill_n(regs_.begin() + reg::HartReplyCount, 2 + reg::HartDataRegisters, 0);
    hartJob_.reset();
    armed_ = false;
    // Timed from the scheduled end of the restart, not from when it was noticed, so the timing
    // does not depend on how often the clock advances.
    bootedAt_ = at;
    invalidUntil_ = at + active_.integrationTime;
}

void VirtualModule::processDueEvents()
{
    // The HART job settles before a restart boots, so a job due before the restart end still
    // writes its reply, which boot then clears.
    if (hartJob_ && hartJob_->doneAt <= now_)
        finishHart();
    if (restartEnd_ && *restartEnd_ <= now_)
        boot(*restartEnd_);
}

} // namespace sim
