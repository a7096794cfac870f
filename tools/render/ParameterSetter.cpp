/*
 * Maps names and values as a user writes them onto a plug-in's normalised 0 to 1 parameters, using
 * only the plug-in's own display text. scan steps the value through 201 evenly spaced points and
 * sorts each displayed text into a number on a scale or a named choice, restoring the original
 * value afterwards. set calls scan to decide whether the wanted value is a choice or a number. It
 * then searches for the normalised value that displays that choice or number. Every probe moves
 * the live parameter through the host, so each search ends by setting the value it found.
 */
#include "tools/render/ParameterSetter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tarvex {

namespace {

// 201 samples resolve choices whose slices are at least 0.005 wide.
constexpr int kScanSteps = 200;
// The number of halvings of a 0.005-wide step; float precision usually ends the search sooner, at
// the check in boundary.
constexpr int kBisections = 40;

// Trims spaces and tabs only; a text that is all blanks gives an empty string.
std::string trimmed(const std::string& text)
{
    auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// Step 0 gives 0.0, step 1 gives 0.005 and step 200 gives 1.0.
float sampleValue(int step)
{
    return static_cast<float>(step) / static_cast<float>(kScanSteps);
}

} // namespace

std::string rangeText(const ParameterScan& scan)
{
    char range[128];
    std::snprintf(range, sizeof range, "%g to %g", scan.low, scan.high);
    // %g prints 12 as "12" and 0.5 as "0.5"; a space and the label follow only when there is a
    // label.
    return range + (scan.label.empty() ? std::string() : " " + scan.label);
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool parseNumber(const std::string& text, double& number)
{
    std::string clean = trimmed(text);
    if (clean.empty())
        return false;
    // Plug-ins and users write numbers with a point, whatever the locale.
    if (clean.find(',') != std::string::npos)
        return false;
    char* end = nullptr;
    errno = 0;
    number = std::strtod(clean.c_str(), &end);
    // strtod must consume the whole trimmed text, so "7.5 dB" fails at the space. Overflow
    // (ERANGE) and NaN are refused too, so such texts count as choices.
    return end && *end == '\0' && errno != ERANGE && !std::isnan(number);
}

int ParameterSetter::find(const std::string& name)
{
    // An exact match, ignoring case, wins before any prefix match is considered.
    std::string wanted = lowerCase(trimmed(name));
    for (int i = 0; i < host.numParameters(); ++i)
        if (lowerCase(host.parameterName(i)) == wanted)
            return i;
    // Prefix matching applies only to names the host flags as possibly cut, and only when the
    // user's name is longer. For example, a cut name "Feedbac" matches "Feedback Time". Two cut
    // names that both match throw rather than guess.
    int found = -1;
    for (int i = 0; i < host.numParameters(); ++i) {
        if (!host.nameMayBeCut(i))
            continue;
        std::string start = lowerCase(host.parameterName(i));
        if (wanted.size() > start.size() && wanted.compare(0, start.size(), start) == 0) {
            if (found >= 0)
                throw ToolError("parameter name \"" + name + "\" is ambiguous (the plug-in reports cut names)");
            found = i;
        }
    }
    if (found < 0)
        throw ToolError("unknown parameter \"" + name + "\" (--list shows the parameters)");
    return found;
}

ParameterScan ParameterSetter::scan(int index)
{
    ParameterScan result;
    result.index = index;
    result.name = host.parameterName(index);
    result.label = host.parameterLabel(index);
    float original = host.getParameter(index);
    result.current = host.parameterDisplay(index);

    // Numbers are only collected here; non-numeric texts become choices in order of first
    // appearance.
    std::vector<double> numbers;
    for (int step = 0; step <= kScanSteps; ++step) {
        host.setParameter(index, sampleValue(step));
        std::string text = host.parameterDisplay(index);
        double number = 0.0;
        if (parseNumber(text, number))
            numbers.push_back(number);
        else if (std::find(result.choices.begin(), result.choices.end(), text) == result.choices.end())
            result.choices.push_back(text);
    }
    host.setParameter(index, original);

    std::vector<double> distinct = numbers;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // A handful of numbers are names ("1", "2", "4"), many are a scale.
    if (distinct.size() >= 3) {
        result.numeric = true;
        result.low = distinct.front();
        result.high = distinct.back();
    } else {
        // This second pass records every text, numbers included, so the choice list is complete
        // and in range order.
        result.choices.clear();
        for (int step = 0; step <= kScanSteps; ++step) {
            host.setParameter(index, sampleValue(step));
            std::string text = host.parameterDisplay(index);
            if (std::find(result.choices.begin(), result.choices.end(), text) == result.choices.end())
                result.choices.push_back(text);
        }
        host.setParameter(index, original);
    }
    return result;
}

void ParameterSetter::set(int index, const std::string& value)
{
    ParameterScan info = scan(index);
    std::string wanted = lowerCase(trimmed(value));

    // Choices are tried before numbers, so a value that matches a displayed choice is set as that
    // choice.
    for (const std::string& choice : info.choices) {
        if (lowerCase(trimmed(choice)) != wanted)
            continue;
        // The middle of the first run of samples showing the choice.
        int first = -1, last = -1;
        // The scan stops where the first run of samples showing the choice ends. For a run from
        // step 100 to step 149, the value is 0.5 * (0.5 + 0.745) = 0.6225, inside the slice rather
        // than on its edge.
        for (int step = 0; step <= kScanSteps; ++step) {
            host.setParameter(index, sampleValue(step));
            bool shows = host.parameterDisplay(index) == choice;
            if (shows && first < 0)
                first = step;
            if (shows)
                last = step;
            if (!shows && first >= 0)
                break;
        }
        host.setParameter(index, 0.5f * (sampleValue(first) + sampleValue(last)));
        return;
    }

    std::string number = trimmed(value);
    // A trailing unit is dropped, ignoring case: with the label "dB", "-6 dB" becomes "-6".
    std::string unit = lowerCase(info.label);
    if (!unit.empty() && lowerCase(number).size() > unit.size()
        && lowerCase(number).compare(number.size() - unit.size(), unit.size(), unit) == 0)
        number = trimmed(number.substr(0, number.size() - unit.size()));
    double target = 0.0;
    if (!info.numeric || !parseNumber(number, target)) {
        std::string message = "\"" + info.name + "\" takes ";
        if (info.numeric)
            message += "a number from " + rangeText(info);
        // Builds messages such as "takes a number from 0 to 10 or Off" or, for choices only,
        // "takes A, B or C".
        for (std::size_t i = 0; i < info.choices.size(); ++i)
            message += (i == 0 ? (info.numeric ? " or " : "") : i + 1 == info.choices.size() ? " or " : ", ")
                       + info.choices[i];
        throw ToolError(message + ", not \"" + value + "\"");
    }
    // Only the displayed extremes bound the target. A value between them that no setting displays
    // exactly still goes to solveNumeric, which lands on the nearest crossing.
    if (target < info.low || target > info.high)
        throw ToolError("\"" + info.name + "\" = " + number + " is outside its range " + rangeText(info));
    host.setParameter(index, solveNumeric(index, target));
}

bool ParameterSetter::displayedNumber(int index, float value, double& number)
{
    // Leaves the parameter at value; the caller sets the final value afterwards.
    host.setParameter(index, value);
    return parseNumber(host.parameterDisplay(index), number);
}

// The displayed number is a rounded, monotonic function of the normalised value. The
// values showing the target form an interval [lo, hi] (empty when the target falls
// between two displayed steps, then lo > hi around the crossing); its middle is the
// value whose unrounded number is nearest the target.
float ParameterSetter::solveNumeric(int index, double target)
{
    std::vector<double> numbers(kScanSteps + 1);
    std::vector<bool> valid(kScanSteps + 1);
    // first and last are the first and last readable numbers in scan order; their order decides
    // whether the scale rises or falls.
    double first = NAN, last = NAN;
    for (int step = 0; step <= kScanSteps; ++step) {
        double number = 0.0;
        valid[static_cast<std::size_t>(step)] = displayedNumber(index, sampleValue(step), number);
        numbers[static_cast<std::size_t>(step)] = number;
        if (valid[static_cast<std::size_t>(step)]) {
            if (std::isnan(first))
                first = number;
            last = number;
        }
    }
    // The ends of the range are where a user asking for them expects them.
    for (int step : {0, kScanSteps})
        if (valid[static_cast<std::size_t>(step)] && numbers[static_cast<std::size_t>(step)] == target)
            return sampleValue(step);
    // Orient the scale to rise; texts that are not numbers count as below it.
    double sign = last >= first ? 1.0 : -1.0;
    // On a falling scale, for example 10 at 0.0 and 0 at 1.0, readings and target are both
    // negated, so the same rising tests apply.
    double y = sign * target;
    auto rises = [&](float value, bool strictly) {
        double number = 0.0;
        if (!displayedNumber(index, value, number))
            return false;
        return strictly ? sign * number > y : sign * number >= y;
    };
    auto sampleAt = [&](int step, bool strictly) {
        if (!valid[static_cast<std::size_t>(step)])
            return false;
        double g = sign * numbers[static_cast<std::size_t>(step)];
        return strictly ? g > y : g >= y;
    };
    // Smallest value whose text reaches the target, and largest that does not pass it.
    auto boundary = [&](bool strictly) {
        if (sampleAt(0, strictly))
            return 0.0f;
        int step = 0;
        while (step < kScanSteps && !sampleAt(step + 1, strictly))
            ++step;
        if (step == kScanSteps)
            return 1.0f;
        float below = sampleValue(step), above = sampleValue(step + 1);
        for (int i = 0; i < kBisections; ++i) {
            float middle = 0.5f * (below + above);
            // Stops once the midpoint can no longer be told apart from either end in float.
            if (middle <= below || middle >= above)
                break;
            (rises(middle, strictly) ? above : below) = middle;
        }
        // For >= the first value reaching the target is the upper side; for > the last value not
        // passing it is the lower side.
        return strictly ? below : above;
    };
    float lo = boundary(false);
    float hi = boundary(true);
    return 0.5f * (lo + hi);
}

} // namespace tarvex
