/*
 * Adapts a Shockley diode to the three-terminal gate interface by passing (vs, vg) as (cathode,
 * anode) and ignoring vd.
 */
#include "dsp/circuit/JFETGateCurrentModel.h"

namespace tarvex {

DiodeBasedJFETGateCurrentModel::DiodeBasedJFETGateCurrentModel(DiodeParameters junction) noexcept
    : diode(junction)
{
}

double DiodeBasedJFETGateCurrentModel::gateCurrent(double vg, double vs, double) const noexcept
{
    return diode.current(vs, vg);
}

double DiodeBasedJFETGateCurrentModel::derivativeDrain(double, double, double) const noexcept
{
    return 0.0;
}

double DiodeBasedJFETGateCurrentModel::derivativeGate(double vg, double vs, double) const noexcept
{
    return diode.currentDerivativeAnode(vs, vg);
}

double DiodeBasedJFETGateCurrentModel::derivativeSource(double vg, double vs, double) const noexcept
{
    return diode.currentDerivativeCathode(vs, vg);
}

void DiodeBasedJFETGateCurrentModel::evaluate(double& current, double& dGate, double& dSource, double& dDrain,
                                               double vg, double vs, double) const noexcept
{
    // The diode's evaluate() orders its outputs as current, dCathode, dAnode, so dSource must come
    // before dGate here. Swapped, the gate entries would get the opposite sign.
    diode.evaluate(current, dSource, dGate, vs, vg);
    dDrain = 0.0;
}

} // namespace tarvex
