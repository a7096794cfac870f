#pragma once

#include <cstdint>

namespace tarvex {

class AudioApplicationCore;

// The six core values editors watch between idle ticks. Without a core:
// 44100 Hz, processing, and 0 for the rest.
struct CoreStatus
{
    enum Change : uint32_t
    {
        sampleRateChanged = 1u << 0,
        blockSizeChanged = 1u << 1,
        latencyChanged = 1u << 2,
        tailSizeChanged = 1u << 3,
        routingChanged = 1u << 4,
        stateChanged = 1u << 5
    };

    float sampleRate = 44100.0f;
    int32_t blockSize = 0;
    int32_t latency = 0;
    int32_t tailSize = 0;
    int32_t state = 10;
    int32_t routing = 0;

    // The core's current values (the defaults for null).
    static CoreStatus of(const AudioApplicationCore* core);
    // The Change bits of the values that differ from `newer`; then takes them.
    uint32_t update(const CoreStatus& newer);
};

} // namespace tarvex
