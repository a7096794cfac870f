/*
 * Implements the single-writer, single-reader ring: the size is a power of two, so `mask` turns
 * the free-running positions into indices. write() and read() each copy in at most two pieces
 * around the ring's end, then publish their new position for the other side.
 */
#include "tuner/SampleFifo.h"

#include <algorithm>

namespace tarvex {

namespace {

// Rounds up, e.g. 1000 gives 1024; zero or negative gives 1.
uint64_t powerOfTwoAtLeast(int count)
{
    uint64_t size = 1;
    while (size < static_cast<uint64_t>(std::max(count, 1)))
        size <<= 1;
    return size;
}

} // namespace

SampleFifo::SampleFifo(int capacity)
    : ring(powerOfTwoAtLeast(capacity)), mask(ring.size() - 1)
{
}

int SampleFifo::write(const float* samples, int count)
{
    const uint64_t head = written.load(std::memory_order_relaxed);
    // Acquire: the reader is done with the samples it has passed.
    const uint64_t tail = readPosition.load(std::memory_order_acquire);
    // For example, size 1024, head 1500 and tail 1000 leave 524 free.
    const uint64_t space = ring.size() - (head - tail);
    const uint64_t kept = std::min<uint64_t>(space, static_cast<uint64_t>(std::max(count, 0)));
    const uint64_t start = head & mask;
    // For example, start 1000, kept 50 and size 1024 put 24 at the end and 26 from index 0.
    const uint64_t first = std::min<uint64_t>(kept, ring.size() - start);
    std::copy(samples, samples + first, ring.data() + start);
    std::copy(samples + first, samples + kept, ring.data());
    // Release: the samples are in place before the reader sees them.
    written.store(head + kept, std::memory_order_release);
    // A negative count keeps nothing and drops nothing.
    if (kept < static_cast<uint64_t>(std::max(count, 0)))
        dropped.fetch_add(static_cast<uint64_t>(count) - kept, std::memory_order_release);
    return static_cast<int>(kept);
}

int SampleFifo::read(float* out, int count)
{
    const uint64_t tail = readPosition.load(std::memory_order_relaxed);
    const uint64_t head = written.load(std::memory_order_acquire);
    const uint64_t taken = std::min<uint64_t>(head - tail, static_cast<uint64_t>(std::max(count, 0)));
    const uint64_t start = tail & mask;
    const uint64_t first = std::min<uint64_t>(taken, ring.size() - start);
    std::copy(ring.data() + start, ring.data() + start + first, out);
    std::copy(ring.data(), ring.data() + (taken - first), out + first);
    readPosition.store(tail + taken, std::memory_order_release);
    return static_cast<int>(taken);
}

void SampleFifo::discard()
{
    // Catches up with the writer.
    readPosition.store(written.load(std::memory_order_acquire), std::memory_order_release);
}

int SampleFifo::getReadable() const
{
    return static_cast<int>(written.load(std::memory_order_acquire) - readPosition.load(std::memory_order_relaxed));
}

} // namespace tarvex
