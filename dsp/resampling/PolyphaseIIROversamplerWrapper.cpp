/*
 * Runs signals through a cascade of 2x stages around the inner processors. Render calls split the
 * block into pieces of at most `capacity` frames and pass each through processStage or
 * processStagePair. Those recurse outward-in, upsampling into the stage's `up` buffer, recursing
 * or running the inner processor into its `innerOut` buffer, then downsampling back. Buffers come
 * only from growBuffers, which block-size changes trigger. Factor, rate and reset changes keep the
 * inner processors' rate and the resampler histories in step.
 */
#include "dsp/resampling/PolyphaseIIROversamplerWrapper.h"

#include "dsp/resampling/PolyphaseIIRDesigner.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tarvex {

namespace {

// Start alignment of every stage buffer, as posix_memalign requires: a power of two and a multiple
// of sizeof(void*).
constexpr size_t bufferAlignment = 16;

// Only the upper end is clamped; callers pass products of positive block sizes.
int clampToInt(int64_t value)
{
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Returns zeroed, aligned storage for `samples` doubles, or null when posix_memalign fails;
// release with std::free.
double* allocateBuffer(int64_t samples)
{
    const size_t bytes = static_cast<size_t>(samples) * sizeof(double);
    void* p = nullptr;
    if (posix_memalign(&p, bufferAlignment, bytes) != 0)
        return nullptr;
    std::memset(p, 0, bytes);
    return static_cast<double*>(p);
}

} // namespace

// stageCount is capped at maxStages, so maxFactor is at most 256. The wrapper starts at that full
// factor.
PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::PolyphaseIIROversamplerWrapper(
    const Array<PolyphaseIIRPrototype<double>>& prototypes, float sampleRate)
    : SpecializedAudioProcessor<double>(sampleRate, 2, 2),
      stageCount(prototypes.size() < maxStages ? prototypes.size() : maxStages),
      maxFactor(1 << stageCount),
      factor(maxFactor)
{
    upBuffers.allocate(stageCount * numChannels);
    innerOutBuffers.allocate(stageCount * numChannels);
    for (int s = 0; s < stageCount; ++s)
    {
        const int sections = PolyphaseIIRDesigner::computeSectionsPerPath(prototypes[s]);
        // Sized for the largest count, so any clamped section count fits.
        double coefficients[2 * PolyphaseIIRDesigner::maxSectionsPerPath];
        PolyphaseIIRDesigner::computeCoefficients(prototypes[s].transitionBandwidth, sections, coefficients);
        upsamplers.add(new Upsampler(coefficients, sections));
        downsamplers.add(new Downsampler(coefficients, sections));
    }
}

PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::~PolyphaseIIROversamplerWrapper()
{
    freeBuffers();
}

void PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::addProcessor(InnerProcessor* processor)
{
    if (processor == nullptr)
        return;
    processors.add(processor);
    // A processor built at the host rate would otherwise run at the wrong rate
    // until the next factor change.
    processor->setSampleRate(getSampleRate() * static_cast<float>(factor));
    // With no block size yet, the inner processor gets it later from onBlockSizeChanged.
    if (getBlockSize() > 0)
        processor->setBlockSize(clampToInt(static_cast<int64_t>(getBlockSize()) * maxFactor));
}

bool PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::setFactor(int newFactor)
{
    // A power of two has one bit set, so n & (n − 1) is zero only then: 4 & 3 = 0 is accepted, 6 &
    // 5 = 4 is refused.
    if (newFactor < 1 || newFactor > maxFactor || (newFactor & (newFactor - 1)) != 0)
        return false;
    // An unchanged factor keeps the resampler histories.
    if (newFactor == factor)
        return true;
    factor = newFactor;
    for (int i = 0; i < processors.size(); ++i)
        processors[i]->setSampleRate(getSampleRate() * static_cast<float>(factor));
    // The stages in use change, so their histories no longer belong to the signal.
    clearResamplers();
    return true;
}

void PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::onSampleRateChanged(float rate)
{
    for (int i = 0; i < processors.size(); ++i)
        processors[i]->setSampleRate(rate * static_cast<float>(factor));
}

void PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::onBlockSizeChanged(int frames)
{
    if (frames <= 0)
        return;
    // Buffers only grow. A smaller block keeps the larger set and the old capacity.
    if (frames > capacity)
        growBuffers(frames);
    for (int s = 0; s < stageCount; ++s)
    {
        // Stage s runs at 2^s times the host rate, so its upsampler reads frames << s samples: 512
        // frames give 2048 at stage 2.
        const int stageFrames = clampToInt(static_cast<int64_t>(frames) << s);
        upsamplers[s]->setBlockSize(stageFrames);
        downsamplers[s]->setBlockSize(stageFrames);
    }
    // The inner processors are callers' processors too: announce the longest block they can get.
    for (int i = 0; i < processors.size(); ++i)
        processors[i]->setBlockSize(clampToInt(static_cast<int64_t>(frames) * maxFactor));
}

void PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::onReset()
{
    clearResamplers();
    for (int i = 0; i < processors.size(); ++i)
        processors[i]->reset();
}

void PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::renderMonoToMono(const double* in, double* out, int frames)
{
    if (frames <= 0)
        return;
    // Without buffers there is no output to compute, so the block is silenced.
    if (capacity <= 0)
    {
        std::memset(out, 0, static_cast<size_t>(frames) * sizeof(double));
        return;
    }
    for (int done = 0; done < frames;)
    {
        // Pieces of at most capacity frames: 1000 frames with capacity 512 run as 512, then 488.
        const int n = frames - done < capacity ? frames - done : capacity;
        processStage(0, in + done, out + done, n, factor, 0);
        done += n;
    }
}

void PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::renderStereoToStereo(const double* inL, const double* inR,
                                                                                      double* outL, double* outR, int frames)
{
    if (frames <= 0)
        return;
    if (capacity <= 0)
    {
        std::memset(outL, 0, static_cast<size_t>(frames) * sizeof(double));
        std::memset(outR, 0, static_cast<size_t>(frames) * sizeof(double));
        return;
    }
    for (int done = 0; done < frames;)
    {
        const int n = frames - done < capacity ? frames - done : capacity;
        if (pairRenderer != nullptr)
            processStagePair(inL + done, inR + done, outL + done, outR + done, n, factor, 0);
        else
        {
            processStage(0, inL + done, outL + done, n, factor, 0);
            processStage(1, inR + done, outR + done, n, factor, 0);
        }
        done += n;
    }
}

// `f` is the factor still to apply inside this stage. It halves with each level, so factor 4 uses
// stages 0 and 1 and leaves any deeper ones idle. With f ≤ 1 the inner processor runs at the input
// rate.
void PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::processStage(int channel, const double* in,
                                                                              double* out, int frames, int f,
                                                                              int stage)
{
    if (f <= 1)
    {
        runInner(channel, in, out, frames);
        return;
    }
    // At this level frames is at most capacity << stage, and these buffers hold twice that, the
    // upsampled length.
    double* up = upBuffer(stage, channel);
    double* innerOut = innerOutBuffer(stage, channel);
    upsamplers[stage]->process(channel, in, up, frames);
    if (f == 2)
        runInner(channel, up, innerOut, 2 * frames);
    else
        processStage(channel, up, innerOut, 2 * frames, f / 2, stage + 1);
    downsamplers[stage]->process(channel, innerOut, out, frames);
}

// Mirrors processStage for both channels. Only called when pairRenderer is set, which then
// replaces the per-channel inner processors at the innermost rate.
void PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::processStagePair(const double* inL, const double* inR,
                                                                                  double* outL, double* outR,
                                                                                  int frames, int f, int stage)
{
    if (f <= 1)
    {
        pairRenderer->renderPair(inL, inR, outL, outR, frames);
        return;
    }
    double* upL = upBuffer(stage, 0);
    double* upR = upBuffer(stage, 1);
    double* innerL = innerOutBuffer(stage, 0);
    double* innerR = innerOutBuffer(stage, 1);
    upsamplers[stage]->processPair(inL, inR, upL, upR, frames);
    if (f == 2)
        pairRenderer->renderPair(upL, upR, innerL, innerR, 2 * frames);
    else
        processStagePair(upL, upR, innerL, innerR, 2 * frames, f / 2, stage + 1);
    downsamplers[stage]->processPair(innerL, innerR, outL, outR, frames);
}

void PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::runInner(int channel, const double* in, double* out, int frames)
{
    // A missing or null processor for this channel leaves the signal to the resamplers alone.
    // memmove tolerates in and out being the same or overlapping.
    if (channel < processors.size() && processors[channel] != nullptr)
        processors[channel]->processMonoToMono(in, out, frames);
    else if (in != out)
        std::memmove(out, in, static_cast<size_t>(frames) * sizeof(double));
}

// Every stage is set, including stages the current factor leaves unused, so a later setFactor
// needs no call here.
void PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::setPairKernel(PairKernel kernel)
{
    for (int s = 0; s < stageCount; ++s)
    {
        upsamplers[s]->setPairKernel(kernel);
        downsamplers[s]->setPairKernel(kernel);
    }
}

// Clears all stages, in use or not.
void PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::clearResamplers()
{
    for (int s = 0; s < stageCount; ++s)
    {
        upsamplers[s]->clearState();
        downsamplers[s]->clearState();
    }
}

bool PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::growBuffers(int frames)
{
    // Fixed-size local arrays, zero-initialised, so std::free on an entry never allocated is a
    // no-op.
    constexpr int maxBuffers = maxStages * numChannels;
    double* freshUp[maxBuffers] = {};
    double* freshInner[maxBuffers] = {};
    const int count = stageCount * numChannels;
    // The innermost blocks are counted in int.
    if ((static_cast<int64_t>(frames) << stageCount) > INT_MAX)
        return false;

    // Everything is allocated before anything is replaced: a failure keeps the old, smaller set.
    bool allocated = count == 0 || (upBuffers.getData() != nullptr && innerOutBuffers.getData() != nullptr);
    for (int i = 0; allocated && i < count; ++i)
    {
        // Buffer i belongs to stage i / 2. It holds frames << (stage + 1) samples: 512 frames give
        // 1024 at stage 0 and 2048 at stage 1.
        const int64_t samples = static_cast<int64_t>(frames) << (i / numChannels + 1);
        freshUp[i] = allocateBuffer(samples);
        freshInner[i] = allocateBuffer(samples);
        allocated = freshUp[i] != nullptr && freshInner[i] != nullptr;
    }
    if (!allocated)
    {
        for (int i = 0; i < count; ++i)
        {
            std::free(freshUp[i]);
            std::free(freshInner[i]);
        }
        return false;
    }

    // The old buffers are freed only now, once every new one exists.
    freeBuffers();
    for (int i = 0; i < count; ++i)
    {
        upBuffers[i] = freshUp[i];
        innerOutBuffers[i] = freshInner[i];
    }
    capacity = frames;
    return true;
}

// Checks the pointer arrays themselves, then frees each entry and nulls it so a second call frees
// nothing twice.
void PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>::freeBuffers()
{
    for (int i = 0; i < stageCount * numChannels; ++i)
    {
        if (upBuffers.getData() != nullptr)
        {
            std::free(upBuffers[i]);
            upBuffers[i] = nullptr;
        }
        if (innerOutBuffers.getData() != nullptr)
        {
            std::free(innerOutBuffers[i]);
            innerOutBuffers[i] = nullptr;
        }
    }
}

} // namespace tarvex
