/*
 * Keeps the last status seen and, on each idle poll, compares it with the core's current one. It
 * runs a hook for each value that changed, in a fixed order: sample rate, block size, latency,
 * tail size, routing, state. `statusFromCore` records whether the stored values came from a real
 * core.
 */
#include "gui/CoreStatusWatcher.h"

namespace tarvex {

CoreStatusWatcher::CoreStatusWatcher(const AudioApplicationCore* core)
    : status(CoreStatus::of(core)), statusFromCore(core != nullptr)
{
}

CoreStatusWatcher::~CoreStatusWatcher() = default;

void CoreStatusWatcher::pollCoreStatus(const AudioApplicationCore* core)
{
    const CoreStatus now = CoreStatus::of(core);
    // First sight of a core after construction without one: values are taken silently, with no
    // hooks.
    if (!statusFromCore)
    {
        status = now;
        statusFromCore = true;
        return;
    }
    // update stores the new values before any hook runs, so a hook that polls again sees no
    // change.
    const uint32_t changes = status.update(now);
    if (changes & CoreStatus::sampleRateChanged)
        onCoreSampleRateChanged();
    if (changes & CoreStatus::blockSizeChanged)
        onCoreBlockSizeChanged(now.blockSize);
    if (changes & CoreStatus::latencyChanged)
        onCoreLatencyChanged(now.latency);
    if (changes & CoreStatus::tailSizeChanged)
        onCoreTailSizeChanged(now.tailSize);
    if (changes & CoreStatus::routingChanged)
        onCoreRoutingChanged(now.routing);
    if (changes & CoreStatus::stateChanged)
        onCoreStateChanged(now.state);
}

// Hooks do nothing by default; an editor overrides the ones it needs.
void CoreStatusWatcher::onCoreSampleRateChanged() {}
void CoreStatusWatcher::onCoreBlockSizeChanged(int32_t) {}
void CoreStatusWatcher::onCoreLatencyChanged(int32_t) {}
void CoreStatusWatcher::onCoreTailSizeChanged(int32_t) {}
void CoreStatusWatcher::onCoreRoutingChanged(int32_t) {}
void CoreStatusWatcher::onCoreStateChanged(int32_t) {}

} // namespace tarvex
