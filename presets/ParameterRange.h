#pragma once

#include "presets/ParameterCurve.h"

#include <cstdint>

namespace tarvex {

// Plain mapping of one slice of a parameter: its part of the normalised range
// goes from `minimum` to `maximum` along `curve`. Copied by value.
struct ParameterRange
{
    float minimum = 0.0f;
    float maximum = 1.0f;
    int32_t curve = CurveLinear;
    // Carried and compared with the slice, read by nothing else; every range
    // the product makes has both set.
    bool rangeFlag1 = true;
    bool rangeFlag2 = true;

    ParameterRange() = default;

    ParameterRange(float minimum, float maximum, int32_t curve = CurveLinear, bool rangeFlag1 = true,
                   bool rangeFlag2 = true)
        : minimum(minimum), maximum(maximum), curve(curve), rangeFlag1(rangeFlag1), rangeFlag2(rangeFlag2)
    {
    }

    // The plain value at position t (0 to 1) of the range, in single precision.
    float toPlain(float t) const { return minimum + (maximum - minimum) * shapeByParameterCurve(curve, t); }

    // The position of `plain` in the range: 1 at or above the maximum, 0 at or
    // below the minimum, otherwise through the inverse of the curve, so that
    // toPlain gives `plain` back.
    float toNormalised(float plain) const
    {
        if (plain >= maximum)
            return 1.0f;
        if (plain <= minimum)
            return 0.0f;
        const float t = (plain - minimum) / (maximum - minimum);
        return shapeByParameterCurve(inverseParameterCurve(curve), t);
    }

    // Ordinary float equality, so a NaN bound never matches.
    bool equals(const ParameterRange& other) const
    {
        return minimum == other.minimum && maximum == other.maximum && curve == other.curve
            && rangeFlag1 == other.rangeFlag1 && rangeFlag2 == other.rangeFlag2;
    }
};

} // namespace tarvex
