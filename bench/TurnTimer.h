#pragma once

#include <ctime>

namespace tarvex::bench {

// This thread's CPU time in seconds.
inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The whole process's CPU time in seconds, its worker threads' included.
inline double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Two pieces of work timed in turns, so that both meet the same load on a shared machine:
// ratio() is the second's CPU time over the first's. By this thread's clock, or by the
// process's for work that other threads share.
class TurnTimer
{
public:
    explicit TurnTimer(double (*clock)() = threadSeconds) : clock(clock) {}

    template <typename First, typename Second>
    void run(First first, Second second)
    {
        const double t0 = clock();
        first();
        const double t1 = clock();
        second();
        const double t2 = clock();
        firstSeconds += t1 - t0;
        secondSeconds += t2 - t1;
    }

    double ratio() const { return secondSeconds / firstSeconds; }

private:
    double (*clock)();
    double firstSeconds = 0.0, secondSeconds = 0.0;
};

} // namespace tarvex::bench
