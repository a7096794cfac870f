#pragma once

#include "framework/BaseSpecializedAudioProcessor.h"

namespace tarvex {

template <typename SampleType>
class SpecializedAudioProcessor;

// Double-precision processor that also accepts float blocks: the routed float
// entry points widen into the conversion buffers, call the current double
// entry (so bypass and silence happen in double too) and narrow back.
//
// Blocks longer than the conversion buffers are processed in consecutive
// chunks of at most getBufferCapacity() frames; without buffers (no positive
// block size announced yet, or too few channels for the routing) the outputs
// are cleared. Nothing is allocated on the audio thread.
template <>
class SpecializedAudioProcessor<double> : public BaseSpecializedAudioProcessor<double>
{
public:
    SpecializedAudioProcessor(float sampleRate, int numInputs, int numOutputs);

    using AudioProcessor::processMonoToMono;
    using AudioProcessor::processMonoToStereo;
    using AudioProcessor::processMonoToStereoSecond;
    using AudioProcessor::processStereoToStereo;
    using AudioProcessor::processStereoToStereoSecond;

    // Audio thread.
    void processMonoToMono(const float* in, float* out, int frames) override;
    void processMonoToStereo(const float* in, float* outL, float* outR, int frames) override;
    void processMonoToStereoSecond(const float* in, float* outL, float* outR, int frames) override;
    void processStereoToStereo(const float* inL, const float* inR, float* outL, float* outR, int frames) override;
    void processStereoToStereoSecond(const float* inL, const float* inR, float* outL, float* outR, int frames) override;

private:
    using MonoEntry = ProcessingEntries<double>::Mono;
    using MonoToStereoEntry = ProcessingEntries<double>::MonoToStereo;
    using StereoEntry = ProcessingEntries<double>::Stereo;

    bool hasConversionBuffers(int numIns, int numOuts) const;

    void convertMonoToMono(const float* in, float* out, int frames);
    void convertMonoToStereo(MonoToStereoEntry entry, const float* in, float* outL, float* outR, int frames);
    void convertStereo(StereoEntry entry, const float* inL, const float* inR, float* outL, float* outR, int frames);

    void processMonoToStereoVia(MonoToStereoEntry entry, const float* in, float* outL, float* outR, int frames);
    void processStereoVia(StereoEntry entry, const float* inL, const float* inR, float* outL, float* outR, int frames);
};

} // namespace tarvex
