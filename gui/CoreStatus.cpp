/*
 * Takes a snapshot of the six core values the editors watch, and compares one snapshot with the
 * next to yield a bit mask of what changed.
 */
#include "gui/CoreStatus.h"

#include "framework/AudioApplicationCore.h"

namespace tarvex {

CoreStatus CoreStatus::of(const AudioApplicationCore* core)
{
    CoreStatus s;
    // Without a core the member defaults stand.
    if (core == nullptr)
        return s;
    s.sampleRate = core->getSampleRate();
    s.blockSize = core->getBlockSize();
    s.latency = core->getLatency();
    s.tailSize = core->getTailSize();
    // The processor's own state, not the one a host forced on it.
    s.state = static_cast<int32_t>(core->getState());
    s.routing = static_cast<int32_t>(core->getRouting());
    return s;
}

uint32_t CoreStatus::update(const CoreStatus& newer)
{
    // Bits are ORed together: a change in sample rate and latency only gives 1 | 4 = 5. The newer
    // values are taken even when nothing differs.
    uint32_t changes = 0;
    if (newer.sampleRate != sampleRate)
        changes |= sampleRateChanged;
    if (newer.blockSize != blockSize)
        changes |= blockSizeChanged;
    if (newer.latency != latency)
        changes |= latencyChanged;
    if (newer.tailSize != tailSize)
        changes |= tailSizeChanged;
    if (newer.routing != routing)
        changes |= routingChanged;
    if (newer.state != state)
        changes |= stateChanged;
    *this = newer;
    return changes;
}

} // namespace tarvex
