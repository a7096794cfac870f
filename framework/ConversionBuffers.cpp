/*
 * Owns one aligned, zero-filled double buffer per channel, plus two pointer arrays that the
 * processors and cores hand out. Growth rounds the request up to a power of two, clamps it to the
 * largest capacity, and replaces every buffer at once. The new set is built completely before the
 * old one is freed, so the pointer arrays always hold buffers of one capacity.
 */
#include "framework/ConversionBuffers.h"

#include <cstdlib>
#include <cstring>

namespace tarvex {

namespace {

constexpr size_t bufferAlignment = 16;
// Largest power of two an int holds; longer blocks are processed in chunks.
constexpr uint32_t largestCapacity = 1u << 30;

uint32_t nextPowerOfTwo(int frames)
{
    // Example: frames 5 gives v = 4, the shifts fill the lower bits to 7, and the result is 8;
    // frames 1 gives 0 + 1 = 1.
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
    // A nonzero result means no memory was allocated, so nothing needs freeing on this path.
    if (posix_memalign(&p, bufferAlignment, bytes) != 0)
        return nullptr;
    std::memset(p, 0, bytes);
    return static_cast<double*>(p);
}

void freeBuffers(double** buffers, int count)
{
    // Frees the buffers but not the pointer array itself, and nulls each entry so a later free of
    // the same entries does nothing.
    if (buffers == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        std::free(buffers[i]);
        buffers[i] = nullptr;
    }
}

} // namespace

ConversionBuffers::ConversionBuffers(int numInputs, int numOutputs)
    : numInputs(numInputs),
      numOutputs(numOutputs),
      inputs(allocatePointerArray(numInputs)),
      outputs(allocatePointerArray(numOutputs))
{
}

ConversionBuffers::~ConversionBuffers()
{
    freeBuffers(inputs, numInputs);
    freeBuffers(outputs, numOutputs);
    // The pointer arrays are freed only after their buffers; std::free ignores a null array.
    std::free(inputs);
    std::free(outputs);
}

void ConversionBuffers::ensureCapacity(int frames)
{
    if (frames <= 0)
        return;
    uint32_t wanted = nextPowerOfTwo(frames);
    if (wanted > largestCapacity || wanted == 0)
        wanted = largestCapacity;
    if (static_cast<uint32_t>(capacity) >= wanted)
        return;

    // A pointer array that could not be allocated counts as zero channels, so no buffer is made
    // for it.
    const int numIns = inputs != nullptr ? numInputs : 0;
    const int numOuts = outputs != nullptr ? numOutputs : 0;

    // Everything is allocated first, so a failure leaves the old set whole.
    double** fresh = allocatePointerArray(numIns + numOuts);
    if (fresh == nullptr && numIns + numOuts > 0)
        return;
    for (int i = 0; i < numIns + numOuts; ++i)
    {
        fresh[i] = allocateBuffer(wanted);
        if (fresh[i] == nullptr)
        {
            freeBuffers(fresh, i);
            std::free(fresh);
            return;
        }
    }

    // Old contents are not copied: after growth every buffer reads as zeros.
    freeBuffers(inputs, numIns);
    freeBuffers(outputs, numOuts);
    for (int i = 0; i < numIns; ++i)
        inputs[i] = fresh[i];
    for (int i = 0; i < numOuts; ++i)
        outputs[i] = fresh[numIns + i];
    std::free(fresh);
    // With no channels at all, only the capacity changes.
    capacity = static_cast<int32_t>(wanted);
}

} // namespace tarvex
