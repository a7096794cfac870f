#pragma once

#include "framework/ConversionBuffers.h"

#include "framework/AudioApplicationCore.h"

namespace tarvex {

template <typename SampleType>
class BaseSpecializedAudioApplicationCore;

// An application core whose chain runs in double precision, with one
// conversion buffer per channel for blocks that arrive as float or must be
// worked on in place. The float entry points stay as they are: product cores
// convert in their own entries.
template <>
class BaseSpecializedAudioApplicationCore<double> : public AudioApplicationCore
{
public:
    BaseSpecializedAudioApplicationCore(const AudioApplicationDescriptor& descriptor, float sampleRate);
    ~BaseSpecializedAudioApplicationCore() override;

    // Any non-audio thread; waits for a running block to end; may allocate. Values of 0 or less
    // are ignored. The buffers grow to the next power of two (16-byte
    // aligned, zero-filled, never shrinking) before the hook runs, so the
    // hook already sees them.
    void setBlockSize(int frames) override;

    // Any thread. Frames each conversion buffer holds; 0 until a block size arrives.
    int getBufferCapacity() const { return buffers.getCapacity(); }

protected:
    // Audio thread. Null when the core has no channel of that direction.
    double* const* getInputBuffers() const { return buffers.getInputs(); }
    double* const* getOutputBuffers() const { return buffers.getOutputs(); }

private:
    ConversionBuffers buffers;
};

} // namespace tarvex
