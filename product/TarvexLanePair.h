#pragma once

#include "dsp/resampling/LanePairRenderer.h"

namespace tarvex {

class Tarvex;

// Runs the preamps of both stereo channels side by side in vector lanes: each lane
// performs the mono chain's operations in the mono chain's order, so each channel comes
// out bit for bit as its own Tarvex::processMonoToMono would give it. Both channels run
// the mono path's skewed scheme (runMonoSteps), their gain stages four to a step.
//
// Lanes need both preamps processing and their tone stacks steady with cascades of the
// same shape, and blocks longer than monoDepth; a block that starts otherwise (a fade, a
// new tone set waiting, power off on one side, a short block) runs through each preamp's
// own path instead. A tone set published while a lane block runs is taken at the next
// block, as the application core hands changes over only between blocks anyway. Gain
// glides run inside the lanes.
class TarvexLanePair final : public LanePairRenderer
{
public:
    // Kernel forms; all give the same bits. Each step works on four lanes: stages 1 and
    // 3 of both channels, then stages 2 and 4.
    enum class Variant
    {
        scalar, // plain doubles: the portable reference
        sse2,   // two SSE2 vectors: the x86-64 baseline
        avx     // one AVX vector, where the CPU has AVX
    };

    // Any thread.
    static bool supports(Variant v) noexcept;
    // The fastest variant this CPU runs.
    static Variant bestVariant() noexcept;

    // Non-owning; both preamps must outlive the pair, and they must be two. Runs
    // bestVariant().
    TarvexLanePair(Tarvex& left, Tarvex& right) noexcept : left(left), right(right), variant(bestVariant()) {}

    // Between blocks. A variant the CPU lacks leaves the current one.
    void setVariant(Variant v) noexcept
    {
        if (supports(v))
            variant = v;
    }
    Variant getVariant() const noexcept { return variant; }

    // Audio thread.
    void renderPair(const double* inL, const double* inR, double* outL, double* outR, int frames) override;

    // Audio thread: whether the next block, if longer than monoDepth, would run in lanes.
    bool canRunInLanes() const;

    // A preamp alone runs the steady part of a block with its sections skewed further
    // apart than its scalar path does, so that its gain stages can share vectors: in step
    // i section k (stages 1 … 4, tone stack, source follower) works on sample
    // i - monoSkew[k]. Blocks longer than monoDepth run so.
    static constexpr int monoSkew[] = { 0, 2, 4, 6, 7, 8 };
    static constexpr int monoDepth = 8;
    // Before step i, pending[k][0] is section k's output for sample i - 1 - monoSkew[k],
    // pending[k][1] the one before it.
    using MonoPending = double[5][2];

    // Audio thread: steps begin … end - 1 of one preamp's skewed block (step i takes in[i]
    // and gives out[i - monoDepth]), the same bits as its sections run one by one, with
    // fewer instructions. The preamp must be processing with its tone stack steady; a
    // tone set published meanwhile waits for the next block.
    static void runMonoSteps(Tarvex& preamp, const double* in, double* out, int begin, int end, MonoPending& pending);

private:
    // runMonoSteps for both channels at once in AVX lanes; compiled for AVX alone
    // (TarvexLanePairAvx.cpp), so only for a CPU that has it.
    static void runStereoStepsAvx(Tarvex* const* preamps, const double* const* in, double* const* out, int begin,
                                  int end, MonoPending* pending);

    Tarvex& left;
    Tarvex& right;
    Variant variant;
};

} // namespace tarvex
