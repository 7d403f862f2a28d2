// SPDX-License-Identifier: GPL-3.0-or-later
// The VK (7)280 as seen through its holding registers, with a clock that the owner advances.
// Pure: no I/O and no real time, so tests drive it step by step.
#pragma once

#include "sim/analoginput.h"
#include "sim/registermap.h"
#include "sim/reply.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

struct ModbusSettings
{
    uint8_t station;
    uint32_t baud;
    uint8_t parity; // 0 none, 1 odd, 2 even
};

class VirtualModule
{
public:
    static constexpr uint64_t DefaultRestartMs = 1500;
    static constexpr uint64_t HartBusyMs = 300;
    static constexpr uint64_t HartPollingMs = 200;
    static constexpr uint16_t MaxReadCount = 125;
    static constexpr uint16_t MaxWriteCount = 123;

    VirtualModule();

    void advance(uint64_t ms);
    uint64_t now() const { return now_; }

    // One Modbus request; `values` holds `count` words for function 16 and is ignored otherwise.
    Reply serve(uint8_t function, uint16_t first, uint16_t count, const uint16_t *values);

    // The Modbus settings in force, taken from registers 257..259 at start and at each restart.
    ModbusSettings settings() const { return active_.modbus; }
    bool restarting() const { return restartEnd_.has_value(); }

    void setInputCurrent(double milliampere) { inputMa_ = milliampere; }
    double inputCurrent() const { return inputMa_; }
    void setAdcError(bool on) { adcError_ = on; }
    void setInputError(const InputError &error) { inputError_ = error; }
    const InputError &inputError() const { return inputError_; }
    void setChecksumError(bool on) { checksumError_ = on; }
    void setHartSlaves(uint16_t mask) { regs_[reg::HartSlaveMask] = mask; }
    // A modem like some in the field: busy for `ms` after the trigger, with the previous reply
    // readable until the new one is in. Nothing restores the modem's own way (busy HartBusyMs,
    // the reply registers cleared at the trigger).
    void setHartBusy(std::optional<uint64_t> ms) { hartBusyKeepingReply_ = ms; }
    void setRestartTime(uint64_t ms) { restartMs_ = ms; }

    // Access for tests and the control socket, past the access rules: the value a read would
    // return now, or nothing for an address outside the map.
    std::optional<uint16_t> peek(uint16_t address) const;
    // Stores a value; a live register (768, the HART reply 398..412, 1024..1026) is pinned to it
    // until `unpin`.
    bool poke(uint16_t address, uint16_t value);
    void unpin(uint16_t address) { pinned_.erase(address); }

    // The EEPROM: the non-volatile registers as (address, value) pairs. Loaded contents are in
    // force at once, as if the module had started with them (no silence, no invalid data).
    // `nonVolatileGeneration` changes whenever the EEPROM changes.
    std::vector<std::pair<uint16_t, uint16_t>> nonVolatile() const;
    void loadNonVolatile(const std::vector<std::pair<uint16_t, uint16_t>> &values);
    uint64_t nonVolatileGeneration() const { return nvGeneration_; }

private:
    struct Active
    {
        ModbusSettings modbus {};
        uint16_t integrationTime = 0;
        uint16_t inputMode = 0;
        std::array<uint16_t, 4> inputCoefficients {};
    };

    struct HartJob
    {
        uint64_t doneAt;
        uint16_t status;
        std::vector<uint8_t> data;
    };

    Reply read(uint16_t first, uint16_t count) const;
    Reply write(uint16_t first, uint16_t count, const uint16_t *values, bool unlocked);
    uint16_t value(uint16_t address) const;
    uint16_t hartState() const;
    uint16_t currentValue() const;
    uint16_t dataFlags() const;
    void startHart();
    void finishHart();
    void latch();
    void boot(uint64_t at);
    void processDueEvents();

    std::array<uint16_t, 2048> regs_ {};
    std::map<uint16_t, uint16_t> pinned_;
    Active active_;
    uint64_t now_ = 0;
    uint64_t bootedAt_ = 0;
    uint64_t invalidUntil_ = 0;
    std::optional<uint64_t> restartEnd_;
    std::optional<HartJob> hartJob_;
    std::optional<uint64_t> hartBusyKeepingReply_;
    bool armed_ = false;
    double inputMa_ = 12.0;
    bool adcError_ = false;
    InputError inputError_;
    bool checksumError_ = false;
    uint64_t restartMs_ = DefaultRestartMs;
    uint64_t nvGeneration_ = 0;
};

} // namespace sim
