#pragma once

#include "core/Result.h"

#include <string>

namespace tarvex {

class AudioApplicationCore;

// The application's state between runs: the whole bank with its current
// program, as the same JSON text a host keeps in its project, in one file.
//
// The file is never lost: a save goes to a temporary file beside it, which
// replaces it only once every byte is on the disk, and a file that cannot be
// read or used is renamed aside, never deleted. When it cannot even be
// renamed, this run does not save over it.
//
// Threads: the main thread; file I/O and allocation.
class StateStore
{
public:
    // $XDG_CONFIG_HOME/tarvex/state.json, or ~/.config/tarvex/state.json when
    // XDG_CONFIG_HOME is unset, empty or relative.
    static std::string defaultPath();

    explicit StateStore(std::string path);

    const std::string& getPath() const { return path; }

    // Restores the core from the file. A missing file is no failure and
    // leaves the core as it is. Any other failure leaves the core as it was
    // and gives a one-line message for the user that says where the file
    // went.
    Result load(AudioApplicationCore& core);

    // False once a file that could not be used could not be set aside either.
    bool canSave() const { return savingAllowed; }

    // Writes the core's whole bank atomically. Creates the folders it needs.
    // On failure the previous file is left as it was.
    Result save(AudioApplicationCore& core) const;

private:
    // Renames the file to "<path>.corrupt-<local time>" (with a counter when
    // taken) and returns the one-line message for the user.
    Result setAside(const std::string& reason);

    std::string path;
    bool savingAllowed = true;
};

} // namespace tarvex
