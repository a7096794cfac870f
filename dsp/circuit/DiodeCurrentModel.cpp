/*
 * Evaluates the Shockley current of one junction and of an antiparallel pair, together with the
 * derivatives against cathode and anode voltage that a Newton solve needs. Each model has single
 * operations and a combined evaluate() that shares one exponential. Only v = va - vk enters the
 * formulas, so the cathode derivative is always the negated anode derivative.
 */
#include "dsp/circuit/DiodeCurrentModel.h"

#include <cmath>

namespace tarvex {

ShockleyDiodeCurrentModel::ShockleyDiodeCurrentModel(DiodeParameters p) noexcept
    : saturationCurrent(p.saturationCurrent), exponentFactor(p.exponentFactor), parallelConductance(p.parallelConductance)
{
}

double ShockleyDiodeCurrentModel::current(double vk, double va) const noexcept
{
    const double v = va - vk;
    return saturationCurrent * (std::exp(exponentFactor * v) - 1.0) + parallelConductance * v;
}

double ShockleyDiodeCurrentModel::currentDerivativeAnode(double vk, double va) const noexcept
{
    // This is the derivative of Is(exp(k v) - 1) + Gp v with respect to va. At v = 0 it is Is k +
    // Gp, the junction's conductance at rest.
    return saturationCurrent * exponentFactor * std::exp(exponentFactor * (va - vk)) + parallelConductance;
}

double ShockleyDiodeCurrentModel::currentDerivativeCathode(double vk, double va) const noexcept
{
    // v falls as vk rises, so the derivative has the same size and the opposite sign.
    return -currentDerivativeAnode(vk, va);
}

void ShockleyDiodeCurrentModel::evaluate(double& i, double& dCathode, double& dAnode, double vk, double va) const noexcept
{
    const double v = va - vk;
    // The one exponential feeds both the current and the derivative. The expressions match
    // current() and currentDerivativeAnode() term for term, so the results equal those of the
    // single operations.
    const double e = std::exp(exponentFactor * v);
    i = saturationCurrent * (e - 1.0) + parallelConductance * v;
    dAnode = saturationCurrent * exponentFactor * e + parallelConductance;
    dCathode = -dAnode;
}

//==============================================================================
// sinh and cosh come from one exponential of |k v|, (e -+ 1/e) / 2, in every operation:
// evaluate() then returns bit for bit what the single operations return, and the pair is
// exactly odd.

namespace {
    struct HyperbolicPair
    {
        double sinh, cosh;
    };

    HyperbolicPair hyperbolic(double x) noexcept
    {
        // Taking the exponential of |x| and restoring the sign afterwards makes
        // hyperbolic(-x).sinh exactly -hyperbolic(x).sinh and cosh exactly even. At x = 0, e = 1
        // gives sinh 0 and cosh 1.
        const double e = std::exp(std::fabs(x));
        const double s = (e - 1.0 / e) / 2.0;
        return { x < 0.0 ? -s : s, (e + 1.0 / e) / 2.0 };
    }
} // namespace

ShockleyAntiparallelDiodesCurrentModel::ShockleyAntiparallelDiodesCurrentModel(DiodeParameters p) noexcept
    : saturationCurrent(p.saturationCurrent), exponentFactor(p.exponentFactor), parallelConductance(p.parallelConductance)
{
}

double ShockleyAntiparallelDiodesCurrentModel::current(double vk, double va) const noexcept
{
    const double v = va - vk;
    // The forward junction gives Is(exp(k v) - 1) and the reversed one gives -Is(exp(-k v) - 1).
    // Their sum is 2 Is sinh(k v), and the two Gp add 2 Gp v.
    return 2.0 * (saturationCurrent * hyperbolic(exponentFactor * v).sinh + parallelConductance * v);
}

double ShockleyAntiparallelDiodesCurrentModel::currentDerivativeAnode(double vk, double va) const noexcept
{
    // The derivative of 2 Is sinh(k v) is 2 Is k cosh(k v). At v = 0 the pair conducts 2(Is k +
    // Gp).
    return 2.0 * (saturationCurrent * exponentFactor * hyperbolic(exponentFactor * (va - vk)).cosh + parallelConductance);
}

double ShockleyAntiparallelDiodesCurrentModel::currentDerivativeCathode(double vk, double va) const noexcept
{
    return -currentDerivativeAnode(vk, va);
}

void ShockleyAntiparallelDiodesCurrentModel::evaluate(double& i, double& dCathode, double& dAnode, double vk, double va) const noexcept
{
    const double v = va - vk;
    const HyperbolicPair h = hyperbolic(exponentFactor * v);
    i = 2.0 * (saturationCurrent * h.sinh + parallelConductance * v);
    dAnode = 2.0 * (saturationCurrent * exponentFactor * h.cosh + parallelConductance);
    dCathode = -dAnode;
}

} // namespace tarvex
