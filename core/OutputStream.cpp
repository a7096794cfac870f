/*
 * Implements the formatting side of OutputStream on top of the subclass's write(). Binary values
 * go out as their raw in-memory bytes. The << operators turn values into Strings and pass them to
 * writeText, with neither UTF-16 nor a byte order mark. writeText either re-encodes the UTF-8 text
 * as little-endian UTF-16 into one buffer written in a single call, or writes the UTF-8 in runs
 * split at each lone line feed. setFailure keeps the first failure message and ignores later ones.
 */
#include "core/OutputStream.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace tarvex {

namespace {

// Writes sizeof(T) bytes of the value exactly as they sit in memory, so writeInt(1) writes 01 00
// 00 00 on a little-endian machine.
template <typename T>
bool writeValue(OutputStream& stream, T value)
{
    return stream.write(&value, static_cast<int64_t>(sizeof(T)));
}

// Formats into a 64-byte stack buffer, and snprintf truncates longer output. The writeText result
// is dropped, so the caller only gets the stream back.
template <typename T>
OutputStream& writeFormatted(OutputStream& stream, const char* format, T value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    stream.writeText(String(text), false, false);
    return stream;
}

// Decodes the next code point of valid UTF-8 (a String's own buffer).
char32_t nextCodePoint(const unsigned char*& p)
{
    const unsigned char lead = *p++;
    if (lead < 0x80)
        return lead;
    // The lead byte's high bits give the number of continuation bytes, and 0x3F >> trailing keeps
    // its payload bits: 0x1F for two-byte, 0x0F for three-byte and 0x07 for four-byte sequences.
    // The loop stops early at a byte that is not a continuation, leaving p on it.
    int trailing = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t code = lead & (0x3F >> trailing);
    while (trailing-- > 0 && (*p & 0xC0) == 0x80)
        code = (code << 6) | (*p++ & 0x3F);
    return code;
}

// Appends one 16-bit unit low byte first, which makes the output little-endian UTF-16.
void appendUnit(std::vector<unsigned char>& bytes, uint32_t unit)
{
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
}

} // namespace

void OutputStream::setFailure(const String& message)
{
    // Only the first failure is recorded; once the status is not OK, later messages are dropped
    // until resetStatus().
    if (status.isOK())
        status = Result::fail(message);
}

bool OutputStream::writeText(const String& text, bool asUTF16, bool writeByteOrderMark)
{
    const char* raw = text.toRawUTF8();
    if (asUTF16)
    {
        // The whole UTF-16 text is built in memory and handed to write() in one call.
        std::vector<unsigned char> bytes;
        if (writeByteOrderMark)
            bytes.insert(bytes.end(), {0xFF, 0xFE});
        char32_t previous = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(raw); p != nullptr && *p != 0;)
        {
            const char32_t code = nextCodePoint(p);
            // A line feed not preceded by a carriage return gets one inserted first, so "\r\n" in
            // the input passes through unchanged.
            if (code == '\n' && previous != '\r')
                appendUnit(bytes, '\r');
            // Above U+FFFF the code point becomes a surrogate pair: U+1F600 minus 0x10000 is
            // 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            if (code > 0xFFFF)
            {
                appendUnit(bytes, 0xD800 + ((code - 0x10000) >> 10));
                appendUnit(bytes, 0xDC00 + ((code - 0x10000) & 0x3FF));
            }
            else
                appendUnit(bytes, code);
            previous = code;
        }
        // An empty text without a byte order mark writes nothing and succeeds.
        return bytes.empty() || write(bytes.data(), static_cast<int64_t>(bytes.size()));
    }

    // A null buffer is treated as an empty text.
    if (raw == nullptr)
        return true;
    const size_t size = std::strlen(raw);
    size_t runStart = 0;
    for (size_t i = 0; i < size; ++i)
    {
        // Only a line feed not preceded by a carriage return splits the output. For "a\nb" the
        // loop writes "a" and "\r", then the tail "\nb", giving "a\r\nb".
        if (raw[i] != '\n' || (i > 0 && raw[i - 1] == '\r'))
            continue;
        // The line feed itself opens the next run.
        if (!write(raw + runStart, static_cast<int64_t>(i - runStart)) || !write("\r", 1))
            return false;
        runStart = i;
    }
    // runStart equals size only for an empty text; otherwise the run from the last split to the
    // end is still pending.
    return runStart == size || write(raw + runStart, static_cast<int64_t>(size - runStart));
}

