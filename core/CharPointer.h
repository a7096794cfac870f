#pragma once

#include "core/ReferenceCountedObject.h"

#include <cstdint>

namespace tarvex {

enum class EncodingType
{
    UTF8 = 0
};

template <EncodingType encoding>
class CharPointer;

// The shared text of String: a NUL-terminated UTF-8 buffer allocated with
// malloc and owned by this object. Indices count code points; every walk
// stops at the terminator, even when a lead byte announces more bytes than
// the text has left.
template <>
class CharPointer<EncodingType::UTF8> : public ReferenceCountedObject<CharPointer<EncodingType::UTF8>>
{
public:
    // Takes ownership of `buffer` (malloc'd, NUL-terminated, not null).
    explicit CharPointer(char* buffer) : buffer(buffer) {}

    ~CharPointer() override;

    // Address of the character at `index`; the terminator when the text is shorter.
    virtual const char* pointerAt(int64_t index) const;
    virtual const char* pointerAt(int32_t index) const;

    virtual bool isSameBuffer(const CharPointer& other) const;

    // Character index of the last occurrence of `other`'s text, or -1.
    virtual int64_t lastIndexOf(const CharPointer& other) const;

    // length - 1; -1 when empty.
    virtual int64_t lastCharacterIndex() const;

    // 0 past the end.
    virtual char32_t codePointAt(int64_t index) const;

    // strlen, plus 1 for the terminator when asked.
    virtual int64_t byteSize(bool withTerminator) const;

    virtual void freeBuffer();

    // Byte-wise equality including the terminator.
    virtual bool equalsText(const CharPointer& other) const;

    const char* getBuffer() const { return buffer; }

    // ---- UTF-8 walking, shared with String and StringBuilder ----

    // Trailing bytes announced by a lead byte (the Unicode reference table).
    static int trailingBytes(unsigned char lead);

    // Start of the next character; never steps over the terminator.
    static const char* next(const char* p);

    // Code point of the character at `p`. Decoding stops at the first byte
    // that is not a continuation byte; leads announcing 4 or 5 trailing bytes
    // give 0.
    static char32_t decode(const char* p);

    // Number of characters of a NUL-terminated text.
    static int64_t countCharacters(const char* text);

    // Character index of the last occurrence of `needle` starting at or
    // before character `upTo`, or -1.
    static int64_t lastIndexOf(const char* text, const char* needle, int64_t upTo);

    // Whether `needle` occurs at `p`: first code point, then the bytes.
    static bool matchesAt(const char* p, const char* needle, int64_t needleBytes);

protected:
    void onRelease() override { freeBuffer(); }

private:
    char* buffer;
};

using UTF8CharPointer = CharPointer<EncodingType::UTF8>;

} // namespace tarvex
