#include "framework/BaseSpecializedAudioApplicationCore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tarvex {

namespace {

constexpr size_t bufferAlignment = 16;
// Largest power of two an int holds; product cores process longer blocks in chunks.
constexpr uint32_t largestCapacity = 1u << 30;

uint32_t nextPowerOfTwo(int frames)
{
    uint32_t v = static_cast<uint32_t>(frames) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1u;
}

double** allocatePointerArray(int count)
{
    return count > 0 ? static_cast<double**>(std::calloc(static_cast<size_t>(count), sizeof(double*))) : nullptr;
}

double* allocateBuffer(uint32_t frames)
{
    const size_t bytes = static_cast<size_t>(frames) * sizeof(double);
    void* p = nullptr;
    if (posix_memalign(&p, bufferAlignment, bytes) != 0)
        return nullptr;
    std::memset(p, 0, bytes);
    return static_cast<double*>(p);
}

void freeBuffers(double** buffers, int count)
{
    if (buffers == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        std::free(buffers[i]);
        buffers[i] = nullptr;
    }
}

} // namespace

BaseSpecializedAudioApplicationCore<double>::BaseSpecializedAudioApplicationCore(
    const AudioApplicationDescriptor& descriptor, float sampleRate)
    : AudioApplicationCore(descriptor, sampleRate),
      inputBuffers(allocatePointerArray(getNumInputs())),
      outputBuffers(allocatePointerArray(getNumOutputs()))
{
}

BaseSpecializedAudioApplicationCore<double>::~BaseSpecializedAudioApplicationCore()
{
    freeBuffers(inputBuffers, getNumInputs());
    freeBuffers(outputBuffers, getNumOutputs());
    std::free(inputBuffers);
    std::free(outputBuffers);
}

void BaseSpecializedAudioApplicationCore<double>::setBlockSize(int frames)
{
    if (frames <= 0)
        return;
    ensureBufferCapacity(frames);
    AudioApplicationCore::setBlockSize(frames);
}

void BaseSpecializedAudioApplicationCore<double>::ensureBufferCapacity(int frames)
{
    uint32_t capacity = nextPowerOfTwo(frames);
    if (capacity > largestCapacity || capacity == 0)
        capacity = largestCapacity;
    if (static_cast<uint32_t>(bufferCapacity) >= capacity)
        return;

    const int numIns = inputBuffers != nullptr ? getNumInputs() : 0;
    const int numOuts = outputBuffers != nullptr ? getNumOutputs() : 0;

    // Everything is allocated first, so a failure leaves the old set whole.
    double** fresh = allocatePointerArray(numIns + numOuts);
    if (fresh == nullptr && numIns + numOuts > 0)
        return;
    for (int i = 0; i < numIns + numOuts; ++i)
    {
        fresh[i] = allocateBuffer(capacity);
        if (fresh[i] == nullptr)
        {
            freeBuffers(fresh, i);
            std::free(fresh);
            return;
        }
    }

    freeBuffers(inputBuffers, numIns);
    freeBuffers(outputBuffers, numOuts);
    for (int i = 0; i < numIns; ++i)
        inputBuffers[i] = fresh[i];
    for (int i = 0; i < numOuts; ++i)
        outputBuffers[i] = fresh[numIns + i];
    std::free(fresh);
    bufferCapacity = static_cast<int32_t>(capacity);
}

} // namespace tarvex
