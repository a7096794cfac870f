#pragma once

#include "rig/ImpulseResponse.h"

#include <string>

namespace tarvex {

class CabinetConvolver;

// What the cabinet menu and --cab name: "Off", a built-in cabinet, or an
// impulse response file.
struct CabinetChoice
{
    enum class Kind
    {
        off,
        builtIn,
        file
    };

    static constexpr const char* offName = "Off";

    Kind kind = Kind::off;
    // The built-in's name as the menu shows it, or the file's path.
    std::string name;

    // "off" or a built-in's name (any case), else a path, made absolute.
    static CabinetChoice parse(const std::string& text);
    static CabinetChoice off() { return {}; }
    static CabinetChoice builtIn(const std::string& name) { return { Kind::builtIn, name }; }
    static CabinetChoice file(const std::string& path) { return { Kind::file, path }; }
    // The default cabinet, which a missing file falls back to.
    static CabinetChoice fallback();

    // The text parse() reads back.
    std::string toText() const;
    bool operator==(const CabinetChoice& other) const { return kind == other.kind && name == other.name; }
    bool operator!=(const CabinetChoice& other) const { return !(*this == other); }
};

// Makes or reads the choice's response and loads it into `cabinet`; on
// failure the cabinet keeps what it had. Not real-time.
RigOutcome loadCabinet(CabinetConvolver& cabinet, const CabinetChoice& choice);

} // namespace tarvex
