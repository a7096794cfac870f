#pragma once

#include "core/Uncopyable.h"
#include "rig/CabinetLoader.h"
#include "standalone/RigSettings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvex {

class RigChain;

// The rig as the user works it in tarvex: applies the settings to the gate
// and the cabinet, loads cabinets in the background, and keeps what a failed
// load would have cost. A cabinet that cannot be loaded is refused with the
// loader's message (said on standard error, and kept for the window's alert)
// and the rig keeps what it had. At start-up a chosen file that cannot be
// loaded stays the choice (it loads again at a later start once it is back)
// while the default built-in cabinet stands in for it; this is said once.
//
// Threads: the main thread; the gate's settings reach the audio thread
// through its atomics, the cabinets through the loader's thread.
class RigController : private Uncopyable
{
public:
    // How often the main loop polls while a load or a fade is under way.
    static constexpr int busyPollMilliseconds = 20;

    explicit RigController(RigChain& chain);
    // Waits for a load in progress.
    ~RigController();

    // The settings to start from; the cabinet loads in the background.
    void start(const RigSettings& settings);

    const RigSettings& getSettings() const { return settings; }
    void setGateOn(bool on);
    // Clamped to the gate's range.
    void setThresholdDb(float dB);
    // Loads `choice` in the background; only a load that succeeds makes it
    // the setting (and a file one of the recent files).
    void chooseCabinet(const CabinetChoice& choice);

    // Says `message` on standard error and keeps it for the window's alert.
    void refuse(const std::string& message);

    // A notice that takes the status text's place (with `detail` for its
    // tooltip) until it is set empty: "No audio server" while tarvex waits
    // for one.
    void setNotice(const std::string& text, const std::string& detail = std::string());

    // Frees what the audio thread handed back and takes finished loads.
    void poll();
    // How long the main loop may wait before the next poll(); -1 when nothing is under way.
    int getPollMilliseconds() const;
    // Blocks until no load waits or runs, then polls (tests).
    void waitForLoads();

    // What the cabinet menu shows: the choice loading, else the one playing.
    CabinetChoice getShownChoice() const;
    // The text beside the menu: the notice, else the impulse response's
    // name, what loads, or what stands in for a file that could not be loaded.
    std::string getStatusText() const;
    // The longer story for the text's tooltip: a file's path, or the reason
    // a file stays unloaded.
    std::string getStatusDetail() const;
    // A refusal since the last call, for an alert in the window; empty when none.
    std::string takeAlert();
    // Grows with every change of what getShownChoice(), getStatusText() or
    // the settings give.
    uint32_t getRevision() const { return revision; }

    // The name a menu shows for a choice: "Off", a built-in's name, a file's name.
    static std::string displayName(const CabinetChoice& choice);

private:
    enum class Purpose
    {
        user,
        start,
        fallback
    };

    void request(const CabinetChoice& choice, Purpose purpose);
    void finish(const CabinetLoader::Finished& finished);

    RigChain& chain;
    CabinetLoader loader;
    RigSettings settings;
    // What the cabinet holds.
    CabinetChoice playing;
    // The newest request, until it finishes.
    std::optional<CabinetChoice> requested;
    Purpose purpose = Purpose::user;
    // Why the fallback stands in for the chosen file; empty otherwise.
    std::string fallbackReason;
    std::string alert;
    std::string notice, noticeDetail;
    uint32_t revision = 0;
    // Polls since nothing was under way: the last fade's response is handed
    // back after the fade, so one quiet poll more collects it.
    int quietPolls = 2;
};

} // namespace tarvex
