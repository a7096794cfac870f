#pragma once

#include "core/Result.h"

#include <string>

namespace tarvex {

class AudioApplicationCore;
struct RigSettings;

// The application's state between runs: the whole bank with its current
// program, as the same JSON text a host keeps in its project, in one file,
// and the rig's settings as one more member ("Rig") of its root object,
// which a bank reader passes over. A file of the bank alone (an older
// tarvex's, or a bank saved from the editor) is a state with the rig's
// defaults.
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

    // Restores the core, and `rig` where given, from the file. A missing
    // file is no failure and leaves both as they are. Any other failure
    // leaves them as they were and gives a one-line message for the user
    // that says where the file went. The rig's member is read as far as it
    // can be (RigSettings::fromJSON); it never makes a file unusable.
    Result load(AudioApplicationCore& core, RigSettings* rig = nullptr);

    // False once a file that could not be used could not be set aside either.
    bool canSave() const { return savingAllowed; }

    // Writes the core's whole bank, and `rig` where given, atomically.
    // Creates the folders it needs. On failure the previous file is left as
    // it was.
    Result save(AudioApplicationCore& core, const RigSettings* rig = nullptr) const;

private:
    // Renames the file to "<path>.corrupt-<local time>" (with a counter when
    // taken) and returns the one-line message for the user.
    Result setAside(const std::string& reason);

    std::string path;
    bool savingAllowed = true;
};

} // namespace tarvex
