#pragma once

#include "rig/CabinetChoice.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvex {

class CabinetConvolver;

// Loads cabinet choices on a thread of its own, so that reading, resampling
// and planning a long response never stalls the window. Requests made while
// one is loading replace each other: only the newest is loaded next.
//
// Threads: the public functions from one thread (the main thread); the
// loads on the loader's thread.
class CabinetLoader
{
public:
    struct Finished
    {
        CabinetChoice choice;
        RigOutcome outcome;
        // From the request to the hand-over to the audio thread.
        double seconds = 0.0;
    };

    explicit CabinetLoader(CabinetConvolver& cabinet);
    // Waits for a load in progress, drops one not started.
    ~CabinetLoader();
    CabinetLoader(const CabinetLoader&) = delete;
    CabinetLoader& operator=(const CabinetLoader&) = delete;

    void request(const CabinetChoice& choice);
    // A load finished since the last call, if any.
    std::optional<Finished> poll();
    // A request waits or loads.
    bool isBusy() const;
    // Blocks until nothing waits or loads (tests, the end of the program).
    void wait();

private:
    void run();

    CabinetConvolver& cabinet;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::optional<CabinetChoice> waiting;
    std::optional<Finished> finished;
    bool loading = false;
    bool stopping = false;
    std::thread thread;
};

} // namespace tarvex
