#include "dsp/circuit/JFETStageFullyBypassedSource.h"

#include "dsp/circuit/NewtonStep.h"

#include <cmath>
#include <vector>

namespace tarvex {

JFETStageFullyBypassedSource::JFETStageFullyBypassedSource(const JFETDevice* deviceToUse, double newSampleRate,
                                                           JFETStageParameters p, double cs)
    : JFETStageBase(deviceToUse, newSampleRate, p),
      sourceBypassCapacitance(cs),
      inverseSourceBypassCapacitance(1.0 / cs)
{
    lowerSweepPoint = quiescent;
    const double lower = findSweepEnd(lowerSweepPoint, -sweepStep);
    upperSweepPoint = quiescent;
    const double upper = findSweepEnd(upperSweepPoint, sweepStep);

    buildDrainCurrentTable(lower, upper);
    buildGateCurrentTable(upper);

    device->drainModel->refresh();
    gain = 1.0;
    updateInputCapacitance();
    updateOutputImpedance();
}

// Steps Vgs away from its DC value until the drain voltage stops changing (cut-off below,
// the drain bottoming out above) or |Vgs| reaches 2 Vdd. Returns the last Vgs that still
// moved the drain, with point solved there.
double JFETStageFullyBypassedSource::findSweepEnd(OperatingPoint& point, double step) const
{
    double x = quiescent.vg - quiescent.vs;
    double previousDrain = 0.0;

    while (std::fabs(x) < 2.0 * parameters.supplyVoltage)
    {
        solveForGateSource(point, x);
        if (point.vd == previousDrain)
            break;

        previousDrain = point.vd;
        x += step;
    }

    const double end = x - step;
    solveForGateSource(point, end);
    return end;
}

void JFETStageFullyBypassedSource::buildDrainCurrentTable(double lower, double upper)
{
    const int count = static_cast<int>(std::round(std::fabs(upper - lower) / sweepStep)) + 1;
    std::vector<double> xs, ys;
    xs.reserve(static_cast<std::size_t>(count));
    ys.reserve(static_cast<std::size_t>(count));

    OperatingPoint point = lowerSweepPoint;
    double x = lower;
    for (int i = 0; i < count; ++i, x += sweepStep)
    {
        solveForGateSource(point, x);
        xs.push_back(x);
        ys.push_back((parameters.supplyVoltage - point.vd) * inverseDrainResistance
                     - (point.vd - quiescent.vd) * inverseDrainLoadResistance);
    }

    drainCurrentTable = ExtrapolatingCubicTable(std::move(xs), std::move(ys));
}

// For u = vin - Vs the gate settles where u - Rin Ig(v) - v = 0, v being the gate-source
// voltage; v lies in [0, u] and is found by bisection.
void JFETStageFullyBypassedSource::buildGateCurrentTable(double upper)
{
    const JFETGateCurrentModel& gate = *device->gateModel;
    const double rin = parameters.inputResistance;
    const int count = static_cast<int>(std::round(std::fabs(upper) / sweepStep)) + 1;

    std::vector<double> xs, ys;
    xs.reserve(static_cast<std::size_t>(count));
    ys.reserve(static_cast<std::size_t>(count));

    double u = 0.0;
    for (int i = 0; i < count; ++i, u += sweepStep)
    {
        const auto f = [&](double v) { return u - rin * gate.gateCurrentAt(v) - v; };
        double low = 0.0, high = u;

        for (int halving = 0; halving < bisectionLimit && high - low > newtonTolerance; ++halving)
        {
            const double middle = 0.5 * (low + high);
            if (f(middle) * f(low) > 0.0)
                low = middle;
            else
                high = middle;
        }

        const double v = 0.5 * (low + high);
        xs.push_back(u);
        ys.push_back((u - v) * inverseInputResistance);
    }

    gateCurrentTable = ExtrapolatingCubicTable(std::move(xs), std::move(ys));
}

// Node equations in (Vg, Vs, Vd), capacitor open:
//   constraint: Vg - Vs - vgs = 0
//   source:     Vs / Rs - Id - Ig = 0
//   drain:      (Vdd - Vd) / Rd - Id - (Vd - Vdq) / Rdl = 0
void JFETStageFullyBypassedSource::solveForGateSource(OperatingPoint& point, double vgs) const
{
    const OperatingPoint entry = point;
    bool converged = false;

    for (int iteration = 0; iteration < gateSourceIterationLimit && ! converged; ++iteration)
    {
        double id, idg, ids, idd, ig, igg, igs, igd;
        device->drainModel->evaluate(id, idg, ids, idd, point.vg, point.vs, point.vd);
        device->gateModel->evaluate(ig, igg, igs, igd, point.vg, point.vs, point.vd);

        const double f[3] = {
            point.vg - point.vs - vgs,
            point.vs * inverseSourceResistance - id - ig,
            (parameters.supplyVoltage - point.vd) * inverseDrainResistance - id
                - (point.vd - quiescent.vd) * inverseDrainLoadResistance
        };
        const double j[3][3] = {
            { 1.0, -1.0, 0.0 },
            { -idg - igg, inverseSourceResistance - ids - igs, -idd - igd },
            { -idg, -ids, -inverseDrainResistance - inverseDrainLoadResistance - idd }
        };

        double d[3];
        if (! solveNewtonUpdate(j, f, d))
            break;

        const OperatingPoint next { point.vg - d[0], point.vs - d[1], point.vd - d[2], point.id, point.ig };
        if (! (std::isfinite(next.vg) && std::isfinite(next.vs) && std::isfinite(next.vd)))
            break;

        point = next;
        converged = std::fabs(d[0]) <= newtonTolerance && std::fabs(d[1]) <= newtonTolerance
                 && std::fabs(d[2]) <= newtonTolerance;
    }

    // Above 0 V the drain can only fall; a rising drain is a spurious root.
    if (! converged || (vgs > 0.0 && point.vd > entry.vd))
        point = entry;
}

double JFETStageFullyBypassedSource::sourceVoltageDerivative(double vin, double vs) const noexcept
{
    const double ig = gateCurrentTable.valueAt(vin - vs);
    const double vg = vin - parameters.inputResistance * ig;
    const double id = drainCurrentTable.valueAt(vg - vs);
    return (ig + id - vs * inverseSourceResistance) * inverseSourceBypassCapacitance;
}

void JFETStageFullyBypassedSource::updateGain()
{
    device->drainModel->refresh();
    gain = 1.0;
}

// The bypassed stages' input capacitance is left out of the coupling networks.
void JFETStageFullyBypassedSource::updateInputCapacitance()
{
    device->drainModel->refresh();
    inputCapacitanceEstimate = 1e-18;
    inverseInputCapacitance = 1e18;
}

void JFETStageFullyBypassedSource::updateOutputImpedance()
{
    estimateDrainOutputImpedance();
}

} // namespace tarvex
