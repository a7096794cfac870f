#pragma once

#include "core/HeapBlock.h"
#include "core/InputStream.h"
#include "core/Uncopyable.h"

struct z_stream_s;

namespace tarvex {

// Inflates a zlib stream read from a source stream, which it owns. Positions
// count decompressed bytes; moving back restarts from the source's position
// at construction.
class ZipDecompressionInputStream : public InputStream, private Uncopyable
{
public:
    // Takes `source` over and sets the caller's pointer to null.
    explicit ZipDecompressionInputStream(InputStream*& source);
    ~ZipDecompressionInputStream() override;

    int64_t read(void* buffer, int64_t size) override;
    int64_t getPosition() override { return position; }
    bool setPosition(int64_t newPosition) override;
    // True after the end of the compressed stream, or of data that cannot be inflated.
    bool isExhausted() override { return streamEnded; }
    // Unknown until everything has been inflated.
    int64_t getTotalLength() override { return -1; }

private:
    InputStream* source;
    z_stream_s* stream = nullptr;
    int64_t sourceStart = 0;
    HeapBlock<unsigned char> inputBuffer;
    int64_t position = 0;
    int64_t bytesReadFromSource = 0;
    bool streamEnded = false;
};

} // namespace tarvex
