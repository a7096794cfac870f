/*
 * Builds the plug-in and UI URIs from the descriptor's vendor and name, each reduced to lower-case
 * letters and digits.
 */
#include "lv2/LV2URIs.h"

#include "framework/AudioApplicationDescriptor.h"

#include <cctype>

namespace tarvex {

namespace {

// Every other character is dropped rather than replaced, so "My Synth-2" gives "mysynth2".
std::string token(const String& text)
{
    std::string out;
    for (const char* c = text.toRawUTF8(); *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return out;
}

} // namespace

std::string lv2PluginURI(const AudioApplicationDescriptor& descriptor)
{
    return "urn:" + token(descriptor.getVendor()) + ":" + token(descriptor.getName());
}

std::string lv2UIURI(const AudioApplicationDescriptor& descriptor)
{
    return lv2PluginURI(descriptor) + "#ui";
}

} // namespace tarvex
