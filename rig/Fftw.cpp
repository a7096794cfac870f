/*
 * Switches FFTW's planner to thread-safe mode once per process, via std::call_once.
 */
#include "rig/Fftw.h"

#include <fftw3.h>

#include <mutex>

namespace tarvex {

void makeFftwPlannerThreadSafe()
{
    static std::once_flag once;
    std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}

} // namespace tarvex
