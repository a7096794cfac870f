#pragma once

#include <cstddef>

namespace tarvex {

// Memory about to be written whole (or read whole) given its pages in one
// call to the kernel rather than by a fault per page as first touched. Under
// a hypervisor a fault costs some 15 us: a 200 % back buffer (5 MB) took
// 15-20 ms to page in by touching, under 2 ms in one call. Only the whole
// pages inside the range are asked for; the contents are unchanged. False
// when the kernel cannot (before Linux 5.14, or no such mapping): the pages
// then come one by one as touched.
bool populatePagesForWriting(void* begin, size_t bytes);
bool populatePagesForReading(const void* begin, size_t bytes);

// A zero written to the first byte of each page, for memory that holds
// zeros still. There the first write to a page given by the kernel costs the
// hypervisor about 5 us more; this takes that ahead too (6 ms for 5 MB).
void writeEveryPage(void* begin, size_t bytes);

} // namespace tarvex
