/*
 * Joins the double-precision processor and the programmable component: the constructor passes the
 * sample rate and channel counts to the processor base and the model and parameter count to the
 * component.
 */
#include "framework/ProgrammableSpecializedAudioProcessor.h"

namespace tarvex {

ProgrammableSpecializedAudioProcessor<double>::ProgrammableSpecializedAudioProcessor(const String& model,
                                                                                     int numParameters,
                                                                                     int numInputs, int numOutputs,
                                                                                     float sampleRate)
    : SpecializedAudioProcessor<double>(sampleRate, numInputs, numOutputs), ProgrammableComponent(model, numParameters)
{
}

ProgrammableSpecializedAudioProcessor<double>::~ProgrammableSpecializedAudioProcessor() = default;

} // namespace tarvex
