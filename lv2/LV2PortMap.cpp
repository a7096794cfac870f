/*
 * Builds the control list from the core's parameters in core order, skipping null and internal
 * ones, and converts between a control's port value and the core's normalised value. Discrete
 * parameters become a toggle (exactly two slices labelled Off and On) or an enumeration whose port
 * value is the slice index. A non-discrete parameter with one slice is numeric over its plain
 * range, and any other shape keeps the 0..1 normalised range. toPortValue goes forward through the
 * slice, and toNormalised inverts it linearly or by bisection on curved ranges.
 */
#include "lv2/LV2PortMap.h"

#include "framework/AudioApplicationCore.h"
#include "framework/AudioApplicationParameter.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tarvex {

namespace {

// Closer than a hundred-thousandth of the range is one setting: finer than any
// display and than the round trip through the normalised value.
constexpr float sameSettingFraction = 1e-5f;
// Forty-eight halvings shrink the bracket to 2^-48 of the unit range, far finer than a float can
// tell apart near 1.
constexpr int inverseIterations = 48;

bool isSwitch(const AudioApplicationParameter& parameter)
{
    return parameter.getNumSlices() == 2 && parameter.getSlice(0)->getLabel() == String("Off")
        && parameter.getSlice(1)->getLabel() == String("On");
}

// The one slice a plain numeric parameter has, or null for any other shape.
const ParameterRangeSlice<float>* numericSlice(const AudioApplicationParameter& parameter)
{
    if (parameter.isDiscrete() || parameter.getNumSlices() != 1)
        return nullptr;
    return parameter.getSlice(0);
}

} // namespace

// Keeps letters and digits in lower case and folds each run of other characters into one
// underscore, with none leading or trailing; a symbol that would be empty or start with a digit
// gets "p_" in front, so "2nd Gain!" gives "p_2nd_gain" and "--" gives "p_".
std::string LV2PortMap::makeSymbol(const std::string& name)
{
    std::string symbol;
    for (char c : name)
    {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            symbol += static_cast<char>(std::tolower(u));
        else if (!symbol.empty() && symbol.back() != '_')
            symbol += '_';
    }
    while (!symbol.empty() && symbol.back() == '_')
        symbol.pop_back();
    if (symbol.empty() || std::isdigit(static_cast<unsigned char>(symbol[0])))
        symbol = "p_" + symbol;
    return symbol;
}

LV2PortMap::LV2PortMap(const AudioApplicationCore& core)
{
    for (int index = 0; index < core.getNumParameters(); ++index)
    {
        const AudioApplicationParameter* parameter = core.getParameter(index);
        if (parameter == nullptr || parameter->isInternal())
            continue;
        Control control;
        control.coreIndex = index;
        control.parameter = parameter;
        control.name = parameter->getName().toRawUTF8();
        // E.g. "Gain" and "Gain!" at core indexes 3 and 5 both fold to "gain", so the second
        // becomes "gain_5".
        control.symbol = makeSymbol(control.name);
        // Two names that fold to one symbol keep both ports apart.
        while (std::any_of(controls.begin(), controls.end(),
                           [&](const Control& other) { return other.symbol == control.symbol; }))
            control.symbol += "_" + std::to_string(index);
        if (parameter->isDiscrete())
        {
            control.kind = isSwitch(*parameter) ? Kind::toggle : Kind::enumeration;
            for (int32_t s = 0; s < parameter->getNumSlices(); ++s)
                control.choices.push_back(parameter->getSlice(s)->getLabel().toRawUTF8());
            control.minimum = 0.0f;
            // The port range 0..n-1 indexes the slices, so a switch runs 0..1.
            control.maximum = static_cast<float>(parameter->getNumSlices() - 1);
        }
        else if (const ParameterRangeSlice<float>* slice = numericSlice(*parameter))
        {
            // Ordered with min and max so that a falling range still gives a minimum below the
            // maximum.
            control.minimum = std::min(slice->getRange().minimum, slice->getRange().maximum);
            control.maximum = std::max(slice->getRange().minimum, slice->getRange().maximum);
            control.unit = parameter->getLabel().toRawUTF8();
        }
        // Any other shape is offered as its normalised value.
        controls.push_back(control);
        // The enable control is a toggle named exactly "Power"; a later match replaces an earlier
        // one.
        if (control.kind == Kind::toggle && control.name == "Power")
            enableControl = static_cast<int>(controls.size()) - 1;
    }
    // Each default goes through toPortValue, the same mapping the ports' values use.
    for (int c = 0; c < getNumControls(); ++c)
        controls[static_cast<size_t>(c)].defaultValue =
            toPortValue(c, controls[static_cast<size_t>(c)].parameter->getDefaultValue());
}

