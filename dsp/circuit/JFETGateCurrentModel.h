#pragma once

#include "dsp/circuit/DiodeCurrentModel.h"

namespace tarvex {

/** Static gate current of a JFET and its derivatives, for Newton solves.

    Arguments are the gate, source and drain node voltages(vg, vs, vd); the current enters
    the gate and leaves the source. Immutable; safe from any thread.
*/
class JFETGateCurrentModel
{
public:
    virtual ~JFETGateCurrentModel() = default;

    /** Recomputes cached values after a parameter change; the models here cache nothing. */
    virtual void refresh() {}

    virtual double gateCurrent(double vg, double vs, double vd) const noexcept = 0;
    virtual double derivativeDrain(double vg, double vs, double vd) const noexcept = 0;
    virtual double derivativeGate(double vg, double vs, double vd) const noexcept = 0;
    virtual double derivativeSource(double vg, double vs, double vd) const noexcept = 0;

    /** The current and its derivatives with respect to vg, vs and vd, equal to the single operations. */
    virtual void evaluate(double& current, double& dGate, double& dSource, double& dDrain,
                           double vg, double vs, double vd) const noexcept = 0;

    /** The gate current for a gate-source voltage v with source and drain at 0 V. */
    double gateCurrentAt(double v) const noexcept { return gateCurrent(v, 0.0, 0.0); }
};

/** The gate-source junction as a Shockley diode(source as cathode, gate as anode). */
class DiodeBasedJFETGateCurrentModel final : public JFETGateCurrentModel
{
public:
    explicit DiodeBasedJFETGateCurrentModel(DiodeParameters junction) noexcept;

    double gateCurrent(double vg, double vs, double vd) const noexcept override;
    double derivativeDrain(double vg, double vs, double vd) const noexcept override;
    double derivativeGate(double vg, double vs, double vd) const noexcept override;
    double derivativeSource(double vg, double vs, double vd) const noexcept override;
    void evaluate(double& current, double& dGate, double& dSource, double& dDrain,
                   double vg, double vs, double vd) const noexcept override;

    ShockleyDiodeCurrentModel diode;
};

/** A gate that draws no current. */
class DummyJFETGateCurrentModel final : public JFETGateCurrentModel
{
public:
    double gateCurrent(double, double, double) const noexcept override { return 0.0; }
    double derivativeDrain(double, double, double) const noexcept override { return 0.0; }
    double derivativeGate(double, double, double) const noexcept override { return 0.0; }
    double derivativeSource(double, double, double) const noexcept override { return 0.0; }

    void evaluate(double& current, double& dGate, double& dSource, double& dDrain,
                   double, double, double) const noexcept override
    {
        current = dGate = dSource = dDrain = 0.0;
    }
};

} // namespace tarvex
