#pragma once

#include "core/Uncopyable.h"

#include <cstdint>

namespace tarvex {

// One double-precision buffer per input and output channel, for blocks that
// arrive in another sample type or must be worked on in place. Capacities are
// powers of two; buffers are zero-filled, 16-byte aligned and never shrink.
class ConversionBuffers : private Uncopyable
{
public:
    ConversionBuffers(int numInputs, int numOutputs);
    ~ConversionBuffers();

    // Host's other threads, between blocks; allocates. Grows every buffer to
    // the next power of two of `frames`; on allocation failure the old buffers stay.
    void ensureCapacity(int frames);

    // Any thread. Frames each buffer holds; 0 until the first ensureCapacity.
    int getCapacity() const { return capacity; }

    // Null when there is no channel of that direction.
    double* const* getInputs() const { return inputs; }
    double* const* getOutputs() const { return outputs; }

private:
    int numInputs;
    int numOutputs;
    double** inputs = nullptr;
    double** outputs = nullptr;
    int32_t capacity = 0;
};

} // namespace tarvex
