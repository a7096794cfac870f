/*
 * Asks the kernel, through madvise, to page in a range ahead of use, trimmed inward to whole
 * pages; writeEveryPage instead stores to each page itself.
 */
#include "gui/kit/Pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace tarvex {

namespace {

// Linux's values, for C libraries whose headers predate them.
#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

bool populate(const void* begin, size_t bytes, int advice)
{
    // The page size is read once, on the first call.
    static const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end rounded down: with 4096-byte pages, begin 100 and 10000
    // bytes give start 4096 and end 8192, which is one page.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(begin) + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(pageSize - 1);
    // A null pointer or a range without a whole page returns false without calling the kernel.
    if (begin == nullptr || end <= start)
        return false;
    return madvise(reinterpret_cast<void*>(start), end - start, advice) == 0;
}

} // namespace

bool populatePagesForWriting(void* begin, size_t bytes)
{
    return populate(begin, bytes, MADV_POPULATE_WRITE);
}

bool populatePagesForReading(const void* begin, size_t bytes)
{
    return populate(begin, bytes, MADV_POPULATE_READ);
}

void writeEveryPage(void* begin, size_t bytes)
{
    static const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // volatile keeps each zero store, even where the memory already holds zero.
    auto* pages = static_cast<volatile unsigned char*>(begin);
    for (size_t i = 0; begin != nullptr && i < bytes; i += pageSize)
        pages[i] = 0;
}

} // namespace tarvex