int LV2PortMap::controlOfPort(uint32_t port) const
{
    // Ports from firstControl up to, but not including, the latency port map to controls 0..n-1;
    // audio, latency and out-of-range ports give -1.
    if (port < firstControl || port >= getLatencyPort())
        return -1;
    return static_cast<int>(port - firstControl);
}

int LV2PortMap::controlOfCoreIndex(int coreIndex) const
{
    for (int c = 0; c < getNumControls(); ++c)
        if (controls[static_cast<size_t>(c)].coreIndex == coreIndex)
            return c;
    return -1;
}

int LV2PortMap::choiceOf(const Control& control, float portValue) const
{
    const int last = static_cast<int>(control.choices.size()) - 1;
    // NaN, zero and negative values give choice 0; a toggle is on from 0.5, and an enumeration
    // rounds to the nearest choice and is held at the last, so with four choices both 2.6 and 7
    // give 3.
    if (!(portValue > 0.0f))
        return 0;
    if (control.kind == Kind::toggle)
        return portValue >= 0.5f ? 1 : 0;
    return std::min(last, static_cast<int>(std::lround(portValue)));
}

float LV2PortMap::toNormalised(int index, float portValue) const
{
    const Control& control = getControl(index);
    // Off and on are the ends of the range, as the panel's switches set them;
    // a choice is the middle of its slice, as the editor's menus set it.
    if (control.kind == Kind::toggle)
        return choiceOf(control, portValue) == 0 ? 0.0f : 1.0f;
    if (control.kind == Kind::enumeration)
    {
        const ParameterRangeSlice<float>* slice = control.parameter->getSlice(choiceOf(control, portValue));
        // E.g. a slice spanning 0.25..0.5 gives 0.375, inside the slice, so toPortValue maps it
        // back to the same choice.
        return 0.5f * (slice->getStart() + slice->getEnd());
    }
    // NaN fails the first test and becomes the minimum.
    if (!(portValue >= control.minimum))
        portValue = control.minimum;
    else if (portValue > control.maximum)
        portValue = control.maximum;
    const ParameterRangeSlice<float>* slice = numericSlice(*control.parameter);
    if (slice == nullptr)
        return portValue;
    const ParameterRange& range = slice->getRange();
    // A range of zero width has only one setting, reported as 0.
    if (range.maximum == range.minimum)
        return 0.0f;
    if (range.curve == CurveLinear)
        return std::clamp((portValue - range.minimum) / (range.maximum - range.minimum), 0.0f, 1.0f);
    // The curves are monotonic: bisect for the position whose plain value is the port's.
    const bool rising = range.maximum > range.minimum;
    float low = 0.0f, high = 1.0f;
    // Low stays below the target along the curve and high above it, and rising tells which way the
    // plain values run; e.g. on a rising curve, if toPlain(0.5) is under the port value, the
    // answer lies in 0.5..1.
    for (int i = 0; i < inverseIterations; ++i)
    {
        const float middle = 0.5f * (low + high);
        if ((range.toPlain(middle) < portValue) == rising)
            low = middle;
        else
            high = middle;
    }
    return 0.5f * (low + high);
}

float LV2PortMap::toPortValue(int index, float normalised) const
{
    const Control& control = getControl(index);
    // NaN and values below 0 become 0, and values above 1 become 1.
    if (!(normalised >= 0.0f))
        normalised = 0.0f;
    else if (normalised > 1.0f)
        normalised = 1.0f;
    if (control.kind != Kind::numeric)
    {
        // The first slice containing the value gives its index; if none does, the result is 0.
        for (int32_t s = 0; s < control.parameter->getNumSlices(); ++s)
            if (control.parameter->getSlice(s)->contains(normalised))
                return static_cast<float>(s);
        return 0.0f;
    }
    const ParameterRangeSlice<float>* slice = numericSlice(*control.parameter);
    // Parameters of any other shape show the normalised value itself, matching the passthrough in
    // toNormalised.
    return slice != nullptr ? slice->getPlainValue(normalised) : normalised;
}

bool LV2PortMap::sameSetting(int index, float a, float b) const
{
    const Control& control = getControl(index);
    // Toggles and enumerations compare by the choice each value picks, so 0.6 and 1 are the same
    // switch setting.
    if (control.kind != Kind::numeric)
        return choiceOf(control, a) == choiceOf(control, b);
    // Two NaNs count as the same setting; NaN and a number do not.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // E.g. on a 20..20000 range the tolerance is 1e-5 × 19980 ≈ 0.2, so 440.1 and 440.2 count as
    // one setting.
    return std::fabs(a - b) <= sameSettingFraction * (control.maximum - control.minimum);
}

} // namespace tarvex
