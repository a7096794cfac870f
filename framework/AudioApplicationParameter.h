#pragma once

#include "framework/GenericParameter.h"

#include <cstdint>

namespace tarvex {

// A parameter as an application core installs it, with flags that say how the
// host is to treat it.
class AudioApplicationParameter : public GenericParameter<float>
{
public:
    // The host hears of neither gestures nor new values of the parameter.
    static constexpr int32_t flagHostNotNotified = 2;
    // Together with flagHostNotNotified: not exported to the host at all.
    static constexpr int32_t flagInternal = 4;

    AudioApplicationParameter(const String& name, const ParameterRange& range, const String& label,
                              const char* format, int32_t flags, float defaultValue);
    AudioApplicationParameter(const String& name, const Array<ParameterRangeSlice<float>*>& slices, int32_t flags,
                              float defaultValue);
    AudioApplicationParameter(const String& name, const Array<String>& labels, int32_t flags, float defaultValue);
    ~AudioApplicationParameter() override = default;

    // A labelled parameter with the two labels "Off" and "On"; values below
    // 0.5 are off. The caller owns the result.
    static AudioApplicationParameter* createSwitch(const String& name, int32_t flags, float defaultValue);

    int32_t getFlags() const { return flags; }
    bool isHostNotified() const { return (flags & flagHostNotNotified) == 0; }
    bool isInternal() const
    {
        return (flags & (flagHostNotNotified | flagInternal)) == (flagHostNotNotified | flagInternal);
    }

private:
    int32_t flags;
};

} // namespace tarvex
