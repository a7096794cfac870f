/*
 * Grows the double-precision conversion buffers of an application core to a new block size, then
 * passes the size on to the base core, all while no block runs.
 */
#include "framework/BaseSpecializedAudioApplicationCore.h"

namespace tarvex {

BaseSpecializedAudioApplicationCore<double>::BaseSpecializedAudioApplicationCore(
    const AudioApplicationDescriptor& descriptor, float sampleRate)
    : AudioApplicationCore(descriptor, sampleRate), buffers(getNumInputs(), getNumOutputs())
{
}

BaseSpecializedAudioApplicationCore<double>::~BaseSpecializedAudioApplicationCore() = default;

void BaseSpecializedAudioApplicationCore<double>::setBlockSize(int frames)
{
    if (frames <= 0)
        return;
    // The buffers may move: not while a block converts through them.
    const auto gate = holdProcessingGate();
    buffers.ensureCapacity(frames);
    // The gate is still held here, so the base hook also runs with no block in flight.
    AudioApplicationCore::setBlockSize(frames);
}

} // namespace tarvex
