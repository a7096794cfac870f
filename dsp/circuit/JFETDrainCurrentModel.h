#pragma once

namespace tarvex {

/** Static drain current of an N-channel JFET and its derivatives, for Newton solves.

    Arguments are the gate, source and drain node voltages(vg, vs, vd) against ground; the
    current enters the drain and leaves the source. Immutable; safe from any thread.
*/
class JFETDrainCurrentModel
{
public:
    virtual ~JFETDrainCurrentModel() = default;

    /** Recomputes cached values after a parameter change; the models here cache nothing. */
    virtual void refresh() {}

    virtual double drainCurrent(double vg, double vs, double vd) const noexcept = 0;
    virtual double derivativeDrain(double vg, double vs, double vd) const noexcept = 0;
    virtual double derivativeGate(double vg, double vs, double vd) const noexcept = 0;
    virtual double derivativeSource(double vg, double vs, double vd) const noexcept = 0;

    /** The current and its derivatives with respect to vg, vs and vd, equal to the single operations. */
    virtual void evaluate(double& current, double& dGate, double& dSource, double& dDrain,
                           double vg, double vs, double vd) const noexcept = 0;
};

/** Shichman-Hodges square law with channel-length modulation.

    With vgs = vg - vs, vds = vd - vs, u = vgs - Vto:
      cut-off    (vgs <= Vto):  Id = 0
      saturation(vds > u):     Id = beta u^2(1 + lambda vds)
      linear     (vds <= u):    Id = beta vds (2u - vds) (1 + lambda vds)
    A negative vds stays in the linear formula; source and drain are not swapped.
*/
class ShichmanHodgesJFETDrainCurrentModel final : public JFETDrainCurrentModel
{
public:
    ShichmanHodgesJFETDrainCurrentModel(double thresholdVoltage, double transconductance, double channelLengthModulation) noexcept;

    double drainCurrent(double vg, double vs, double vd) const noexcept override;
    double derivativeDrain(double vg, double vs, double vd) const noexcept override;
    double derivativeGate(double vg, double vs, double vd) const noexcept override;
    double derivativeSource(double vg, double vs, double vd) const noexcept override;
    void evaluate(double& current, double& dGate, double& dSource, double& dDrain,
                   double vg, double vs, double vd) const noexcept override;

    double thresholdVoltage;        // Vto(V), negative for these devices
    double transconductance;        // beta(A/V^2)
    double channelLengthModulation; // lambda(1/V)
};

} // namespace tarvex
