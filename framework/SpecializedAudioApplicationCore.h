#pragma once

#include "framework/BaseSpecializedAudioApplicationCore.h"

namespace tarvex {

template <typename SampleType>
class SpecializedAudioApplicationCore;

// The base class of product cores that process in double precision.
template <>
class SpecializedAudioApplicationCore<double> : public BaseSpecializedAudioApplicationCore<double>
{
public:
    SpecializedAudioApplicationCore(const AudioApplicationDescriptor& descriptor, float sampleRate);
    ~SpecializedAudioApplicationCore() override;
};

} // namespace tarvex
