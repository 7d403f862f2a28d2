// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "service/calibmath.h"

#include <QtGlobal>

#include <array>

// The four module operations of a calibration, in the order the wizard knows them.
class TCalibBase
{
public:
    virtual ~TCalibBase() = default;
    virtual void WriteCoefficients() = 0;
    virtual void PrepareModule() = 0;
    virtual void ComputeCoefficients() = 0;
    virtual void StoreCoefficients() = 0;
};

// One calibration's coefficients and readings. Starts neutral (gains 1.0, offsets 0.0) with all
// readings 0.
class TCalibData : public TCalibBase
{
public:
    // Registers 8..15: input gain, input offset, output gain, output offset, high word first.
    using CoefficientWords = std::array<quint16, 8>;
    // Gains 1.0, offsets 0.0: the module passes its ADC reading through unchanged.
    static constexpr CoefficientWords NeutralWords { 0x0001, 0x0000, 0x0000, 0x0000,
                                                     0x0001, 0x0000, 0x0000, 0x0000 };
    CoefficientWords Words = NeutralWords;
    CalibReadings Readings;
    // The numbers behind Words once they have been computed.
    CalibNumbers Numbers;

    // Waits 250 ms, unlocks and writes Words to registers 8..15, waits 250 ms.
    void WriteCoefficients() override;
    // Integration time 2000 ms, input and output 0..20 mA, through ModuleImage.
    void PrepareModule() override;
    // Numbers and Words from the readings. Equal output readings (an output gain of 0) and a
    // number no coefficient word can hold are refused before anything is changed.
    void ComputeCoefficients() override;
    // The computed Words, written as WriteCoefficients does.
    void StoreCoefficients() override;
};