bool OutputStream::writeChar(char value) { return writeValue(*this, value); }
bool OutputStream::writeShort(int16_t value) { return writeValue(*this, value); }
bool OutputStream::writeUShort(uint16_t value) { return writeValue(*this, value); }
bool OutputStream::writeInt(int32_t value) { return writeValue(*this, value); }
bool OutputStream::writeUInt(uint32_t value) { return writeValue(*this, value); }
bool OutputStream::writeInt64(int64_t value) { return writeValue(*this, value); }
bool OutputStream::writeUInt64(uint64_t value) { return writeValue(*this, value); }
bool OutputStream::writeFloat(float value) { return writeValue(*this, value); }
bool OutputStream::writeDouble(double value) { return writeValue(*this, value); }
// A bool is stored as one byte, 1 or 0, not as sizeof(bool) bytes.
bool OutputStream::writeBool(bool value) { return writeValue(*this, static_cast<uint8_t>(value ? 1 : 0)); }
bool OutputStream::writeByte(uint8_t value) { return writeValue(*this, value); }

bool OutputStream::writeString(const char* text)
{
    // A null text writes nothing and reports success.
    return text == nullptr || write(text, static_cast<int64_t>(std::strlen(text)));
}

OutputStream& OutputStream::operator<<(bool value)
{
    writeText(String(value ? "true" : "false"), false, false);
    return *this;
}

OutputStream& OutputStream::operator<<(short value) { return writeFormatted(*this, "%i", static_cast<int>(value)); }
OutputStream& OutputStream::operator<<(int value) { return writeFormatted(*this, "%i", value); }
OutputStream& OutputStream::operator<<(long value) { return writeFormatted(*this, "%ld", value); }
OutputStream& OutputStream::operator<<(long long value) { return writeFormatted(*this, "%lld", value); }
OutputStream& OutputStream::operator<<(unsigned short value) { return writeFormatted(*this, "%u", static_cast<unsigned>(value)); }
OutputStream& OutputStream::operator<<(unsigned int value) { return writeFormatted(*this, "%u", value); }
OutputStream& OutputStream::operator<<(unsigned long value) { return writeFormatted(*this, "%lu", value); }
OutputStream& OutputStream::operator<<(unsigned long long value) { return writeFormatted(*this, "%llu", value); }

OutputStream& OutputStream::operator<<(float value)
{
    // Promoted to double and formatted by String, which writes "0" for zero and switches to "%e"
    // outside 1e-6 to 1e6 in magnitude, so 2e7 comes out as "2.000000e+07".
    writeText(String(static_cast<double>(value), "%f"), false, false);
    return *this;
}

OutputStream& OutputStream::operator<<(double value)
{
    writeText(String(value, "%f"), false, false);
    return *this;
}

OutputStream& OutputStream::operator<<(char value)
{
    // A one-character C string, which String then decodes as UTF-8.
    const char text[2] = {value, 0};
    writeText(String(text), false, false);
    return *this;
}

OutputStream& OutputStream::operator<<(wchar_t value)
{
    // The wchar_t is taken as a single code point.
    writeText(String(static_cast<char32_t>(value)), false, false);
    return *this;
}

OutputStream& OutputStream::operator<<(const char* text)
{
    writeText(String(text), false, false);
    return *this;
}

OutputStream& OutputStream::operator<<(const String& text)
{
    writeText(text, false, false);
    return *this;
}

} // namespace tarvex
