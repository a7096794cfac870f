// The module's entry: VSTPluginMain and its old alias main, the only exported symbols.
// Kept out of the tarvex_vst library so that no program linking it gains a second main.

#include "vst/PluginExport.h"
#include "vst/VST24PlugInWrapper.h"

#include <dlfcn.h>

namespace {

// The drawing libraries the editor brings in keep process-wide state from their own
// initialisers (pixman's tables, fontconfig's caches) and have no way to be unloaded
// cleanly. When a host unloads us and nothing else uses them they would go too, taking
// that state with them; so they stay loaded for the life of the process, as they would
// in any host that links them itself.
struct KeepDrawingLibrariesLoaded
{
    KeepDrawingLibrariesLoaded()
    {
        for (const char* name : { "libcairo.so.2", "libpixman-1.so.0", "libfontconfig.so.1", "libfreetype.so.6" })
            dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
} keepDrawingLibrariesLoaded;

} // namespace

TARVEX_VST_PLUGIN_ENTRY(tarvex::VST24PlugInWrapper::createEffect)
