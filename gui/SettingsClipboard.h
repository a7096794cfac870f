#pragma once

namespace tarvex {

class Program;

// The settings that Copy takes and Paste gives: one program shared by every
// editor of every plug-in instance in the process (not the system
// clipboard). Empty until the first Copy; freed when the plug-in's code is
// unloaded. User-interface thread only (hosts run one for all editors).
class SettingsClipboard
{
public:
    // Null until the first Copy.
    static const Program* get();
    // The first Copy takes a copy of `program`; later ones overwrite the
    // values the clipboard has (parameters up to the smaller count, and the
    // metadata entries of `program` the clipboard knows).
    static void copyFrom(const Program& program);
    // Empties the clipboard, as at load time.
    static void clear();
};

} // namespace tarvex
