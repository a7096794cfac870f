#pragma once

#include "dsp/circuit/ExtrapolatingCubicTable.h"
#include "dsp/circuit/JFETStageBase.h"

#include <algorithm>

namespace tarvex {

// Common-source stage whose source resistor is bypassed by a capacitor Cs.
//
// The device currents come from two tables built at construction: the drain current as a
// function of Vgs (solved with the drain load attached) and the gate current as a function
// of the input voltage measured from the source. The capacitor voltage Vs is the one state
// variable, integrated per sample by forward Euler on the source node
//     Cs dVs/dt = Ig + Id - Vs / Rs,
// and the drain follows the load line Vd = Vs + Vds0 + Id / G.
class JFETStageFullyBypassedSource final : public JFETStageBase
{
public:
    // Construction thread only: runs the sweeps and builds the tables; allocates.
    JFETStageFullyBypassedSource(const JFETDevice* device, double sampleRate, JFETStageParameters parameters,
                                 double sourceBypassCapacitance);

    // Newton solve of the DC circuit (capacitor open, drain load attached) with the
    // gate-source voltage held at vgs. A solve that does not converge leaves point as it was
    // on entry, and so does one where a positive vgs would raise the drain voltage.
    void solveForGateSource(OperatingPoint& point, double vgs) const;

    // Audio thread; never allocates or iterates.
    double processSample(double vin) noexcept
    {
        OperatingPoint point = runningState;
        OnePoleHighPass filter = outputFilter;
        const double y = step(vin, point, filter);
        runningState = point;
        outputFilter = filter;
        return y;
    }

    // Audio thread; in and out may be the same array.
    void processBlock(const double* in, double* out, int count) noexcept
    {
        // State in locals: the output array could alias the members.
        OperatingPoint point = runningState;
        OnePoleHighPass filter = outputFilter;
        for (int i = 0; i < count; ++i)
            out[i] = step(in[i], point, filter);
        runningState = point;
        outputFilter = filter;
    }

    // dVs/dt of the source node for the given input and source voltages, from the tables.
    double sourceVoltageDerivative(double vin, double vs) const noexcept;

    double getSourceBypassCapacitance() const noexcept { return sourceBypassCapacitance; }
    double getInverseSourceBypassCapacitance() const noexcept { return inverseSourceBypassCapacitance; }
    const ExtrapolatingCubicTable& getDrainCurrentTable() const noexcept { return drainCurrentTable; }
    const ExtrapolatingCubicTable& getGateCurrentTable() const noexcept { return gateCurrentTable; }

    static constexpr double sweepStep = 0.01;               // V, grid of both tables
    static constexpr int gateSourceIterationLimit = 1000;
    static constexpr int bisectionLimit = 1001;

protected:
    void updateGain() override;
    void updateInputCapacitance() override;
    void updateOutputImpedance() override;

private:
    // One sample: gate current from the input seen from the source, gate voltage behind Rin,
    // drain current from Vgs, a forward-Euler step of the source node, the drain load line.
    double step(double vin, OperatingPoint& point, OnePoleHighPass& filter) const noexcept
    {
        const double input = std::clamp(vin, -nodeVoltageLimit, nodeVoltageLimit);
        const double vs = point.vs;
        const double ig = gateCurrentTable.valueAt(input - vs);
        const double vg = input - parameters.inputResistance * ig;
        const double id = drainCurrentTable.valueAt(vg - vs);

        const double nextVs = std::min(std::max(vs + samplePeriod * (ig + id - vs * inverseSourceResistance)
                                                         * inverseSourceBypassCapacitance,
                                                -nodeVoltageLimit),
                                       nodeVoltageLimit);
        const double vd = nextVs + cutoffDrainSourceVoltage + id * inverseLoadLineSlope;

        point = { vg, nextVs, vd, id, ig };
        return filter.processSample(vd) * loadCompensation;
    }

    double findSweepEnd(OperatingPoint& point, double step) const;
    void buildDrainCurrentTable(double lower, double upper);
    void buildGateCurrentTable(double upper);

    double sourceBypassCapacitance, inverseSourceBypassCapacitance;
    ExtrapolatingCubicTable drainCurrentTable; // Id (A) against Vgs (V)
    ExtrapolatingCubicTable gateCurrentTable;  // Ig (A) against vin - Vs (V)
    OperatingPoint lowerSweepPoint, upperSweepPoint;
};

} // namespace tarvex
