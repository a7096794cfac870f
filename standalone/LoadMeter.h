#pragma once

#include <atomic>
#include <cstdint>

namespace tarvex {

// The share of each period that the audio callback spends working, summed by
// the audio thread and taken as a report by another thread.
class LoadMeter
{
public:
    struct Report
    {
        double average = 0.0; // busy time over period time since the last report, 0 to 1 and more
        double peak = 0.0;    // the busiest single period
        uint64_t periods = 0;
    };

    // Audio thread; no allocation, no waiting.
    void add(int64_t busyNanoseconds, int64_t periodNanoseconds);

    // Any other thread: what was added since the previous report.
    Report take();

private:
    std::atomic<uint64_t> busy{ 0 };
    std::atomic<uint64_t> period{ 0 };
    std::atomic<uint64_t> periods{ 0 };
    // The busiest period in millionths.
    std::atomic<uint32_t> peakMillionths{ 0 };
};

} // namespace tarvex
