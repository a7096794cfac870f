/*
 * Forwards the descriptor and sample rate to the double-precision base core; the destructor is
 * defaulted.
 */
#include "framework/SpecializedAudioApplicationCore.h"

namespace tarvex {

SpecializedAudioApplicationCore<double>::SpecializedAudioApplicationCore(const AudioApplicationDescriptor& descriptor,
                                                                         float sampleRate)
    : BaseSpecializedAudioApplicationCore<double>(descriptor, sampleRate)
{
}

SpecializedAudioApplicationCore<double>::~SpecializedAudioApplicationCore() = default;

} // namespace tarvex
