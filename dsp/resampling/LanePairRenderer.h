#pragma once

namespace tarvex {

// Renders two channels at once, one per lane, each exactly as its own inner processor
// would render it alone. The oversampler hands its stereo inner blocks to one when set.
class LanePairRenderer
{
public:
    virtual ~LanePairRenderer() = default;

    // Audio thread; allocates nothing. An input and its output may be the same array.
    virtual void renderPair(const double* inL, const double* inR, double* outL, double* outR, int frames) = 0;
};

} // namespace tarvex
