#pragma once

#include "core/HeapBlock.h"
#include "core/String.h"
#include "core/Uncopyable.h"

#include <cstdint>
#include <string>

namespace tarvex {

// Appends text into a growable byte buffer that always keeps a zero byte
// after the used bytes. Numbers follow the same rules as String's.
class StringBuilder : private Uncopyable
{
public:
    StringBuilder();

    // The C string from byte `byteOffset` on; null, or an offset past its end, appends nothing.
    void append(const char* text, int64_t byteOffset = 0);
    void append(const std::string& text);
    // A String without text appends nothing.
    void append(const String& text);
    // A zero byte appends nothing: it would end the text.
    void append(char c);
    // "true" or "false".
    void append(bool value);
    void append(double value, const char* format);
    void append(int32_t value, const char* format);
    void append(int64_t value, const char* format);
    void append(uint32_t value, const char* format);
    void append(uint64_t value, const char* format);

    // `n` copies of `c` in front of the text.
    void prepend(char c, int n = 1);

    // Used bytes.
    int64_t length() const { return used; }
    int64_t byteSize(bool withTerminator) const { return used + (withTerminator ? 1 : 0); }
    int64_t characterCount() const;
    String toString() const;

    // Back to 128 zero bytes.
    void clear();

    int64_t getBufferSize() const { return buffer.getSize(); }
    const char* getText() const { return reinterpret_cast<const char*>(buffer.getData()); }

private:
    void appendBytes(const char* bytes, int64_t count);
    void ensureRoomFor(int64_t count);

    HeapBlock<unsigned char, StandardAllocator> buffer;
    int64_t used = 0;
};

} // namespace tarvex
