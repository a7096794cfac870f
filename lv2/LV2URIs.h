#pragma once

#include <string>

namespace tarvex {

class AudioApplicationDescriptor;

// The plug-in's URI: "urn:<vendor>:<name>", lower case, letters and digits
// only. Hosts store it in every project and preset, so it never changes.
std::string lv2PluginURI(const AudioApplicationDescriptor& descriptor);
// The UI's URI: the plug-in's with "#ui".
std::string lv2UIURI(const AudioApplicationDescriptor& descriptor);

} // namespace tarvex
