/*
 * Pulls compressed bytes from the owned source into a 32 KB buffer and inflates them straight into
 * the caller's buffer. read refills the input once zlib has consumed it, and stops at the stream
 * end, on a truncated source or on data inflate rejects, setting streamEnded in each case so later
 * reads return 0. setPosition moves back by resetting zlib and seeking the source to where it
 * stood at construction, then moves forward by reading and discarding.
 */
#include "core/ZipDecompressionInputStream.h"

#include <zlib.h>

#include <algorithm>

namespace tarvex {

namespace {
constexpr int64_t inputBufferSize = 32768;
constexpr int64_t skipChunkSize = 16384;
}

ZipDecompressionInputStream::ZipDecompressionInputStream(InputStream*& source)
    : source(source), inputBuffer(inputBufferSize)
{
    source = nullptr;
    // Recorded before any read, so a backward seek can restart inflation from the stream's first
    // byte.
    sourceStart = this->source != nullptr ? this->source->getPosition() : 0;
    stream = new z_stream();
    // Window bits 15 expect a zlib header; a null source or a failed init leaves the state null,
    // so reads give 0 and seeks fail.
    if (this->source == nullptr || inflateInit2(stream, 15) != Z_OK)
    {
        delete stream;
        stream = nullptr;
    }
}

ZipDecompressionInputStream::~ZipDecompressionInputStream()
{
    if (stream != nullptr)
    {
        inflateEnd(stream);
        delete stream;
    }
    delete source;
}

int64_t ZipDecompressionInputStream::read(void* buffer, int64_t size)
{
    if (stream == nullptr || streamEnded || size <= 0)
        return 0;
    Bytef* output = static_cast<Bytef*>(buffer);
    int64_t produced = 0;
    while (produced < size)
    {
        if (stream->avail_in == 0)
        {
            const int64_t n = source->read(inputBuffer.getData(), inputBufferSize);
            if (n <= 0)
            {
                streamEnded = true; // truncated: the source ended before the compressed stream did
                break;
            }
            bytesReadFromSource += n;
            stream->next_in = inputBuffer.getData();
            stream->avail_in = static_cast<uInt>(n);
        }
        stream->next_out = output + produced;
        // Output room is capped at 2^30 bytes to fit zlib's counter.
        stream->avail_out = static_cast<uInt>(std::min<int64_t>(size - produced, 1 << 30));
        const uInt outputRoom = stream->avail_out;
        const uInt inputBefore = stream->avail_in;
        const int status = inflate(stream, Z_SYNC_FLUSH);
        produced += outputRoom - stream->avail_out;
        if (status == Z_STREAM_END)
        {
            streamEnded = true;
            break;
        }
        // A buffer error with no input consumed and no output produced means inflate cannot go on
        // with the data it has.
        const bool stalled = status == Z_BUF_ERROR && stream->avail_in == inputBefore && stream->avail_out == outputRoom;
        if ((status != Z_OK && status != Z_BUF_ERROR) || (stalled && inputBefore > 0))
        {
            streamEnded = true; // corrupt data: nothing more can be inflated
            break;
        }
    }
    position += produced;
    return produced;
}

bool ZipDecompressionInputStream::setPosition(int64_t newPosition)
{
    if (stream == nullptr || newPosition < 0)
        return false;
    // Going back, for example from 100 to 40, restarts everything and inflates the first 40 bytes
    // again.
    if (newPosition < position)
    {
        if (!source->setPosition(sourceStart))
            return false;
        inflateReset(stream);
        stream->next_in = nullptr;
        stream->avail_in = 0;
        position = 0;
        bytesReadFromSource = 0;
        streamEnded = false;
    }
    // At least one byte is allocated, so a seek to the current position still gets a block; chunks
    // are at most 16 KB.
    HeapBlock<unsigned char> discarded(std::min(std::max<int64_t>(newPosition - position, 1), skipChunkSize));
    while (position < newPosition)
        if (read(discarded.getData(), std::min(newPosition - position, skipChunkSize)) <= 0)
            return false;
    return true;
}

} // namespace tarvex
