/*
 * Implements the Shichman-Hodges drain current and its partial derivatives in a single evaluate()
 * that picks one of three regions. The Newton solver therefore gets the current and its Jacobian
 * entries from the same arithmetic.
 */
#include "dsp/circuit/JFETDrainCurrentModel.h"

namespace tarvex {

ShichmanHodgesJFETDrainCurrentModel::ShichmanHodgesJFETDrainCurrentModel(double vto, double beta, double lambda) noexcept
    : thresholdVoltage(vto), transconductance(beta), channelLengthModulation(lambda)
{
}

// Every operation evaluates the same expressions as evaluate(), so the results agree bit for bit.

double ShichmanHodgesJFETDrainCurrentModel::drainCurrent(double vg, double vs, double vd) const noexcept
{
    double i, dg, ds, dd;
    evaluate(i, dg, ds, dd, vg, vs, vd);
    return i;
}

double ShichmanHodgesJFETDrainCurrentModel::derivativeDrain(double vg, double vs, double vd) const noexcept
{
    double i, dg, ds, dd;
    evaluate(i, dg, ds, dd, vg, vs, vd);
    return dd;
}

double ShichmanHodgesJFETDrainCurrentModel::derivativeGate(double vg, double vs, double vd) const noexcept
{
    double i, dg, ds, dd;
    evaluate(i, dg, ds, dd, vg, vs, vd);
    return dg;
}

double ShichmanHodgesJFETDrainCurrentModel::derivativeSource(double vg, double vs, double vd) const noexcept
{
    double i, dg, ds, dd;
    evaluate(i, dg, ds, dd, vg, vs, vd);
    return ds;
}

void ShichmanHodgesJFETDrainCurrentModel::evaluate(double& current, double& dGate, double& dSource, double& dDrain,
                                                    double vg, double vs, double vd) const noexcept
{
    const double vgs = vg - vs;
    const double vds = vd - vs;
    const double beta = transconductance;
    const double lambda = channelLengthModulation;

    // Cut-off includes vgs == Vto, where u would be 0 and both formulas would give zero anyway.
    if (thresholdVoltage >= vgs)
    {
        current = dGate = dSource = dDrain = 0.0;
        return;
    }

    const double u = vgs - thresholdVoltage;
    const double modulation = 1.0 + lambda * vds;

    // The test is vds > u. At vds == u the linear formula also gives beta u^2, so the current is
    // continuous across regions. Example: Vto = -1 with vg = vs = 0 gives u = 1. Then vd = 2 is
    // saturated, with I = beta(1 + 2 lambda), and vd = 0.5 is linear, with I = 0.75 beta(1 + 0.5
    // lambda).
    if (vds + thresholdVoltage > vgs)
    {
        current = beta * u * u * modulation;
        dGate = 2.0 * beta * u * modulation;
        dDrain = beta * u * u * lambda;
        dSource = -2.0 * beta * u * modulation - beta * lambda * u * u;
        return;
    }

    const double w = 2.0 * u - vds;
    current = beta * vds * w * modulation;
    dGate = 2.0 * beta * vds * modulation;
    // Apply the product rule over vds, w and the modulation. A change in vd moves them by +1, -1
    // and +lambda. A change in vs moves them by -1, -1 and -lambda, because u also falls with vs.
    dDrain = beta * w * modulation + beta * lambda * vds * w - beta * vds * modulation;
    dSource = -beta * lambda * vds * w - beta * w * modulation - beta * vds * modulation;
}

} // namespace tarvex
