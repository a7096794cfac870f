#pragma once

// Replaces the global operator new of the test binary that includes this
// header (exactly one source file per binary may), counting every allocation,
// so that a processing window can be shown to allocate nothing.

#include <cstdlib>
#include <new>

namespace {
int allocationCount = 0;

// Out of line, so that the compiler does not pair the replaced operator new with free().
[[gnu::noinline]] void releaseMemory(void* p) noexcept { std::free(p); }
} // namespace

void* operator new(std::size_t size)
{
    ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { releaseMemory(p); }
void operator delete(void* p, std::size_t) noexcept { releaseMemory(p); }
void operator delete[](void* p) noexcept { releaseMemory(p); }
void operator delete[](void* p, std::size_t) noexcept { releaseMemory(p); }
