// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "link/servicecodes.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The bus scan: which modules answer on a port, at which station, speed and parity. It talks
// to the line through the bound link library directly (no tries, no link-state reports, no
// ECommError), like the link probe, so it never disturbs the connection indicator.

// A speed and parity index (0 None, 1 Odd, 2 Even) to try.
struct ScanSetting
{
    qint32 baud = 19200;
    quint8 parity = 2;

    friend bool operator==(const ScanSetting &, const ScanSetting &) = default;
};

// Every speed of the port dialog, slowest first, each with None, Odd and Even: 24 settings.
std::vector<ScanSetting> AllScanSettings();

// The short time-out the scan gives a station to start its answer, in milliseconds, on top of
// the time the request and the reply take on the line at the speed tried.
inline constexpr int ScanTimeoutMs = 50;

// The time-out handed to the link library while a setting is scanned: `timeoutMs` plus the wire
// time of a one-register read and its reply (11 bits a character), rounded up.
int ScanTimeoutFor(qint32 baud, int timeoutMs);

struct ScanRequest
{
    QString portName;
    std::vector<ScanSetting> settings;
    // Clamped to 1..247; nothing is scanned when first > last.
    quint8 firstStation = 1;
    quint8 lastStation = 247;
    int timeoutMs = ScanTimeoutMs;
};

// What a module says about its own link settings (registers 257, 258 × 100, 259).
struct ModuleLinkSettings
{
    quint16 station = 0;
    qint32 baud = 0;
    quint16 parity = 0;
};

struct FoundModule
{
    // Where it answered.
    quint8 station = 0;
    ScanSetting setting;
    // Register 0, or the Modbus exception code (1..8) of a device that answered register 0
    // with an exception; such a device is listed (its station is taken) and read no further.
    quint16 typeCode = 0;
    qint32 exceptionCode = 0;
    // Registers 1 and 257..259, read after the type code with ModbusParams.TryCount tries
    // each; nothing when those tries failed.
    std::optional<NumberCode> registration;
    std::optional<ModuleLinkSettings> own;
};

// Registration number as shown: the series letter (none for an index of 0 or above 26) and
// the number in decimal, "A280".
QString RegistrationText(NumberCode code);

struct ScanProgress
{
    int done = 0; // stations probed so far, over all settings
    int total = 0;
    ScanSetting setting; // the one about to be probed
    quint8 station = 0;
    int found = 0; // answers so far
};
// Called before every probe; returning false ends the scan before that probe.
using ScanProgressFn = std::function<bool(const ScanProgress &)>;

struct ScanResult
{
    std::vector<FoundModule> modules; // in scan order, also after a cancel
    std::vector<ScanSetting> unopened; // settings the port would not open at (skipped)
    bool cancelled = false;
    // The port in force (ModbusParams) is open again, with ModbusParams.Timeout.
    bool portRestored = false;
};

// Scans every station of the range at every setting, in that order (all stations of a setting,
// then the next setting). Per station one read of register 0 with one try: no answer, a CRC
// error or a malformed reply moves on. Afterwards, and also when cancelled, re-opens the port in
// force from ModbusParams and sets ModbusParams.Timeout; the scan's own time-out never outlives
// it. Answers at a setting other than the module's own are dropped when the same station also
// answered at its own setting (see KeepOwnSettingAnswers).
ScanResult ScanBus(const ScanRequest &request, const ScanProgressFn &progress = {});

// A line that carries no parity (a pseudo-terminal) or a device that ignores it lets a module
// answer at parities, and a lone virtual module at speeds, that are not its own. Drops each
// answer at a setting other than the module's own settings (registers 258, 259) when the same
// station answered at exactly its own setting too; keeps the order.
std::vector<FoundModule> KeepOwnSettingAnswers(std::vector<FoundModule> modules);
