// The module's entry: VSTPluginMain and its old alias main, the only exported symbols.
// Kept out of the tarvex_vst library so that no program linking it gains a second main.

#include "vst/PluginExport.h"
#include "vst/VST24PlugInWrapper.h"

TARVEX_VST_PLUGIN_ENTRY(tarvex::VST24PlugInWrapper::createEffect)
