#pragma once

#include <cstdint>

namespace tarvex {

// Shape of a slice's mapping from its normalised part onto its plain range.
// Stored as a plain 32-bit integer in ranges; unknown values map linearly.
enum ParameterCurve : int32_t
{
    CurveLinear = 0,
    CurveSlowStart = 1,   // t / (9 - 8t): 0.1 at the middle
    CurveFastStart = 2,   // 9t / (8t + 1): 0.9 at the middle
    CurveSteepMiddle = 3, // slow start then fast start, 0.5 at the middle
    CurveFlatMiddle = 4   // fast start then slow start, 0.5 at the middle
};

// Shapes t (0 to 1) by `curve`, in single precision like the stored values.
float shapeByParameterCurve(int32_t curve, float t);

// The curve that undoes `curve`: the slow and fast starts undo each other,
// and so do the steep and flat middles.
int32_t inverseParameterCurve(int32_t curve);

} // namespace tarvex
