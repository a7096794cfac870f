#pragma once

namespace tarvex {

// Whether this CPU runs AVX. Any thread, also from static constructors, which may run
// before the runtime's own CPU check.
inline bool cpuHasAvx() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

} // namespace tarvex
