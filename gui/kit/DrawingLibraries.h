#pragma once

#include <dlfcn.h>

#include <initializer_list>

namespace tarvex {

// For a plug-in module that draws its editor: the drawing libraries keep
// process-wide state from their own initialisers (pixman's tables,
// fontconfig's caches) and have no way to be unloaded cleanly. When a host
// unloads the module and nothing else uses them they would go too, taking
// that state with them; so they stay loaded for the life of the process, as
// they would in any host that links them itself. Each module defines one
// static instance.
struct KeepDrawingLibrariesLoaded
{
    KeepDrawingLibrariesLoaded()
    {
        for (const char* name : { "libcairo.so.2", "libpixman-1.so.0", "libfontconfig.so.1", "libfreetype.so.6" })
            dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }
};

} // namespace tarvex
