#pragma once

#include <cstdint>

namespace tarvex {

// The numeric values are stored in projects and passed through parameters; keep them.
enum class ProcessingState : int32_t
{
    Processing = 10,
    Bypassed = 11,
    Silent = 12
};

// The "Second" variants have their own entries and renderers so a product can
// offer two flavours of the same channel layout.
enum class RoutingType : int32_t
{
    MonoToMono = 0,
    MonoToStereo = 1,
    MonoToStereoSecond = 2,
    StereoToStereo = 3,
    StereoToStereoSecond = 4
};

} // namespace tarvex
