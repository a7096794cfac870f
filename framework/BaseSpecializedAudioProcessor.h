#pragma once

#include "framework/ConversionBuffers.h"

#include "core/Uncopyable.h"
#include "framework/AudioProcessor.h"

namespace tarvex {

template <typename SampleType>
class BaseSpecializedAudioProcessor;

// A processor whose chain runs in double precision, with one conversion
// buffer per channel for blocks that arrive in another sample type.
template <>
class BaseSpecializedAudioProcessor<double> : public AudioProcessor, private Uncopyable
{
public:
    BaseSpecializedAudioProcessor(float sampleRate, int numInputs, int numOutputs);
    ~BaseSpecializedAudioProcessor() override;

    // Host's other threads, between blocks; may allocate. Values of 0 or less
    // are ignored. The conversion buffers grow before the hook runs, so the
    // hook already sees them.
    void setBlockSize(int frames) override;

    // Any thread. Frames each conversion buffer holds; 0 until a block size arrives.
    int getBufferCapacity() const { return buffers.getCapacity(); }

protected:
    // Null when the processor has no channel of that direction.
    double* const* getInputBuffers() const { return buffers.getInputs(); }
    double* const* getOutputBuffers() const { return buffers.getOutputs(); }

private:
    ConversionBuffers buffers;
};

} // namespace tarvex
