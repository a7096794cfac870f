/*
 * Shapes a position t from 0 to 1 along one of four curves built from two rational functions, and
 * names for each curve the one that undoes it, so a range can map both ways.
 */
#include "presets/ParameterCurve.h"

namespace tarvex {

namespace {

float slowStart(float t) { return t / (9.0f - 8.0f * t); }

float fastStart(float t) { return 9.0f * t / (8.0f * t + 1.0f); }

} // namespace

// The pairs undo each other: slowStart(0.5) is 0.1, and fastStart(0.1) is 0.9 / 1.8 = 0.5.
int32_t inverseParameterCurve(int32_t curve)
{
    switch (curve)
    {
        case CurveSlowStart:
            return CurveFastStart;
        case CurveFastStart:
            return CurveSlowStart;
        case CurveSteepMiddle:
            return CurveFlatMiddle;
        case CurveFlatMiddle:
            return CurveSteepMiddle;
        default:
            return CurveLinear;
    }
}

float shapeByParameterCurve(int32_t curve, float t)
{
    switch (curve)
    {
        case CurveSlowStart:
            return slowStart(t);
        case CurveFastStart:
            return fastStart(t);
        // Both halves meet at 0.5 when t is 0.5, and each half keeps its own ends at 0 and 1.
        case CurveSteepMiddle:
            if (t < 0.5f)
                return 0.5f * slowStart(2.0f * t);
            return 0.5f * (fastStart(2.0f * t - 1.0f) + 1.0f);
        case CurveFlatMiddle:
            if (t < 0.5f)
                return 0.5f * fastStart(2.0f * t);
            return 0.5f * (slowStart(2.0f * t - 1.0f) + 1.0f);
        default:
            return t;
    }
}

} // namespace tarvex
