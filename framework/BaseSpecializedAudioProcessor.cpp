/*
 * Grows the processor's double-precision conversion buffers to a new block size before handing the
 * size to the base processor.
 */
#include "framework/BaseSpecializedAudioProcessor.h"

namespace tarvex {

BaseSpecializedAudioProcessor<double>::BaseSpecializedAudioProcessor(float sampleRate, int numInputs, int numOutputs)
    : AudioProcessor(sampleRate, numInputs, numOutputs), buffers(numInputs, numOutputs)
{
}

BaseSpecializedAudioProcessor<double>::~BaseSpecializedAudioProcessor() = default;

void BaseSpecializedAudioProcessor<double>::setBlockSize(int frames)
{
    // A rejected size leaves both the buffers and the stored block size unchanged.
    if (frames <= 0)
        return;
    buffers.ensureCapacity(frames);
    AudioProcessor::setBlockSize(frames);
}

} // namespace tarvex
