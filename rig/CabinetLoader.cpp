/*
 * Runs cabinet loads on one background thread so the caller never waits for rendering or reading.
 * request() leaves at most one choice waiting, each new one replacing the last. run() takes it,
 * loads it with the mutex released, and stores the outcome and timing for poll() to take once.
 */
#include "rig/CabinetLoader.h"

#include "rig/CabinetConvolver.h"

#include <chrono>

namespace tarvex {

CabinetLoader::CabinetLoader(CabinetConvolver& cabinet) : cabinet(cabinet), thread([this] { run(); }) {}

CabinetLoader::~CabinetLoader()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        // A request not yet started is dropped; join() still waits for a load in progress.
        waiting.reset();
    }
    changed.notify_all();
    thread.join();
}

void CabinetLoader::request(const CabinetChoice& choice)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        waiting = choice;
    }
    changed.notify_all();
}

std::optional<CabinetLoader::Finished> CabinetLoader::poll()
{
    std::lock_guard<std::mutex> lock(mutex);
    std::optional<Finished> result;
    // Swapping leaves finished empty, so each result is returned once.
    result.swap(finished);
    return result;
}

bool CabinetLoader::isBusy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return loading || waiting.has_value();
}

void CabinetLoader::wait()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return !loading && !waiting.has_value(); });
}

void CabinetLoader::run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        changed.wait(lock, [this] { return stopping || waiting.has_value(); });
        if (stopping)
            return;
        const CabinetChoice choice = *waiting;
        waiting.reset();
        loading = true;
        // Unlocked during the load so request(), poll() and isBusy() are not blocked by it.
        lock.unlock();

        const auto started = std::chrono::steady_clock::now();
        RigOutcome outcome = loadCabinet(cabinet, choice);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        lock.lock();
        loading = false;
        // Only the newest result is kept: the window shows where the cabinet is now.
        finished = Finished{ choice, std::move(outcome), seconds };
        changed.notify_all();
    }
}

} // namespace tarvex
