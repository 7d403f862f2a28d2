// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/busscan.h"

#include "link/latereply.h"
#include "link/linklibrary.h"
#include "link/modbusparams.h"
#include "link/registers.h"
#include "platform/codepage.h"

#include <algorithm>

namespace {
constexpr qint32 Speeds[] = { 2400, 4800, 9600, 19200, 28800, 38400, 57600, 115200 };
constexpr quint8 ParityCount = 3;
constexpr quint8 FirstStation = 1;
constexpr quint8 LastStation = 247;
constexpr int LastExceptionCode = 8;
constexpr quint8 NoLetter = 64;
constexpr quint8 LetterCount = 26;

// A read of one register: 8 request bytes, 7 reply bytes, 11 bits each.
constexpr int OneRegisterExchangeBits = (8 + 7) * 11;

// One try, straight through the library: a scan is a probe, not a register access.
qint32 probe(quint8 station, quint16 reg, quint16 &value)
{
    quint16 word = 0;
    const qint32 code
        = LinkLibrary().invoke_modb(station, FunctionReadHoldingRegisters, reg, 1, &word);
    NoteLinkTry(code, FunctionReadHoldingRegisters, 1);
    if (code == 0)
        value = word;
    return code;
}

// The registers of a module that gave its type code, read one at a time. A lost reply should not
// spoil its row, so each read has the link's tries. Once a try of this module has failed, its
// reply may still come and stand in for a later read's (every read here is of one register, and
// the reply carries no address): from then on a read counts when two answers in a row agree, and
// after TryCount + 1 answers that never do, it gives up.
class DetailReads
{
public:
    explicit DetailReads(quint8 station)
        : station(station)
    { }

    std::optional<quint16> read(quint16 reg)
    {
        const int tries = std::max<quint16>(ModbusParams.TryCount, 1);
        std::optional<quint16> previous;
        int failed = 0;
        int answers = 0;
        while (failed < tries && answers <= tries) {
            quint16 value = 0;
            if (probe(station, reg, value) != 0) {
                ++failed;
                triesFailed = true;
                previous.reset();
                continue;
            }
            if (!triesFailed || previous == value)
                return value;
            previous = value;
            ++answers;
        }
        return std::nullopt;
    }

private:
    quint8 station;
    bool triesFailed = false;
};

void readDetails(FoundModule &module)
{
    DetailReads reads(module.station);
    const auto number = reads.read(RegRegistrationNumber);
    if (number)
        module.registration = DecodeNumberCode(*number);
    const auto station = reads.read(RegModbusAddress);
    const auto baud = station ? reads.read(RegModbusBaud) : std::nullopt;
    const auto parity = baud ? reads.read(RegModbusParity) : std::nullopt;
    if (parity)
        module.own = ModuleLinkSettings { *station, qint32(*baud) * 100, *parity };
}

bool openQuietly(const QString &port, qint32 baud, quint8 parity)
{
    const QByteArray name = platform::ToCp1251(port);
    return LinkLibrary().init_comm(name.constData(), baud, parity) == 0;
}
} // namespace

std::vector<ScanSetting> AllScanSettings()
{
    std::vector<ScanSetting> settings;
    for (qint32 baud : Speeds)
        for (quint8 parity = 0; parity < ParityCount; ++parity)
            settings.push_back({ baud, parity });
    return settings;
}

int ScanTimeoutFor(qint32 baud, int timeoutMs)
{
    const qint64 rate = std::max<qint32>(baud, 1);
    return timeoutMs + int((qint64(OneRegisterExchangeBits) * 1000 + rate - 1) / rate);
}

QString RegistrationText(NumberCode code)
{
    const bool letter = code.numberLetter > NoLetter && code.numberLetter <= NoLetter + LetterCount;
    return (letter ? QString(QChar(code.numberLetter)) : QString())
        + QString::number(code.moduleNumber);
}

ScanResult ScanBus(const ScanRequest &request, const ScanProgressFn &progress)
{
    ScanResult result;
    const int first = std::max<int>(request.firstStation, FirstStation);
    const int last = std::min<int>(request.lastStation, LastStation);
    const int stations = std::max(last - first + 1, 0);

    ScanProgress state;
    state.total = stations * int(request.settings.size());
    for (const ScanSetting &setting : request.settings) {
        if (stations == 0 || result.cancelled)
            break;
        if (!openQuietly(request.portName, setting.baud, setting.parity)) {
            result.unopened.push_back(setting);
            state.done += stations;
            continue;
        }
        LinkLibrary().SetTout(ScanTimeoutFor(setting.baud, request.timeoutMs));
        state.setting = setting;
        for (int station = first; station <= last; ++station) {
            state.station = quint8(station);
            state.found = int(result.modules.size());
            if (progress && !progress(state)) {
                result.cancelled = true;
                break;
            }
            FoundModule module;
            module.station = quint8(station);
            module.setting = setting;
            const qint32 code = probe(module.station, RegTypeCode, module.typeCode);
            ++state.done;
            if (code >= 1 && code <= LastExceptionCode) {
                module.exceptionCode = code;
                result.modules.push_back(module);
            } else if (code == 0) {
                readDetails(module);
                result.modules.push_back(module);
            }
        }
    }

    result.modules = KeepOwnSettingAnswers(std::move(result.modules));
    result.portRestored
        = openQuietly(ModbusParams.PortName, ModbusParams.Baud, ModbusParams.Parity);
    // The normal time-out also when the port in force did not open: the library keeps it for
    // the next opening.
    LinkLibrary().SetTout(ModbusParams.Timeout);
    return result;
}

std::vector<FoundModule> KeepOwnSettingAnswers(std::vector<FoundModule> modules)
{
    const auto atOwnSetting = [](const FoundModule &m) {
        return m.own && m.own->baud == m.setting.baud && m.own->parity == m.setting.parity;
    };
    std::vector<FoundModule> kept;
    for (const FoundModule &m : modules) {
        const bool echo = m.own && !atOwnSetting(m)
            && std::any_of(modules.begin(), modules.end(), [&](const FoundModule &other) {
                              return other.station == m.station && atOwnSetting(other)
                                  && other.setting.baud == m.own->baud
                                  && other.setting.parity == m.own->parity;
                          });
        if (!echo)
            kept.push_back(m);
    }
    return kept;
}
