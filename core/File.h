#pragma once

#include "core/Result.h"
#include "core/String.h"

#include <cstdint>

namespace tarvex {

class PluginBundle;

// A file or folder named by its absolute path. Paths use "/" and never end
// with "/" except the root itself; an empty path names no file.
class File
{
public:
    enum SpecialLocationType
    {
        userHomeDirectory = 0,
        userDocumentsDirectory = 1,
        userDesktopDirectory = 2,
        userMusicDirectory = 3,
        userMoviesDirectory = 4,
        userPicturesDirectory = 5,
        userLibraryDirectory = 6,
        commonLibraryDirectory = 7,
        globalApplicationsDirectory = 8,
        userApplicationCacheDirectory = 9, // created on request
        currentModuleFile = 10,
        currentBundle = 11,
        currentWorkingDirectory = 12,
        currentApplicationFile = 13, // the module as well: a plug-in is its own application
        hostApplicationFile = 14
    };

    File() = default;
    // Resolves "~", "~user" and paths relative to the current working folder.
    explicit File(const String& path);
    explicit File(const char* path);
    explicit File(SpecialLocationType type);

    const String& getFullPathName() const { return fullPath; }

    // Compared as on a case-insensitive file system.
    bool operator==(const File& other) const;
    bool operator!=(const File& other) const { return !(*this == other); }

    bool exists() const;
    bool existsAsFile() const;
    bool isDirectory() const;
    int64_t getSize() const;

    File getParentDirectory() const;
    String getFileName() const;
    String getFileNameWithoutExtension() const;
    // Leading "./" pieces are dropped and each leading "../" climbs one folder;
    // a text starting with "/" or "~" is resolved on its own.
    File getChildFile(const String& relativePath) const;

    // Success with "File already exists" when there is nothing to do.
    Result create() const;
    // Creates the missing parents first; success with "Directory already exists"
    // when there is nothing to do.
    Result createDirectory() const;

    // Any type above 14 gives the empty file.
    static File getSpecialLocation(int type);

    // The bundle that holds a module at `moduleFile`: two levels above a parent
    // ending with "Contents/MacOS", otherwise the module file itself.
    static File getBundleOfModule(const File& moduleFile);

    // The plug-in's own bundle, or null (with a message on standard output)
    // when the module cannot be located. The caller deletes it.
    static PluginBundle* getPluginBundle();

private:
    String fullPath;
};

} // namespace tarvex
