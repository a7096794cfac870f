#pragma once

#include "framework/AudioApplicationDescriptor.h"

namespace tarvex {

// The descriptor of the Tarvex plug-in: its host-visible identity, version,
// channel and parameter counts and About text.
class PlugInProperties : public AudioApplicationDescriptor
{
public:
    PlugInProperties();
    ~PlugInProperties() override = default;

    // The one descriptor shared by every instance of the plug-in, built on
    // first use (before the first instance) and never changed afterwards.
    static const PlugInProperties& getInstance();
};

} // namespace tarvex
