/*
 * Keeps the rig's settings between runs. remember() orders the recent files, and toJSON() writes
 * the gate, threshold, cabinet and recent paths as members of one object. fromJSON() reads them
 * back one member at a time, and each is checked for type and range before it replaces the current
 * value. The recent files read back pass through remember() again, so a hand-edited list still
 * ends up newest first, without doubles and cut to maxRecentFiles.
 */
#include "standalone/RigSettings.h"

#include "core/Array.h"
#include "core/NamedVariant.h"
#include "core/Variant.h"

#include <algorithm>
#include <cmath>

namespace tarvex {

void RigSettings::remember(const std::string& path)
{
    // Removing every copy first keeps a path once: remembering b in [a, b, c] gives [b, a, c], not
    // [b, a, b, c].
    recentFiles.erase(std::remove(recentFiles.begin(), recentFiles.end(), path), recentFiles.end());
    recentFiles.insert(recentFiles.begin(), path);
    if (recentFiles.size() > static_cast<size_t>(maxRecentFiles))
        recentFiles.resize(static_cast<size_t>(maxRecentFiles));
}

void RigSettings::toJSON(Variant& out) const
{
    out.setMember("Gate", gateOn);
    out.setMember("Threshold dB", static_cast<double>(thresholdDb));
    out.setMember("Cabinet", cabinet.toText().c_str());
    Variant recent(Variant::TypeArray);
    for (const std::string& path : recentFiles)
        recent.getArray().add(Variant(path.c_str()));
    out.setMember("Recent IRs", recent);
}

void RigSettings::fromJSON(const Variant& in)
{
    if (!in.isObject())
        return;
    const Variant& gate = in["Gate"];
    if (gate.isBool())
        gateOn = gate.getBool();
    const Variant& threshold = in["Threshold dB"];
    if (threshold.isNumber())
    {
        // A whole number such as -50 comes through getInt(), a fraction through getDouble().
        const double dB = threshold.isInt() ? threshold.getInt() : threshold.getDouble();
        if (std::isfinite(dB))
            thresholdDb = static_cast<float>(
                std::clamp(dB, static_cast<double>(NoiseGate::minThresholdDb), static_cast<double>(NoiseGate::maxThresholdDb)));
    }
    const Variant& choice = in["Cabinet"];
    if (choice.isString() && choice.getString().hasText())
        cabinet = CabinetChoice::parse(choice.getString().toRawUTF8());
    const Variant& recent = in["Recent IRs"];
    if (recent.isArray())
    {
        // Oldest first through remember(), which drops doubles and keeps the newest few.
        RigSettings read;
        // Walking from the last entry to the first makes the file's first entry the last
        // remembered, so it ends up first again: [a, b, a] is remembered as a, b, a and keeps [a,
        // b].
        for (int32_t i = recent.getArray().size() - 1; i >= 0; --i)
            if (recent[i].isString() && recent[i].getString().hasText())
                read.remember(recent[i].getString().toRawUTF8());
        recentFiles = std::move(read.recentFiles);
    }
}

bool RigSettings::operator==(const RigSettings& other) const
{
    return gateOn == other.gateOn && thresholdDb == other.thresholdDb && cabinet == other.cabinet
        && recentFiles == other.recentFiles;
}

} // namespace tarvex
