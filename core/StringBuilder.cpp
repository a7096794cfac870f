/*
 * Collects text bytes in a heap buffer. Every append goes through appendBytes, which gets space
 * from ensureRoomFor, copies the bytes and writes a zero after them, so getText is a C string
 * after each call. Numbers are first turned into a String and then appended as its bytes.
 */
#include "core/StringBuilder.h"

#include "core/CharPointer.h"

#include <cstring>

namespace tarvex {

namespace {
constexpr int64_t initialSize = 128;
}

StringBuilder::StringBuilder() : buffer(initialSize) {}

void StringBuilder::ensureRoomFor(int64_t count)
{
    // The terminator goes at index used + count, so there is room only while needed is strictly
    // below size.
    const int64_t needed = used + count;
    const int64_t size = buffer.getSize();
    if (needed < size)
        return;
    // Example: size 128, used 120, count 10 gives needed 130. 254 already covers it, so the buffer
    // becomes 255 bytes, with the extra byte left for the terminator.
    int64_t newSize = size * 2 - 2;
    while (newSize < needed)
        newSize *= 2;
    buffer.reallocate(newSize + 1);
}

void StringBuilder::appendBytes(const char* bytes, int64_t count)
{
    if (count <= 0)
        return;
    ensureRoomFor(count);
    std::memcpy(buffer.getData() + used, bytes, static_cast<size_t>(count));
    used += count;
    buffer[used] = 0;
}

void StringBuilder::append(const char* text, int64_t byteOffset)
{
    if (text == nullptr)
        return;
    const auto bytes = static_cast<int64_t>(std::strlen(text));
    // A negative offset counts as the start of the text.
    if (byteOffset < 0)
        byteOffset = 0;
    if (byteOffset < bytes)
        appendBytes(text + byteOffset, bytes - byteOffset);
}

void StringBuilder::append(const std::string& text)
{
    append(text.c_str());
}

void StringBuilder::append(const String& text)
{
    if (text.hasText())
        appendBytes(text.toRawUTF8(), text.byteSize(false));
}

void StringBuilder::append(char c)
{
    if (c != 0)
        appendBytes(&c, 1);
}

void StringBuilder::append(bool value)
{
    append(value ? "true" : "false");
}

void StringBuilder::append(double value, const char* format) { append(String(value, format)); }
void StringBuilder::append(int32_t value, const char* format) { append(String(value, format)); }
void StringBuilder::append(int64_t value, const char* format) { append(String(value, format)); }
void StringBuilder::append(uint32_t value, const char* format) { append(String(value, format)); }
void StringBuilder::append(uint64_t value, const char* format) { append(String(value, format)); }

void StringBuilder::prepend(char c, int n)
{
    if (n <= 0 || c == 0)
        return;
    ensureRoomFor(n);
    unsigned char* data = buffer.getData();
    // memmove is needed because source and destination overlap. ensureRoomFor has already left
    // space for n more bytes plus the terminator.
    std::memmove(data + n, data, static_cast<size_t>(used));
    std::memset(data, static_cast<unsigned char>(c), static_cast<size_t>(n));
    used += n;
    data[used] = 0;
}

int64_t StringBuilder::characterCount() const
{
    return UTF8CharPointer::countCharacters(getText());
}

String StringBuilder::toString() const
{
    return String(getText());
}

void StringBuilder::clear()
{
    buffer.allocate(initialSize);
    used = 0;
}

} // namespace tarvex
