#pragma once

#include "core/Array.h"
#include "dsp/resampling/PolyphaseIIRPrototype.h"

namespace tarvex {

// The preamp's three 2x stages, outermost first: the steepest filter runs at
// the lowest rate, the cheapest at the highest. Stopbands of about 140, 87 and
// 54 dB: the inner stages work on a signal the outer ones band-limit, so wider
// transition bands and fewer sections suffice there.
namespace OversamplingPrototypes {

constexpr PolyphaseIIRPrototype<double> firstStage { 0.01, 0.0, 8 };
constexpr PolyphaseIIRPrototype<double> secondStage { 0.025, 0.0, 4 };
constexpr PolyphaseIIRPrototype<double> thirdStage { 0.05, 0.0, 2 };

// Any thread. The three stages in order, built once and shared by every instance.
const Array<PolyphaseIIRPrototype<double>>& getPreampPrototypes();

} // namespace OversamplingPrototypes

} // namespace tarvex
