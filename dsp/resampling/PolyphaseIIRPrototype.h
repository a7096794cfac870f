#pragma once

namespace tarvex {

// Description of one 2x half-band stage, from which its coefficients are designed.
template <typename SampleType>
struct PolyphaseIIRPrototype
{
    // Width of the transition band, normalised to the raised rate: the band
    // runs from 0.25 − t/2 to 0.25 + t/2. Valid range 0 < t < 0.5.
    SampleType transitionBandwidth;
    // Stopband attenuation in dB; only read when coefficientsPerPath is 0.
    SampleType stopbandAttenuation;
    // All-pass sections in each of the two paths; 0 derives the count from the attenuation.
    int coefficientsPerPath;
};

} // namespace tarvex
