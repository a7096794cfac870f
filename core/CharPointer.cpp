/*
 * Keeps text as a malloc'd, NUL-terminated UTF-8 buffer read by code-point index. The static
 * walkers trailingBytes, next and decode do the byte work, and the instance methods build on them
 * by walking from the start of the buffer. Each index lookup therefore costs time linear in the
 * index.
 */
#include "core/CharPointer.h"

#include <cstdlib>
#include <cstring>

namespace tarvex {

UTF8CharPointer::~CharPointer()
{
    // freeBuffer nulls the pointer, so running after onRelease has freed the buffer frees only
    // null, which std::free ignores.
    freeBuffer();
}

const char* UTF8CharPointer::pointerAt(int64_t index) const
{
    const char* p = buffer;
    // Each step moves one character. A negative index takes no step and gives the start, and an
    // index past the end stops on the terminator. For "aé" (61 C3 A9), index 1 gives the C3 byte.
    for (int64_t i = 0; i < index && *p != 0; ++i)
        p = next(p);
    return p;
}

const char* UTF8CharPointer::pointerAt(int32_t index) const
{
    return pointerAt(static_cast<int64_t>(index));
}

bool UTF8CharPointer::isSameBuffer(const CharPointer& other) const
{
    return buffer == other.buffer;
}

int64_t UTF8CharPointer::lastIndexOf(const CharPointer& other) const
{
    return lastIndexOf(buffer, other.buffer, INT64_MAX);
}

int64_t UTF8CharPointer::lastCharacterIndex() const
{
    // An empty text counts 0 characters, giving -1.
    return countCharacters(buffer) - 1;
}

char32_t UTF8CharPointer::codePointAt(int64_t index) const
{
    return index < 0 ? 0 : decode(pointerAt(index));
}

int64_t UTF8CharPointer::byteSize(bool withTerminator) const
{
    return static_cast<int64_t>(std::strlen(buffer)) + (withTerminator ? 1 : 0);
}

void UTF8CharPointer::freeBuffer()
{
    std::free(buffer);
    buffer = nullptr;
}

bool UTF8CharPointer::equalsText(const CharPointer& other) const
{
    return std::strcmp(buffer, other.buffer) == 0;
}

int UTF8CharPointer::trailingBytes(unsigned char lead)
{
    // Continuation bytes 0x80 to 0xBF land here too, so a stray one counts as a character of its
    // own.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

const char* UTF8CharPointer::next(const char* p)
{
    if (*p == 0)
        return p;
    const int trailing = trailingBytes(static_cast<unsigned char>(*p));
    ++p;
    for (int i = 0; i < trailing && *p != 0; ++i)
        ++p;
    return p;
}

char32_t UTF8CharPointer::decode(const char* p)
{
    static const unsigned char payloadMasks[4] = { 0x7F, 0x1F, 0x0F, 0x07 };
    const auto lead = static_cast<unsigned char>(*p);
    const int trailing = trailingBytes(lead);
    if (trailing > 3)
        return 0;
    // For C3 A9: 0xC3 & 0x1F = 3, then (3 << 6) | (0xA9 & 0x3F) = 0xE9.
    char32_t codePoint = lead & payloadMasks[trailing];
    for (int i = 1; i <= trailing; ++i)
    {
        const auto b = static_cast<unsigned char>(p[i]);
        if ((b & 0xC0) != 0x80) // also stops at the terminator
            break;
        codePoint = (codePoint << 6) | (b & 0x3F);
    }
    return codePoint;
}

int64_t UTF8CharPointer::countCharacters(const char* text)
{
    int64_t count = 0;
    for (const char* p = text; *p != 0; p = next(p))
        ++count;
    return count;
}

bool UTF8CharPointer::matchesAt(const char* p, const char* needle, int64_t needleBytes)
{
    return decode(p) == decode(needle) && std::strncmp(p, needle, static_cast<size_t>(needleBytes)) == 0;
}

int64_t UTF8CharPointer::lastIndexOf(const char* text, const char* needle, int64_t upTo)
{
    const auto needleBytes = static_cast<int64_t>(std::strlen(needle));
    if (needleBytes == 0)
        return -1;
    int64_t found = -1;
    int64_t index = 0;
    for (const char* p = text; *p != 0 && index <= upTo; p = next(p), ++index)
        if (matchesAt(p, needle, needleBytes))
            found = index;
    return found;
}

} // namespace tarvex
