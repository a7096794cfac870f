/*
 * Chooses, block by block, whether two preamps run side by side in vector lanes or each through
 * its own mono path, and which kernel form the lanes use. renderPair first checks the block length
 * and the lane conditions. It then opens each channel's skewed block, which fills that channel's
 * pending state. The chosen kernel runs steps monoDepth through frames - 1, and each block is
 * closed with endSkewedBlock. The begin, kernel and end calls must keep that order, since the
 * kernel starts from the pending values that begin leaves.
 */
#include "product/TarvexLanePair.h"

#include "dsp/simd/CpuFeatures.h"
#include "product/TarvexLaneKernels.h"

namespace tarvex {

namespace {

// Lanes step both cascades section by section together, so the section counts and each section's
// order must match, and the count must fit the scalar lane cascade's maximum.
bool sameCascadeShape(const Tarvex::ToneStack& l, const Tarvex::ToneStack& r)
{
    if (l.getNumSections() != r.getNumSections() || l.getNumSections() > CascadeLanes<ScalarLanes>::maxSections)
        return false;
    for (int i = 0; i < l.getNumSections(); ++i)
        if (l.getSection(i).order != r.getSection(i).order)
            return false;
    return true;
}

} // namespace

bool TarvexLanePair::supports(Variant v) noexcept
{
    // Only AVX needs a runtime check, so scalar and sse2 are always reported as supported.
    return v != Variant::avx || cpuHasAvx();
}

TarvexLanePair::Variant TarvexLanePair::bestVariant() noexcept
{
    return supports(Variant::avx) ? Variant::avx : Variant::sse2;
}

bool TarvexLanePair::canRunInLanes() const
{
    return left.getEffectiveState() == ProcessingState::Processing
        && right.getEffectiveState() == ProcessingState::Processing && left.getToneStack().isSteady()
        && right.getToneStack().isSteady() && sameCascadeShape(left.getToneStack(), right.getToneStack());
}

void TarvexLanePair::renderPair(const double* inL, const double* inR, double* outL, double* outR, int frames)
{
    if (frames <= 0)
        return;
    // A block of monoDepth (8) frames or fewer cannot fill the skew, so it runs through each
    // preamp's own path, just as a block failing the lane conditions does.
    if (frames <= monoDepth || !canRunInLanes())
    {
        left.processMonoToMono(inL, outL, frames);
        right.processMonoToMono(inR, outR, frames);
        return;
    }
    Tarvex* const preamps[] = { &left, &right };
    const double* const in[] = { inL, inR };
    double* const out[] = { outL, outR };
    // This is filled by beginSkewedBlock and read by the kernel and then by endSkewedBlock.
    MonoPending pending[2];
    for (int c = 0; c < 2; ++c)
        preamps[c]->beginSkewedBlock(in[c], pending[c]);
    switch (variant)
    {
        case Variant::scalar:
            runSkewedSteps<LaneHalves<ScalarLanes>>(preamps, in, out, monoDepth, frames, pending);
            break;
        case Variant::sse2: runSkewedSteps<LaneHalves<Sse2Lanes>>(preamps, in, out, monoDepth, frames, pending); break;
        case Variant::avx: runStereoStepsAvx(preamps, in, out, monoDepth, frames, pending); break;
    }
    for (int c = 0; c < 2; ++c)
        preamps[c]->endSkewedBlock(out[c], frames, pending[c]);
}

void TarvexLanePair::runMonoSteps(Tarvex& preamp, const double* in, double* out, int begin, int end,
                                  MonoPending& pending)
{
    Tarvex* const preamps[] = { &preamp };
    // A single preamp is passed as a one-element array, with Sse2Lanes used directly rather than
    // the LaneHalves wrapper that the stereo calls use.
    runSkewedSteps<Sse2Lanes>(preamps, &in, &out, begin, end, &pending);
}

} // namespace tarvex
