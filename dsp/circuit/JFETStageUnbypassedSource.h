#pragma once

#include "dsp/circuit/ExtrapolatingCubicTable.h"
#include "dsp/circuit/JFETStageBase.h"

#include <algorithm>

namespace tarvex {

// JFET stage without a source capacitor, hence memoryless: its whole static transfer
// curve (loads attached) is tabulated at construction. The output is taken at the drain
// (outputSelect 0) or at the source (any other value: a source follower).
class JFETStageUnbypassedSource final : public JFETStageBase
{
public:
    // Construction thread only: sweeps the input and builds the transfer table; allocates.
    JFETStageUnbypassedSource(const JFETDevice* device, int outputSelect, double sampleRate,
                              JFETStageParameters parameters);

    // Any thread: the impedance of the selected output.
    double outputImpedance() const override;

    // Audio thread; never allocates or iterates. Leaves state() untouched.
    double processSample(double vin) noexcept
    {
        const double input = std::clamp(vin, -nodeVoltageLimit, nodeVoltageLimit);
        return outputFilter.processSample(transferTable.valueAt(input)) * loadCompensation;
    }

    // Audio thread; in and out may be the same array.
    void processBlock(const double* in, double* out, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            out[i] = processSample(in[i]);
    }

    bool isSourceOutput() const noexcept { return outputSelect != 0; }
    int getOutputSelect() const noexcept { return outputSelect; }
    double getDrainOutputImpedance() const noexcept { return drainOutputImpedance; }
    double getSourceOutputImpedance() const noexcept { return sourceOutputImpedance; }
    const ExtrapolatingCubicTable& getTransferTable() const noexcept { return transferTable; }

    static constexpr double sweepStep = 0.1; // V, grid of the transfer table

protected:
    void updateGain() override;
    void updateInputCapacitance() override;
    void updateOutputImpedance() override;

private:
    double selectedOutput(const OperatingPoint& point) const noexcept { return outputSelect != 0 ? point.vs : point.vd; }
    double findSweepEnd(OperatingPoint& point, double step) const;

    int outputSelect;
    ExtrapolatingCubicTable transferTable; // output voltage (V) against input voltage (V)
    double drainOutputImpedance = 0.0, sourceOutputImpedance = 0.0;
};

} // namespace tarvex
