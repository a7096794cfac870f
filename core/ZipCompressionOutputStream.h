#pragma once

#include "core/HeapBlock.h"
#include "core/OutputStream.h"
#include "core/Uncopyable.h"

struct z_stream_s;

namespace tarvex {

// Deflates everything written through it into one zlib stream (header and
// Adler-32 trailer) on the destination stream, which it owns.
class ZipCompressionOutputStream : public OutputStream, private Uncopyable
{
public:
    // Takes `destination` over and sets the caller's pointer to null. The
    // level is zlib's: -1 (default) or 0 to 9.
    ZipCompressionOutputStream(OutputStream*& destination, int level);
    // Finishes the stream if flush() did not, then deletes the destination.
    ~ZipCompressionOutputStream() override;

    bool write(const void* data, int64_t size) override;
    // Ends the compressed stream and flushes the destination; further writes fail.
    void flush() override;
    int64_t getPosition() override;
    // Compressed output cannot be moved in.
    bool setPosition(int64_t) override { return false; }

private:
    bool deflateAndWrite(int flushMode);
    bool finish();

    OutputStream* destination;
    z_stream_s* stream = nullptr;
    bool finished = false;
    HeapBlock<unsigned char> buffer;
};

} // namespace tarvex
