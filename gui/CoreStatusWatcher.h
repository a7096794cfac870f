#pragma once

#include "gui/CoreStatus.h"

#include <cstdint>

namespace tarvex {

class AudioApplicationCore;

// The hooks of an editor that watches its core's status between idle ticks:
// each runs on the poll that finds its value changed. An editor that had no
// core when it was built takes the values when it first sees one, without
// running hooks. User-interface thread only.
class CoreStatusWatcher
{
protected:
    explicit CoreStatusWatcher(const AudioApplicationCore* core);
    virtual ~CoreStatusWatcher();

    // Idle tick; `core` is the editor's core, not null.
    void pollCoreStatus(const AudioApplicationCore* core);

    virtual void onCoreSampleRateChanged();
    virtual void onCoreBlockSizeChanged(int32_t blockSize);
    virtual void onCoreLatencyChanged(int32_t latency);
    virtual void onCoreTailSizeChanged(int32_t tailSize);
    virtual void onCoreRoutingChanged(int32_t routing);
    virtual void onCoreStateChanged(int32_t state);

private:
    CoreStatus status;
    bool statusFromCore;
};

} // namespace tarvex
