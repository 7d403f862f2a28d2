// SPDX-License-Identifier: GPL-3.0-or-later
#include "service/calibdata.h"

#include "common/exception.h"
#include "link/fixedcoef.h"
#include "link/moduleimage.h"
#include "link/moduleio.h"
#include "link/registeraccess.h"
#include "link/registers.h"
#include "platform/clock.h"

namespace {
// The module needs a moment around a write of its coefficients.
constexpr unsigned CoefficientSettleMs = 250;
// PrepareModule writes this as the integration time (2000 ms, as the header gives it) in place of
// whatever the module had. calibmodes keeps the earlier value so that it can be put back.
constexpr quint16 CalibrationIntegrationTime = 2000;
constexpr quint16 Mode0To20mA = 0;

// EncodeFixed gives nothing for a number the coefficient words cannot hold. The throw then names
// the coefficient and shows the number to 8 significant digits. An infinite gain from equal input
// readings is refused here.
FixedWords encode(double number, const char *name)
{
    if (const auto words = EncodeFixed(number))
        return *words;
    throw Exception(QStringLiteral("Коэффициент «%1» = %2 не может быть записан в модуль: "
                                   "допустимы значения по модулю меньше 32768.\n"
                                   "Проверьте схему подключения и повторите измерения!")
                        .arg(QString::fromUtf8(name))
                        .arg(number, 0, 'g', 8));
}
} // namespace

void TCalibData::WriteCoefficients()
{
    platform::Sleep(CoefficientSettleMs);
    // Writes Words as it stands at the call. On a fresh object these are the neutral words; after
    // ComputeCoefficients they are the computed ones.
    UnlockAndWriteRegisters(RegCalibrationCoefficients, CalibrationCoefficientsCount, Words.data());
    platform::Sleep(CoefficientSettleMs);
}

void TCalibData::PrepareModule()
{
    ModuleImage.integrationTime = CalibrationIntegrationTime;
    ModuleImage.inputMode = Mode0To20mA;
    ModuleImage.outputMode = Mode0To20mA;
    WriteOperatingParams();
}

void TCalibData::ComputeCoefficients()
{
    // A falling output is a wiring choice; a flat one is a fault the module would keep.
    if (Readings.O20 == Readings.O1)
        throw Exception(QStringLiteral("Показания при 1 мА и при 20 мА на выходе совпадают "
                                       "(O1 = O20 = %1): усиление выхода было бы равно 0, "
                                       "и выход модуля не менялся бы.\n"
                                       "Проверьте подключение выхода и повторите шаги 3 и 4!")
                            .arg(Readings.O1));
    const CalibNumbers numbers = ComputeCalibNumbers(Readings);
    // All four are encoded into a local array before Numbers or Words change, so a refused
    // coefficient leaves both as they were.
    const FixedWords words[] = { encode(numbers.inputGain, "усиление входа"),
                                 encode(numbers.inputOffset, "смещение входа"),
                                 encode(numbers.outputGain, "усиление выхода"),
                                 encode(numbers.outputOffset, "смещение выхода") };
    Numbers = numbers;
    // Coefficient i puts its high word in Words[2i] and its low word in Words[2i+1]. For example,
    // output gain (i = 2) lands in Words[4] and Words[5].
    for (std::size_t i = 0; i < std::size(words); ++i) {
        Words[2 * i] = words[i].high;
        Words[2 * i + 1] = words[i].low;
    }
}

void TCalibData::StoreCoefficients()
{
    WriteCoefficients();
}
