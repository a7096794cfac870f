#pragma once

#include "tools/render/PluginHost.h"

#include <string>
#include <vector>

namespace tarvex {

// What a parameter shows over its normalised range, learned from the plug-in's own
// display text at evenly spaced values, so that no knowledge of the plug-in is needed.
struct ParameterScan {
    int index = 0;
    std::string name;
    std::string label; // unit, as effGetParamLabel gives it
    std::string current; // display text at the value found
    bool numeric = false; // every sampled text reads as a number
    double low = 0.0, high = 0.0; // displayed range when numeric
    std::vector<std::string> choices; // distinct texts in order when not numeric
};

// Finds parameters by name and sets them from values as a user writes them.
class ParameterSetter {
public:
    explicit ParameterSetter(PluginHost& host) : host(host) {}

    // Index of the parameter with this name (any case); throws when there is none. A
    // name the plug-in cut to 8 characters matches the user's longer name by its start.
    int find(const std::string& name);
    // Sets "7.5" on a numeric parameter's own scale, or one of its choices ("On", "8x").
    // Throws when the value is neither or lies outside the range.
    void set(int index, const std::string& value);
    // Samples the display over the range; the parameter's value is restored afterwards.
    ParameterScan scan(int index);

private:
    float solveNumeric(int index, double target);
    bool displayedNumber(int index, float value, double& number);

    PluginHost& host;
};

// "-24 to 12 dB": the displayed range and unit of a numeric parameter.
std::string rangeText(const ParameterScan& scan);
// Lower-case copy for matching without regard to case (ASCII).
std::string lowerCase(std::string text);
// The whole text as a number, surrounding spaces allowed.
bool parseNumber(const std::string& text, double& number);

} // namespace tarvex
