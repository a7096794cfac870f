#pragma once

#include "core/File.h"
#include "core/Uncopyable.h"

namespace tarvex {

// The plug-in's own bundle: the folder that holds its module, where its
// resources live.
class PluginBundle : private Uncopyable
{
public:
    explicit PluginBundle(const File& folder) : folder(folder) {}

    const File& getFolder() const { return folder; }

    // The bundle around `moduleFile`; null, after printing
    // "Could not determine bundle location." on standard output, when the
    // module's path is unknown. The caller deletes the bundle.
    static PluginBundle* forModule(const File& moduleFile);

private:
    File folder;
};

} // namespace tarvex
