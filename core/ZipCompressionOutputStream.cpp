/*
 * Streams data through zlib's deflate into a fixed 32 KB buffer and writes each filled part to the
 * owned destination. write cuts input into chunks that fit zlib's 32-bit counters and runs
 * deflateAndWrite with no flush; finish runs it once with Z_FINISH, after which writes fail. flush
 * and the destructor both call finish if it has not run, and only while the zlib state exists,
 * since a failed initialisation leaves it null and makes every write fail.
 */
#include "core/ZipCompressionOutputStream.h"

#include <zlib.h>

#include <algorithm>

namespace tarvex {

namespace {
constexpr int64_t bufferSize = 32768;
}

ZipCompressionOutputStream::ZipCompressionOutputStream(OutputStream*& destination, int level)
    : destination(destination), buffer(bufferSize)
{
    destination = nullptr;
    stream = new z_stream();
    // Window bits 15 select the zlib wrapper rather than raw deflate or gzip; memory level 9 is
    // the maximum zlib accepts.
    if (deflateInit2(stream, level, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    {
        delete stream;
        stream = nullptr;
        setFailure("Unable to initialize deflate stream");
    }
}

ZipCompressionOutputStream::~ZipCompressionOutputStream()
{
    if (stream != nullptr)
    {
        if (!finished)
            finish();
        deflateEnd(stream);
        delete stream;
    }
    delete destination;
}

// Runs deflate over the pending input, passing every produced byte on.
bool ZipCompressionOutputStream::deflateAndWrite(int flushMode)
{
    for (;;)
    {
        stream->next_out = buffer.getData();
        stream->avail_out = static_cast<uInt>(bufferSize);
        const int status = deflate(stream, flushMode);
        if (status == Z_STREAM_ERROR)
        {
            setFailure("KO");
            return false;
        }
        // Bytes produced are the buffer size minus the room deflate left.
        const int64_t produced = bufferSize - stream->avail_out;
        // A missing destination counts as a failed write; the destination's own message is used
        // when it reports a failure.
        if (produced > 0 && (destination == nullptr || !destination->write(buffer.getData(), produced)))
        {
            const bool reported = destination != nullptr && !destination->getStatus().isOK();
            setFailure(reported ? destination->getStatus().getMessage() : String("KO"));
            return false;
        }
        if (status == Z_STREAM_END)
            return true;
        // A buffer left with room means deflate took all the input.
        if (stream->avail_out != 0 && flushMode != Z_FINISH)
            return true;
        // Under Z_FINISH, a buffer error with room left and no stream end means deflate can make
        // no progress.
        if (status == Z_BUF_ERROR && stream->avail_out != 0)
        {
            setFailure("KO");
            return false;
        }
    }
}

bool ZipCompressionOutputStream::write(const void* data, int64_t size)
{
    if (stream == nullptr || finished || size < 0)
        return false;
    const Bytef* input = static_cast<const Bytef*>(data);
    while (size > 0)
    {
        // Capped at 2^30 bytes so the count fits uInt; a 3 GiB write, for example, runs as three
        // chunks.
        const uInt chunk = static_cast<uInt>(std::min<int64_t>(size, 1 << 30));
        stream->next_in = const_cast<Bytef*>(input);
        stream->avail_in = chunk;
        if (!deflateAndWrite(Z_NO_FLUSH))
            return false;
        input += chunk;
        size -= chunk;
    }
    return true;
}

// Both callers check that the zlib state exists before calling this.
bool ZipCompressionOutputStream::finish()
{
    finished = true;
    stream->next_in = nullptr;
    stream->avail_in = 0;
    return deflateAndWrite(Z_FINISH);
}

void ZipCompressionOutputStream::flush()
{
    if (stream != nullptr && !finished)
        finish();
    if (destination != nullptr)
        destination->flush();
}

int64_t ZipCompressionOutputStream::getPosition()
{
    // Counts compressed bytes on the destination, not the bytes written in.
    return destination != nullptr ? destination->getPosition() : 0;
}

} // namespace tarvex
