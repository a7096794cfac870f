#pragma once

#include "rig/CabinetChoice.h"
#include "rig/NoiseGate.h"

#include <string>
#include <vector>

namespace tarvex {

class Variant;

// What the user set of the rig around the preamp, kept between runs in the
// state file: the gate, the cabinet chosen (a file's path even while the file
// is missing, so that it loads again once it is back) and the impulse
// response files loaded last.
//
// Threads: any one thread at a time.
struct RigSettings
{
    static constexpr int maxRecentFiles = 5;

    bool gateOn = false;
    float thresholdDb = NoiseGate::defaultThresholdDb;
    CabinetChoice cabinet;
    // Newest first, no path twice, at most maxRecentFiles.
    std::vector<std::string> recentFiles;

    // Puts `path` first among the recent files.
    void remember(const std::string& path);

    // An object member of the state file.
    void toJSON(Variant& out) const;
    // Reads what it understands of `in` and keeps the rest as it is: a
    // member missing or of another type (a file from an older tarvex, or one
    // edited by hand) changes nothing, a threshold is clamped to the gate's
    // range.
    void fromJSON(const Variant& in);

    bool operator==(const RigSettings& other) const;
    bool operator!=(const RigSettings& other) const { return !(*this == other); }
};

} // namespace tarvex
