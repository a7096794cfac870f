#include "dsp/circuit/JFETStageUnbypassedSource.h"

#include <cmath>
#include <vector>

namespace tarvex {

namespace {
    constexpr double unloadedDrain = 1e15;  // ohm, stands for an open drain load
    constexpr double unloadedSource = 9e15; // ohm, stands for an open source load
} // namespace

JFETStageUnbypassedSource::JFETStageUnbypassedSource(const JFETDevice* deviceToUse, int select, double newSampleRate,
                                                     JFETStageParameters p)
    : JFETStageBase(deviceToUse, newSampleRate, p),
      outputSelect(select)
{
    device->drainModel->refresh();
    gain = 1.0;
    updateInputCapacitance();
    updateOutputImpedance();

    OperatingPoint lowerPoint = quiescent;
    const double lower = findSweepEnd(lowerPoint, -sweepStep);
    OperatingPoint upperPoint = quiescent;
    const double upper = findSweepEnd(upperPoint, sweepStep);

    const int count = static_cast<int>(std::round(std::fabs(upper - lower) / sweepStep)) + 1;
    std::vector<double> xs, ys;
    xs.reserve(static_cast<std::size_t>(count));
    ys.reserve(static_cast<std::size_t>(count));

    double x = lower;
    for (int i = 0; i < count; ++i, x += sweepStep)
    {
        solveLoaded(lowerPoint, x);
        xs.push_back(x);
        ys.push_back(selectedOutput(lowerPoint));
    }

    transferTable = ExtrapolatingCubicTable(std::move(xs), std::move(ys));

    // Start the output filter at rest on what the table gives for a silent input, so that a
    // silent input gives a silent output for the selected node (drain or source) alike.
    outputFilter.prime(transferTable.valueAt(0.0), 0.0);
    holdStateAsRest();
}

// Steps the input away from 0 V until the output stops changing or |vin| passes 2 Vdd;
// returns the last input before that, truncated to whole volts, with point solved there.
double JFETStageUnbypassedSource::findSweepEnd(OperatingPoint& point, double step) const
{
    const double limit = 2.0 * parameters.supplyVoltage;
    double x = 0.0;
    double previousOutput = 0.0;

    while (-limit <= x && x <= limit)
    {
        solveLoaded(point, x);
        const double output = selectedOutput(point);
        if (output == previousOutput || std::isnan(previousOutput))
            break;

        previousOutput = output;
        x += step;
    }

    const double end = std::trunc(x - step);
    solveLoaded(point, end);
    return end;
}

double JFETStageUnbypassedSource::outputImpedance() const
{
    return outputSelect != 0 ? sourceOutputImpedance : drainOutputImpedance;
}

void JFETStageUnbypassedSource::updateGain()
{
    device->drainModel->refresh();
    gain = 1.0;
}

void JFETStageUnbypassedSource::updateInputCapacitance()
{
    device->drainModel->refresh();
    estimateMillerInputCapacitance();
}

// Thevenin estimates for both outputs from three probes: loaded, drain unloaded, source
// unloaded. With r the ratio of loaded to unloaded swing and a = 1 - r,
// Rout = -a Rload / (a - 1).
void JFETStageUnbypassedSource::updateOutputImpedance()
{
    const double rdl = parameters.drainLoadResistance;
    const double rsl = parameters.sourceLoadResistance;

    const OperatingPoint loaded = probeOutput(rdl, rsl);
    const OperatingPoint drainUnloaded = probeOutput(unloadedDrain, rsl);
    const OperatingPoint sourceUnloaded = probeOutput(rdl, unloadedSource);

    const double rd = (loaded.vd - quiescent.vd) / (drainUnloaded.vd - quiescent.vd);
    const double ad = 1.0 - rd;
    drainOutputImpedance = -ad * rdl / (ad - 1.0);

    const double rs = (loaded.vs - quiescent.vs) / (sourceUnloaded.vs - quiescent.vs);
    const double as = 1.0 - rs;
    sourceOutputImpedance = -as * rsl / (as - 1.0);

    // A degenerate probe (no swing at that node) falls back to the node's own resistor.
    if (! std::isfinite(drainOutputImpedance))
        drainOutputImpedance = parameters.drainResistance;
    if (! std::isfinite(sourceOutputImpedance))
        sourceOutputImpedance = parameters.sourceResistance;

    outputImpedanceEstimate = outputImpedance();
    const double load = outputSelect != 0 ? rsl : rdl;
    loadCompensation = (outputImpedanceEstimate + load) / load;
    if (! std::isfinite(loadCompensation))
        loadCompensation = 1.0;
}

} // namespace tarvex
