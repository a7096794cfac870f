#pragma once

#include "dsp/resampling/LanePairRenderer.h"

namespace tarvex {

class Tarvex;

// Runs the preamps of both stereo channels in the two lanes of one vector: each lane
// performs the mono chain's operations in the mono chain's order, so each channel comes
// out bit for bit as its own Tarvex::processMonoToMono would give it.
//
// Lanes need both preamps processing and their tone stacks steady with cascades of the
// same shape; a block that starts otherwise (a fade, a new tone set waiting, power off
// on one side) runs through each preamp's own path instead. A tone set published while
// a lane block runs is taken at the next block, as the application core hands changes
// over only between blocks anyway. Gain glides run inside the lanes.
class TarvexLanePair final : public LanePairRenderer
{
public:
    // Kernel forms; all give the same bits.
    enum class Variant
    {
        scalar, // two plain doubles per step: the portable reference
        sse2    // one SSE2 vector per step: the x86-64 baseline, the default
    };

    // Non-owning; both preamps must outlive the pair.
    TarvexLanePair(Tarvex& left, Tarvex& right) noexcept : left(left), right(right) {}

    // Between blocks.
    void setVariant(Variant v) noexcept { variant = v; }
    Variant getVariant() const noexcept { return variant; }

    // Audio thread.
    void renderPair(const double* inL, const double* inR, double* outL, double* outR, int frames) override;

    // Audio thread: whether the next block would run in lanes.
    bool canRunInLanes() const;

    // Audio thread: one preamp's block in both lanes of the SSE2 kernel, the same bits as
    // its scalar path and fewer instructions than it. The preamp must be processing with
    // its tone stack steady.
    static void renderInBothLanes(Tarvex& preamp, const double* in, double* out, int frames);

private:
    template <typename V>
    void renderInLanes(const double* inL, const double* inR, double* outL, double* outR, int frames);

    Tarvex& left;
    Tarvex& right;
    Variant variant = Variant::sse2;
};

} // namespace tarvex
