#pragma once

#include "core/Array.h"
#include "core/CharPointer.h"

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace tarvex {

// Immutable text sharing one reference-counted UTF-8 buffer among its copies.
// Indices and lengths count code points. A default String has no text: it
// is empty and equals nothing. Containers move Strings as raw bytes and take
// all-zero bytes for a default String, so the two fields below are all there
// is. Copies may be used by one thread at a time only (plain counts).
class String
{
public:
    String() = default;

    // Decoded and re-encoded: valid UTF-8 comes out unchanged. Null gives no text.
    String(const char* utf8);
    // Characters [startChar, min(endChar, length)) of the text.
    String(const char* utf8, int64_t startChar, int64_t endChar = std::numeric_limits<int64_t>::max());
    explicit String(const std::string& utf8);
    // NUL-terminated; a lone surrogate or a code point above U+10FFFF becomes U+FFFD.
    explicit String(const char16_t* utf16);
    explicit String(const char32_t* utf32);
    explicit String(char32_t codePoint);

    // "true"/"false" with `asWords`, "1"/"0" without.
    String(bool value, bool asWords);
    // 0 gives "0"; a magnitude strictly between 1e-6 and 1e6 uses `format`, anything else "%e".
    String(double value, const char* format);
    String(int32_t value, const char* format);
    String(int64_t value, const char* format);
    String(uint32_t value, const char* format);
    String(uint64_t value, const char* format);
    // "0x" and the address in hexadecimal.
    explicit String(const void* pointer);

    String(const String& other);
    String(String&& other) noexcept;
    ~String();

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator=(const char* utf8);
    String& operator=(const std::string& utf8);

    int64_t length() const { return numCharacters; }
    bool isEmpty() const { return pointer == nullptr || numCharacters == 0; }
    bool hasText() const { return pointer != nullptr; }
    // Null when there is no text.
    const char* toRawUTF8() const { return pointer != nullptr ? pointer->getBuffer() : nullptr; }
    // 0 when there is no text.
    int64_t byteSize(bool withTerminator) const;
    // 0 outside the text.
    char32_t codePointAt(int64_t index) const;
    UTF8CharPointer* getCharPointer() const { return pointer; }

    // Numbers are parsed in the "C" locale: leading white space skipped, the
    // longest valid prefix taken, 0 when nothing parses.
    std::string toStdString() const;
    int16_t toShort() const;
    int32_t toInt() const;
    int64_t toInt64() const;
    uint16_t toUShort() const;
    uint32_t toUInt() const;
    uint64_t toUInt64() const;
    float toFloat() const;
    double toDouble() const;
    // "true", "TRUE", "True" and "false", "FALSE", "False"; otherwise toInt() != 0.
    bool toBool() const;
    // NUL-terminated arrays allocated with malloc; the caller frees them.
    char16_t* toUTF16() const;
    char32_t* toUTF32() const;

    bool equalsIgnoreCase(const String& other) const;

    // Character index of the first occurrence at or after `from`, or -1.
    int64_t indexOf(const String& needle, int64_t from = 0) const;
    bool contains(const String& needle, int64_t from = 0) const { return indexOf(needle, from) >= 0; }
    bool contains(char32_t codePoint, int64_t from = 0) const;
    // Character index of the last occurrence starting at or before `upTo`, or -1.
    int64_t lastIndexOf(const String& needle, int64_t upTo = std::numeric_limits<int64_t>::max()) const;
    // Non-overlapping occurrences from character `from`.
    int64_t countOf(const String& needle, int64_t from = 0) const;
    bool endsWith(const String& suffix) const;
    int32_t hashCode() const;

    // A right side without text appends "<null>"; an empty one returns this string.
    String operator+(const String& other) const;
    String operator+(const char* other) const;
    String operator+(const std::string& other) const;

    // Characters [start, min(end, length)).
    String substring(int64_t start, int64_t end) const;
    String substringFrom(int64_t start) const;
    // Drops leading `codePoint`s, keeping at least the last character.
    String trimStart(char32_t codePoint) const;
    // Scans on after each replacement, so it never replaces inside one.
    String replaceAll(const String& search, const String& replacement) const;
    // One code point to one code point through the case tables.
    String toUpperCase() const;
    String toLowerCase() const;

    // Number of "\n" plus one.
    int64_t lineCount() const;
    // Runs of text between "\n"s; an empty line shows as a "\n" element.
    Array<String> lines() const;

private:
    // Takes a reference to `shared` (which may be null).
    String(UTF8CharPointer* shared, int64_t numCharacters);

    static String fromCodePoints(const char32_t* codePoints, int64_t count);
    static String fromBuffer(char* ownedBuffer, int64_t numCharacters);
    // Copies well-formed UTF-8 bytes holding `numCharacters` characters.
    static String fromBytes(const char* bytes, int64_t byteCount, int64_t numCharacters);
    static String decodedFrom(const char* utf8, int64_t startChar, int64_t endChar);

    void release();

    UTF8CharPointer* pointer = nullptr;
    int64_t numCharacters = 0;
};

// Byte-wise; false when either side has no text.
bool operator==(const String& left, const String& right);
inline bool operator!=(const String& left, const String& right) { return !(left == right); }

String operator+(const char* left, const String& right);

// The text, or "<null>" when there is none.
std::ostream& operator<<(std::ostream& stream, const String& text);

} // namespace tarvex
