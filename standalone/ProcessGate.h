#pragma once

#include <atomic>
#include <thread>

namespace tarvex {

// Keeps the audio callback out of the core while another thread changes what
// a block relies on (block size, sample rate, the played file), without a
// lock: the callback enters and leaves around its work and is turned away
// while the gate is closed; closing waits until a callback already inside
// has left. Both sides touch two sequentially consistent flags, so either the
// callback sees the gate closed or the closing thread sees it inside.
class ProcessGate
{
public:
    // Audio thread; no allocation, no waiting. False: produce silence and
    // call leave() all the same.
    bool enter()
    {
        inside.store(true);
        return closers.load() == 0;
    }
    void leave() { inside.store(false); }

    // Any other thread, including the one that runs the callback between
    // blocks. Closings nest.
    void close()
    {
        closers.fetch_add(1);
        while (inside.load())
            std::this_thread::yield();
    }
    void open() { closers.fetch_sub(1); }

private:
    std::atomic<bool> inside{ false };
    std::atomic<int> closers{ 0 };
};

// Closes a gate for its lifetime.
class ClosedGate
{
public:
    explicit ClosedGate(ProcessGate& gate) : gate(gate) { gate.close(); }
    ~ClosedGate() { gate.open(); }
    ClosedGate(const ClosedGate&) = delete;
    ClosedGate& operator=(const ClosedGate&) = delete;

private:
    ProcessGate& gate;
};

} // namespace tarvex
