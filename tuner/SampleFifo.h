#pragma once

#include "core/Uncopyable.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace tarvex {

// A lock-free ring of samples between exactly one writer and one reader:
// the audio thread writes the guitar's DI, an analysis reads it. The writer
// never waits: what does not fit is dropped (and counted), so a reader that
// falls behind costs it samples, never the audio thread time.
//
// Threads: the constructor, and nothing else concurrently; write() from one
// thread only (the producer); read(), discard() and getReadable() from one
// other thread only (the consumer); getDropped() from either.
class SampleFifo : private Uncopyable
{
public:
    // Holds `capacity` rounded up to a power of two samples.
    explicit SampleFifo(int capacity);

    int getCapacity() const { return static_cast<int>(mask + 1); }

    // Producer. Copies as much of `samples` as fits and drops the rest;
    // returns how many were kept. No allocation, no lock, no system call.
    int write(const float* samples, int count);
    // Consumer. Copies up to `count` of the oldest samples into `out` and
    // returns how many.
    int read(float* out, int count);
    // Consumer. Forgets everything written so far.
    void discard();
    // Consumer. How many samples read() would give now.
    int getReadable() const;

    // Samples dropped by write() since construction; a reader that sees it
    // change knows its stream has a gap.
    uint64_t getDropped() const { return dropped.load(std::memory_order_acquire); }

private:
    std::vector<float> ring;
    uint64_t mask;
    // Free-running positions: written - read is what the ring holds.
    alignas(64) std::atomic<uint64_t> written{ 0 };
    alignas(64) std::atomic<uint64_t> readPosition{ 0 };
    alignas(64) std::atomic<uint64_t> dropped{ 0 };
};

} // namespace tarvex
