#pragma once

#include "core/Array.h"
#include "core/HeapBlock.h"
#include "core/OwnedPointersArray.h"
#include "dsp/resampling/LanePairRenderer.h"
#include "dsp/resampling/PolyphaseIIR2XDownsampler.h"
#include "dsp/resampling/PolyphaseIIR2XUpsampler.h"
#include "dsp/resampling/PolyphaseIIRPrototype.h"
#include "framework/SpecializedAudioProcessor.h"

namespace tarvex {

template <typename SampleType, InstructionSet instructionSet>
class PolyphaseIIROversamplerWrapper;

// Runs inner processors at 2^s times its own rate: a cascade of 2x half-band
// up-samplers, the inner processor of each channel, and the mirror cascade of
// down-samplers. The first prototype is the outermost stage, at the lowest rate.
//
// Two channels: the first inner processor handles the first channel, the
// second the second. A channel without an inner processor passes through the
// resamplers unchanged.
template <>
class PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2> : public SpecializedAudioProcessor<double>
{
public:
    using Upsampler = PolyphaseIIR2XUpsampler<double, InstructionSet::SSE2>;
    using Downsampler = PolyphaseIIR2XDownsampler<double, InstructionSet::SSE2>;
    using InnerProcessor = SpecializedAudioProcessor<double>;

    // Beyond this the factor no longer fits the block arithmetic; further prototypes are ignored.
    static constexpr int maxStages = 8;

    // Host's other threads, at set-up; allocates and designs every stage.
    // Buffers follow with the first setBlockSize.
    PolyphaseIIROversamplerWrapper(const Array<PolyphaseIIRPrototype<double>>& prototypes, float sampleRate);
    ~PolyphaseIIROversamplerWrapper() override;

    // Host's other threads, at set-up; may allocate. Takes ownership (null is
    // ignored) and gives the processor the raised rate and block size.
    void addProcessor(InnerProcessor* processor);

    // Host's other threads, between blocks. A new factor (a power of two from 1
    // to getMaxFactor()) gives the inner processors the raised rate and clears
    // the resamplers; any other value is refused and returns false.
    bool setFactor(int newFactor);

    // Between blocks. Non-owning (null: none): with a renderer, the stereo path hands both
    // channels' inner blocks to it at once instead of to each inner processor.
    void setLanePairRenderer(LanePairRenderer* renderer) { pairRenderer = renderer; }

    using PairKernel = PolyphaseIIR2XResampler<double, InstructionSet::SSE2>::PairKernel;
    // Between blocks: the kernel every stage runs both channels with; one this CPU lacks
    // leaves the current one.
    void setPairKernel(PairKernel kernel);

    // Any thread.
    int getFactor() const { return factor; }
    int getMaxFactor() const { return maxFactor; }
    int getStageCount() const { return stageCount; }
    int getNumProcessors() const { return processors.size(); }
    InnerProcessor* getProcessor(int index) const { return processors[index]; }

protected:
    using AudioProcessor::renderMonoToMono;
    using AudioProcessor::renderStereoToStereo;

    // Host's other threads, between blocks.
    void onSampleRateChanged(float rate) override;
    // Host's other threads, between blocks; allocates when the block grows.
    void onBlockSizeChanged(int frames) override;
    // Host's other threads, between blocks.
    void onReset() override;

    // Audio thread; allocates nothing. Blocks longer than the announced block
    // size are processed in pieces that fit the buffers.
    void renderMonoToMono(const double* in, double* out, int frames) override;
    void renderStereoToStereo(const double* inL, const double* inR, double* outL, double* outR, int frames) override;

private:
    // One 2x stage and, recursively, the stages inside it.
    void processStage(int channel, const double* in, double* out, int frames, int f, int stage);
    void runInner(int channel, const double* in, double* out, int frames);
    // Both channels through one 2x stage and the stages inside it, the inner blocks rendered in lanes.
    void processStagePair(const double* inL, const double* inR, double* outL, double* outR, int frames, int f, int stage);
    void clearResamplers();
    bool growBuffers(int frames);
    void freeBuffers();

    double* upBuffer(int stage, int channel) const { return upBuffers[stage * numChannels + channel]; }
    double* innerOutBuffer(int stage, int channel) const { return innerOutBuffers[stage * numChannels + channel]; }

    static constexpr int numChannels = 2;

    int stageCount;
    int maxFactor;
    int factor;
    int capacity = 0;
    OwnedPointersArray<Upsampler> upsamplers;
    OwnedPointersArray<Downsampler> downsamplers;
    // Indexed stage · 2 + channel; stage s holds capacity · 2^(s+1) samples.
    HeapBlock<double*> upBuffers;
    HeapBlock<double*> innerOutBuffers;
    OwnedPointersArray<InnerProcessor> processors;
    LanePairRenderer* pairRenderer = nullptr;
};

} // namespace tarvex
