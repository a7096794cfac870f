// The module's entry: VSTPluginMain and its old alias main, the only exported symbols.
// Kept out of the tarvex_vst library so that no program linking it gains a second main.

#include "gui/kit/DrawingLibraries.h"
#include "vst/PluginExport.h"
#include "vst/VST24PlugInWrapper.h"

namespace {

tarvex::KeepDrawingLibrariesLoaded keepDrawingLibrariesLoaded;

} // namespace

TARVEX_VST_PLUGIN_ENTRY(tarvex::VST24PlugInWrapper::createEffect)
