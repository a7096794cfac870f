#pragma once

namespace tarvex {

/** Shockley junction parameters. */
struct DiodeParameters
{
    double saturationCurrent;   // Is(A)
    double exponentFactor;      // k = 1 / (N Vt) (1/V)
    double parallelConductance; // Gp across the junction(S)
};

/** Static current of a two-terminal junction and its derivatives, for Newton solves.

    Terminal voltages are node voltages against ground, cathode first(vk, va); the junction
    voltage is v = va - vk and the current flows from anode to cathode. Immutable; safe to
    evaluate from any thread.
*/
class DiodeCurrentModel
{
public:
    virtual ~DiodeCurrentModel() = default;

    /** Recomputes cached values after a parameter change; the models here cache nothing. */
    virtual void refresh() {}

    virtual double current(double vk, double va) const noexcept = 0;
    virtual double currentDerivativeCathode(double vk, double va) const noexcept = 0;
    virtual double currentDerivativeAnode(double vk, double va) const noexcept = 0;

    /** All three at once, with one exponential; equal to the single operations. */
    virtual void evaluate(double& current, double& dCathode, double& dAnode, double vk, double va) const noexcept = 0;
};

/** I = Is(exp(k v) - 1) + Gp v */
class ShockleyDiodeCurrentModel final : public DiodeCurrentModel
{
public:
    explicit ShockleyDiodeCurrentModel(DiodeParameters parameters) noexcept;

    double current(double vk, double va) const noexcept override;
    double currentDerivativeCathode(double vk, double va) const noexcept override;
    double currentDerivativeAnode(double vk, double va) const noexcept override;
    void evaluate(double& current, double& dCathode, double& dAnode, double vk, double va) const noexcept override;

    double saturationCurrent, exponentFactor, parallelConductance;
};

/** Two identical junctions in antiparallel, each with its own Gp: I = 2(Is sinh(k v) + Gp v). */
class ShockleyAntiparallelDiodesCurrentModel final : public DiodeCurrentModel
{
public:
    explicit ShockleyAntiparallelDiodesCurrentModel(DiodeParameters parameters) noexcept;

    double current(double vk, double va) const noexcept override;
    double currentDerivativeCathode(double vk, double va) const noexcept override;
    double currentDerivativeAnode(double vk, double va) const noexcept override;
    void evaluate(double& current, double& dCathode, double& dAnode, double vk, double va) const noexcept override;

    double saturationCurrent, exponentFactor, parallelConductance;
};

} // namespace tarvex
