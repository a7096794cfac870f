#pragma once

#include "rig/CabinetChoice.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvex {

// A mistake on the command line: a one-line message for the user, or an
// empty one when the usage was asked for.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the user asked for on the command line of `tarvex`.
struct CommandLine
{
    bool gui = true;
    bool connect = true;
    bool stats = false;
    // Empty: the first physical capture port.
    std::string inputPort;
    // Empty: the first two physical playback ports. One port takes the left
    // output only.
    std::vector<std::string> outputPorts;
    // A sound file looped into the preamp in place of the input port.
    std::string playFile;
    // A bank file to start from instead of the saved state.
    std::string bankFile;
    // The cabinet instead of the saved one.
    std::optional<CabinetChoice> cabinet;
    // The gate on (with its threshold) or off instead of the saved setting.
    std::optional<bool> gateOn;
    std::optional<float> gateThresholdDb;

    // Throws UsageError for anything it does not understand, and for
    // --help (with an empty message).
    static CommandLine parse(int argc, const char* const* argv);

    static const char* usage();
};

} // namespace tarvex
