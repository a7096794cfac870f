/*
 * Builds float parameters that carry host-treatment flags on top of GenericParameter, and makes
 * two-label switch parameters from shared Off/On text.
 */
#include "framework/AudioApplicationParameter.h"

namespace tarvex {

namespace {

// Shared as character constants rather than as String objects: a String's
// reference count is not atomic, and instances may be built on different threads.
const char* const switchOffText = "Off";
const char* const switchOnText = "On";

} // namespace

// Each constructor passes everything except the flags to the matching GenericParameter form and
// stores the flags unchanged for the isHostNotified and isInternal tests.
AudioApplicationParameter::AudioApplicationParameter(const String& name, const ParameterRange& range,
                                                     const String& label, const char* format, int32_t flags,
                                                     float defaultValue)
    : GenericParameter<float>(name, range, label, format, defaultValue), flags(flags)
{
}

AudioApplicationParameter::AudioApplicationParameter(const String& name,
                                                     const Array<ParameterRangeSlice<float>*>& slices,
                                                     int32_t flags, float defaultValue)
    : GenericParameter<float>(name, slices, defaultValue), flags(flags)
{
}

AudioApplicationParameter::AudioApplicationParameter(const String& name, const Array<String>& labels, int32_t flags,
                                                     float defaultValue)
    : GenericParameter<float>(name, labels, defaultValue), flags(flags)
{
}

AudioApplicationParameter* AudioApplicationParameter::createSwitch(const String& name, int32_t flags,
                                                                   float defaultValue)
{
    // Off is added before On, so the labels keep that order when they are handed to
    // GenericParameter.
    Array<String> labels(2);
    labels.add(String(switchOffText));
    labels.add(String(switchOnText));
    // The result is allocated with new and kept nowhere here, so it leaks unless the caller
    // deletes it or passes it to an owner.
    return new AudioApplicationParameter(name, labels, flags, defaultValue);
}

} // namespace tarvex
