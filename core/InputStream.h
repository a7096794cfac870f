#pragma once

#include "core/String.h"

#include <cstdint>

namespace tarvex {

// A source of bytes with a position.
class InputStream
{
public:
    virtual ~InputStream() = default;

    // Returns the number of bytes read, 0 at the end or on failure.
    virtual int64_t read(void* buffer, int64_t size) = 0;
    virtual int64_t getPosition() = 0;
    virtual bool setPosition(int64_t position) = 0;
    virtual bool isExhausted() = 0;
    // Negative when the length is unknown.
    virtual int64_t getTotalLength() = 0;

    // The unknown (negative) total is passed on as it is.
    int64_t getNumBytesRemaining();
    // Up to `length` bytes, fewer when the stream ends first.
    String readString(int64_t length);
    // Everything up to the end of the stream.
    String readEntireStreamAsString();
    void skipNextBytes(int64_t count);
};

} // namespace tarvex
