#pragma once

#include "core/String.h"
#include "framework/ProgrammableComponent.h"
#include "framework/SpecializedAudioProcessor.h"

namespace tarvex {

template <typename SampleType>
class ProgrammableSpecializedAudioProcessor;

// A double-precision processor that is also a programmable component: its
// parameters reach the DSP through onParameterValueChanged.
template <>
class ProgrammableSpecializedAudioProcessor<double> : public SpecializedAudioProcessor<double>,
                                                      public ProgrammableComponent
{
public:
    // The processor part is built first, then the component part.
    ProgrammableSpecializedAudioProcessor(const String& model, int numParameters, int numInputs, int numOutputs,
                                          float sampleRate);
    ~ProgrammableSpecializedAudioProcessor() override;
};

} // namespace tarvex
