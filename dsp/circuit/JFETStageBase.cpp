#include "dsp/circuit/JFETStageBase.h"

#include "dsp/circuit/NewtonStep.h"

#include <cmath>

namespace tarvex {

namespace {
    constexpr double probeInput = -1e-4;          // V, small step for the Thevenin probes
    constexpr double probeSupplyFactor = 100.0;   // keeps the probed stage far from cut-off
    constexpr double unloadedDrain = 1e15;        // ohm, stands for an open drain load
    constexpr double cutoffSearchStep = 0.1;      // V
    constexpr int cutoffSearchLimit = 10000;      // steps (1 kV below the DC input)
} // namespace

JFETStageBase::JFETStageBase(const JFETDevice* deviceToUse, double newSampleRate, JFETStageParameters p)
    : parameters(p),
      inverseInputResistance(1.0 / p.inputResistance),
      inverseDrainResistance(1.0 / p.drainResistance),
      inverseSourceResistance(1.0 / p.sourceResistance),
      inverseDrainLoadResistance(1.0 / p.drainLoadResistance),
      inverseSourceLoadResistance(1.0 / p.sourceLoadResistance),
      device(deviceToUse)
{
    outputFilter.prepare(1.0, 44100.0);
    setSampleRate(newSampleRate);

    const double vdd = parameters.supplyVoltage;
    quiescent.vg = 0.0;
    quiescent.vd = vdd / 2.0;
    quiescent.vs = parameters.sourceResistance * (vdd - quiescent.vd) / parameters.drainResistance;
    solveQuiescent(quiescent, 0.0);

    quiescent.id = (vdd - quiescent.vd) * inverseDrainResistance;
    quiescent.ig = quiescent.vs * inverseSourceResistance - quiescent.id;
    runningState = quiescent;

    findLoadedCutoff();

    outputFilter.setCutoff(10.0);
    outputFilter.prime(quiescent.vd, 0.0);
    holdStateAsRest();
}

void JFETStageBase::setSampleRate(double newSampleRate)
{
    if (! (newSampleRate > 0.0) || ! std::isfinite(newSampleRate))
        return;

    sampleRate = newSampleRate;
    samplePeriod = 1.0 / newSampleRate;
    outputFilter.setSampleRate(newSampleRate);
}

void JFETStageBase::reset()
{
    outputFilter.reset();
    runningState = quiescent;
    onReset();
}

void JFETStageBase::holdStateAsRest() noexcept
{
    restState = runningState;
    restFilterInput = outputFilter.getPreviousInput();
    restFilterOutput = outputFilter.getPreviousOutput();
}

void JFETStageBase::returnToRest() noexcept
{
    runningState = restState;
    outputFilter.prime(restFilterInput, restFilterOutput);
    onReset();
}

JFETStageBase::Circuit JFETStageBase::getCircuit() const noexcept
{
    return { parameters.supplyVoltage,
             inverseInputResistance, inverseDrainResistance, inverseSourceResistance,
             inverseDrainLoadResistance, inverseSourceLoadResistance };
}

void JFETStageBase::solveQuiescent(OperatingPoint& point, double vin) const
{
    const Circuit circuit = getCircuit();
    newtonSolve(point, vin, circuit, false);
    point.id = (circuit.supplyVoltage - point.vd) * circuit.drainConductance;
    point.ig = (vin - point.vg) * circuit.inputConductance;
}

void JFETStageBase::solveLoaded(OperatingPoint& point, double vin) const
{
    solveLoaded(point, vin, getCircuit());
}

int JFETStageBase::solveLoaded(OperatingPoint& point, double vin, const Circuit& circuit) const
{
    const int iterations = newtonSolve(point, vin, circuit, true);
    point.id = (circuit.supplyVoltage - point.vd) * circuit.drainConductance
             - (point.vd - quiescent.vd) * circuit.drainLoadConductance;
    point.ig = (vin - point.vg) * circuit.inputConductance;
    return iterations;
}

// Node equations in (Vg, Vs, Vd); the loads only carry the deviation from the DC point
// because their coupling capacitors are charged to it:
//   gate:   (vin - Vg) / Rin - Ig = 0
//   source: Vs / Rs + (Vs - Vsq) / Rsl - Id - Ig = 0
//   drain:  (Vdd - Vd) / Rd - Id - (Vd - Vdq) / Rdl = 0
int JFETStageBase::newtonSolve(OperatingPoint& point, double vin, const Circuit& c, bool loaded) const
{
    const double sourceLoad = loaded ? c.sourceLoadConductance : 0.0;
    const double drainLoad = loaded ? c.drainLoadConductance : 0.0;

    for (int iteration = 1; iteration <= newtonIterationLimit; ++iteration)
    {
        double id, idg, ids, idd, ig, igg, igs, igd;
        device->drainModel->evaluate(id, idg, ids, idd, point.vg, point.vs, point.vd);
        device->gateModel->evaluate(ig, igg, igs, igd, point.vg, point.vs, point.vd);

        const double f[3] = {
            (vin - point.vg) * c.inputConductance - ig,
            point.vs * c.sourceConductance + (point.vs - quiescent.vs) * sourceLoad - id - ig,
            (c.supplyVoltage - point.vd) * c.drainConductance - id - (point.vd - quiescent.vd) * drainLoad
        };
        const double j[3][3] = {
            { -c.inputConductance - igg, -igs, -igd },
            { -idg - igg, c.sourceConductance + sourceLoad - ids - igs, -idd - igd },
            { -idg, -ids, -c.drainConductance - drainLoad - idd }
        };

        double d[3];
        if (! solveNewtonUpdate(j, f, d))
            return -1;

        const OperatingPoint next { point.vg - d[0], point.vs - d[1], point.vd - d[2], point.id, point.ig };
        if (! (std::isfinite(next.vg) && std::isfinite(next.vs) && std::isfinite(next.vd)))
            return -1;

        point = next;

        if (std::fabs(d[0]) <= newtonTolerance && std::fabs(d[1]) <= newtonTolerance && std::fabs(d[2]) <= newtonTolerance)
            return iteration;
    }

    return -1;
}

// Lowers the input in 0.1 V steps until the loaded drain voltage stops moving: the stage is
// then cut off, and Vds0 anchors the drain load line used by the per-sample model.
void JFETStageBase::findLoadedCutoff()
{
    OperatingPoint point = quiescent;
    const double vdd = parameters.supplyVoltage;

    if (point.vd != 0.0 && vdd > point.vd)
    {
        double previousDrain = point.vd;
        double u = -cutoffSearchStep;

        for (int step = 0; step < cutoffSearchLimit; ++step, u -= cutoffSearchStep)
        {
            solveLoaded(point, u);

            if (point.vd == previousDrain || point.vd >= vdd)
                break;

            previousDrain = point.vd;
        }
    }

    cutoffDrainSourceVoltage = point.vd - point.vs;
    loadLineSlope = quiescent.id / ((quiescent.vd - quiescent.vs) - cutoffDrainSourceVoltage);

    // A stage that is cut off at DC has no load line to speak of; keep the model finite.
    inverseLoadLineSlope = 1.0 / loadLineSlope;
    if (! std::isfinite(inverseLoadLineSlope))
        inverseLoadLineSlope = 0.0;
}

OperatingPoint JFETStageBase::probeOutput(double drainLoadResistance, double sourceLoadResistance) const
{
    Circuit circuit = getCircuit();
    circuit.supplyVoltage *= probeSupplyFactor;
    circuit.drainLoadConductance = 1.0 / drainLoadResistance;
    circuit.sourceLoadConductance = 1.0 / sourceLoadResistance;

    OperatingPoint point = quiescent;
    solveLoaded(point, probeInput, circuit);
    return point;
}

// Thevenin: with r the ratio of the loaded to the unloaded drain swing, a = 1 - r and
// Rout = -a Rdl / (a - 1). The loads are compensated by (Rout + Rdl) / Rdl.
void JFETStageBase::estimateDrainOutputImpedance()
{
    const double rdl = parameters.drainLoadResistance;
    const OperatingPoint loaded = probeOutput(rdl, parameters.sourceLoadResistance);
    const OperatingPoint unloaded = probeOutput(unloadedDrain, parameters.sourceLoadResistance);

    const double r = (loaded.vd - quiescent.vd) / (unloaded.vd - quiescent.vd);
    const double a = 1.0 - r;
    outputImpedanceEstimate = -a * rdl / (a - 1.0);

    // A degenerate probe (no drain swing at all) falls back to the drain resistor.
    if (! std::isfinite(outputImpedanceEstimate))
        outputImpedanceEstimate = parameters.drainResistance;

    loadCompensation = (outputImpedanceEstimate + rdl) / rdl;
    if (! std::isfinite(loadCompensation))
        loadCompensation = 1.0;
}

void JFETStageBase::estimateMillerInputCapacitance()
{
    inputCapacitanceEstimate = (gain + 1.0) * (device->gateDrainCapacitance + parameters.extraGateCapacitance)
                             + device->gateSourceCapacitance;
    inverseInputCapacitance = 1.0 / inputCapacitanceEstimate;
}

} // namespace tarvex
