#pragma once

namespace tarvex {

// Fraction of a potentiometer's track on one side of the wiper for a
// normalised control value. Kept within [0.005, 0.995] so that neither leg
// becomes a short; NaN lands on the low end.
inline float limitedTaper(float x)
{
    if (x > 0.995f)
        x = 0.995f;
    if (!(x > 0.005f))
        x = 0.005f;
    return x;
}

// Audio-taper approximation x = p/(5.5 − 4.5·p): 0.5 gives about 15 %.
inline float logarithmicTaper(float p)
{
    return limitedTaper(p / (5.5f - 4.5f * p));
}

inline float linearTaper(float p)
{
    return limitedTaper(p);
}

} // namespace tarvex
