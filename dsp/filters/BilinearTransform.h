#pragma once

namespace tarvex {

// How an analog prototype becomes a digital filter. Only the bilinear
// transform without pre-warping is used.
enum class ZTransformMethod : int
{
    bilinear = 0
};

// Design step, not for the per-sample path (it is cheap and allocation-free,
// so refactorising on the audio thread may call it).
//
// H(z) = H(s) at s = c·(1 − z⁻¹)/(1 + z⁻¹), c = 2·fs. Both polynomials are
// multiplied by (1 + z⁻¹)^order and all coefficients divided by D(c), the z⁰
// coefficient of the denominator, so that digitalDenominator[0] is 1.
// Arrays hold order + 1 coefficients in ascending powers (s^k or z^−k).
void bilinearTransform(const double* analogDenominator, const double* analogNumerator,
                       double* digitalDenominator, double* digitalNumerator,
                       int order, float sampleRate);

} // namespace tarvex
