/*
 * Builds a PluginBundle for the folder that contains a module file, and refuses when the module's
 * full path is empty.
 */
#include "core/PluginBundle.h"

#include <cstdio>

namespace tarvex {

PluginBundle* PluginBundle::forModule(const File& moduleFile)
{
    if (moduleFile.getFullPathName().isEmpty())
    {
        std::fputs("Could not determine bundle location.\n", stdout);
        return nullptr;
    }
    return new PluginBundle(moduleFile.getParentDirectory());
}

} // namespace tarvex
