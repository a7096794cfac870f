/*
 * Turns the cabinet text from the menu or command line into a CabinetChoice and back, and loads a
 * choice into the convolver: Off unloads it, a built-in is rendered at the convolver's rate, and a
 * file is read and handed to load().
 */
#include "rig/CabinetChoice.h"

#include "rig/BuiltInCabinets.h"
#include "rig/CabinetConvolver.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace tarvex {

namespace {

// A choice is kept in the state and read back from other folders.
std::string absolutePath(const std::string& path)
{
    // Empty and already absolute paths pass through, as does the relative path itself when getcwd
    // fails.
    if (path.empty() || path[0] == '/')
        return path;
    char folder[PATH_MAX];
    if (getcwd(folder, sizeof folder) == nullptr)
        return path;
    return std::string(folder) + "/" + path;
}

} // namespace

CabinetChoice CabinetChoice::parse(const std::string& text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "off")
        return off();
    // The lookup ignores case and the stored name is the table's, so "4x12 closed" becomes "4x12
    // Closed" and both spellings give equal choices.
    if (const CabinetModel* model = findBuiltInCabinet(text))
        return builtIn(model->name);
    return file(absolutePath(text));
}

CabinetChoice CabinetChoice::fallback()
{
    return builtIn(builtInCabinets().front().name);
}

std::string CabinetChoice::toText() const
{
    // Off gives "Off", which parse() maps back to off.
    return kind == Kind::off ? std::string(offName) : name;
}

RigOutcome loadCabinet(CabinetConvolver& cabinet, const CabinetChoice& choice)
{
    switch (choice.kind)
    {
    case CabinetChoice::Kind::off:
        cabinet.unload();
        return RigOutcome::success();
    case CabinetChoice::Kind::builtIn:
    {
        const CabinetModel* model = findBuiltInCabinet(choice.name);
        if (model == nullptr)
            return RigOutcome::failure("there is no built-in cabinet called \"" + choice.name + "\"");
        // Made at the cabinet's own rate: nothing to convert.
        return cabinet.load(renderCabinet(*model, cabinet.getSampleRate()));
    }
    case CabinetChoice::Kind::file:
    {
        ImpulseResponse response;
        RigOutcome outcome = readImpulseResponse(choice.name, response);
        if (!outcome.ok)
            return outcome;
        return cabinet.load(std::move(response));
    }
    }
    // Reached only for a Kind value outside the three cases.
    return RigOutcome::failure("unknown cabinet choice");
}

} // namespace tarvex
