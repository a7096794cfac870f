#pragma once

#include "dsp/resampling/PolyphaseIIRPrototype.h"

namespace tarvex {

// Elliptic half-band design for the two-path polyphase all-pass structure:
// H(z) = (A0(z²) + z⁻¹·A1(z²)) / 2, every section (a + z⁻²)/(1 + a·z⁻²) in z.
// Runs in double at set-up time only; the resamplers never call it.
//
// Out-of-range prototypes are brought into range rather than producing NaN:
// the transition band is clamped into (0, 0.5) and section counts into
// 1 .. maxSectionsPerPath.
class PolyphaseIIRDesigner
{
public:
    // Far past the precision of double: the outer coefficients reach 1.
    static constexpr int maxSectionsPerPath = 32;

    // Any thread. The prototype's own count, or when it is 0 or less the
    // smallest even count whose stopband reaches the prototype's attenuation.
    static int computeSectionsPerPath(const PolyphaseIIRPrototype<double>& prototype);

    // Any thread. Writes 2·sectionsPerPath coefficients in ascending order:
    // even indices belong to path A, odd ones to path B.
    static void computeCoefficients(double transitionBandwidth, int sectionsPerPath, double* coefficients);

    // Any thread. Stopband attenuation in dB of the design with these figures.
    static double computeStopbandAttenuation(double transitionBandwidth, int sectionsPerPath);

    // Any thread. The value the designer actually uses for a requested transition band.
    static double clampTransitionBandwidth(double transitionBandwidth);
};

} // namespace tarvex
