/*
 * Builds string reading and skipping on the virtual read alone. Each routine pulls at most 16384
 * bytes per call into a zero-filled scratch block. It stops at the first call that returns zero or
 * less, so a short or failing stream gives fewer bytes and no error.
 */
#include "core/InputStream.h"

#include "core/HeapBlock.h"

#include <algorithm>
#include <string>

namespace tarvex {

namespace {
constexpr int64_t chunkSize = 16384;
}

int64_t InputStream::getNumBytesRemaining()
{
    const int64_t total = getTotalLength();
    // Example: a total of 100 at position 30 gives 70. A negative total, such as -1, is returned
    // before any position is read.
    return total < 0 ? total : total - getPosition();
}

String InputStream::readString(int64_t length)
{
    std::string bytes;
    HeapBlock<char> chunk(chunkSize);
    while (length > 0)
    {
        const int64_t n = read(chunk.getData(), std::min(length, chunkSize));
        if (n <= 0)
            break;
        bytes.append(chunk.getData(), static_cast<size_t>(n));
        length -= n;
    }
    return String(bytes);
}

String InputStream::readEntireStreamAsString()
{
    // Read until the stream runs dry: some streams do not know their length.
    std::string bytes;
    HeapBlock<char> chunk(chunkSize);
    for (;;)
    {
        const int64_t n = read(chunk.getData(), chunkSize);
        if (n <= 0)
            break;
        bytes.append(chunk.getData(), static_cast<size_t>(n));
    }
    return String(bytes);
}

void InputStream::skipNextBytes(int64_t count)
{
    // The block is at least one byte, so a count of zero or less still allocates. In that case the
    // loop never runs.
    HeapBlock<char> chunk(std::min(std::max<int64_t>(count, 1), chunkSize));
    while (count > 0)
    {
        const int64_t n = read(chunk.getData(), std::min(count, chunkSize));
        if (n <= 0)
            break;
        count -= n;
    }
}

} // namespace tarvex
