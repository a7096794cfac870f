/*
 * add sums busy and period nanoseconds and counts periods on the audio thread, raising a peak with
 * a compare-exchange loop; take swaps every total back to zero, so each report covers only what
 * was added since the previous one.
 */
#include "standalone/LoadMeter.h"

namespace tarvex {

void LoadMeter::add(int64_t busyNanoseconds, int64_t periodNanoseconds)
{
    if (busyNanoseconds < 0 || periodNanoseconds <= 0)
        return;
    busy.fetch_add(static_cast<uint64_t>(busyNanoseconds), std::memory_order_relaxed);
    period.fetch_add(static_cast<uint64_t>(periodNanoseconds), std::memory_order_relaxed);
    periods.fetch_add(1, std::memory_order_relaxed);
    const double load = static_cast<double>(busyNanoseconds) / static_cast<double>(periodNanoseconds);
    // Millionths of a period: a load of 0.25 stores 250000, and any load of 4000 or more is held
    // at 4000000000 so it still fits in uint32_t.
    const uint32_t millionths = load < 4000.0 ? static_cast<uint32_t>(load * 1e6) : 4000000000u;
    uint32_t seen = peakMillionths.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads seen, and the loop ends once seen is at least
    // millionths.
    while (millionths > seen && !peakMillionths.compare_exchange_weak(seen, millionths, std::memory_order_relaxed))
    {
    }
}

LoadMeter::Report LoadMeter::take()
{
    Report report;
    const uint64_t busyTotal = busy.exchange(0, std::memory_order_relaxed);
    const uint64_t periodTotal = period.exchange(0, std::memory_order_relaxed);
    report.periods = periods.exchange(0, std::memory_order_relaxed);
    report.peak = peakMillionths.exchange(0, std::memory_order_relaxed) * 1e-6;
    if (periodTotal > 0)
        report.average = static_cast<double>(busyTotal) / static_cast<double>(periodTotal);
    return report;
}

} // namespace tarvex
