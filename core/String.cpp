/*
 * String holds a shared, reference-counted UTF8CharPointer plus a cached character count. Copies
 * share the buffer, while every derived string gets a fresh malloc'd buffer handed to fromBuffer.
 * Text in other encodings is first turned into an array of code points, which fromCodePoints
 * encodes to UTF-8. Numbers are formatted under a temporary "C" locale and parsed with the classic
 * locale, so text round-trips whatever the host locale is. A null buffer (a default String)
 * differs from an empty text: several operations treat null as absent, and == is false when either
 * side is null.
 */
#include "core/String.h"

#include "core/CaseTables.h"
#include "core/HashMap.h"
#include "core/HeapBlock.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <locale>
#include <sstream>

namespace tarvex {

namespace {

// Largest Unicode code point; anything above it is encoded as replacementCharacter.
constexpr char32_t maxCodePoint = 0x10FFFF;
constexpr char32_t replacementCharacter = 0xFFFD;
// floatBufferSize only limits snprintf; formatted() always allocates a buffer of integerBufferSize
// bytes, so no limit may exceed 64.
constexpr size_t floatBufferSize = 48;
constexpr size_t integerBufferSize = 64;

// Number of UTF-8 bytes for a code point; for example 0x20AC is below 0x10000 and takes 3.
int encodedSize(char32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    return 4;
}

// Writes 1 to 4 bytes without a terminator and returns the position just past them. For 0xE9 (two
// bytes) it writes 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
char* encode(char32_t codePoint, char* out)
{
    switch (encodedSize(codePoint))
    {
        case 1:
            *out++ = static_cast<char>(codePoint);
            break;
        case 2:
            *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
            break;
        case 3:
            *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
            break;
        default:
            *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
            break;
    }
    return out;
}

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// printf follows the process locale, which a host may have set to one with a
// decimal comma; the text must read back in the "C" locale.
class CLocaleScope
{
public:
    // The "C" locale is created once per process. uselocale switches only the calling thread and
    // returns the locale it replaces. If newlocale failed, nothing is switched and nothing is
    // restored later.
    CLocaleScope()
    {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        previous = cLocale != static_cast<locale_t>(nullptr) ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
    }

    ~CLocaleScope()
    {
        if (previous != static_cast<locale_t>(nullptr))
            uselocale(previous);
    }

    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    // Null when no switch happened; the destructor then leaves the thread's locale alone.
    locale_t previous;
};

// Output longer than bufferSize - 1 bytes is truncated by snprintf. The locale switch lasts only
// for this call.
template <typename T>
String formatted(const char* format, T value, size_t bufferSize)
{
    char buffer[integerBufferSize] = {};
    CLocaleScope cLocale;
    std::snprintf(buffer, bufferSize, format, value);
    return String(buffer);
}

template <typename T>
T parse(const String& text)
{
    std::istringstream stream(text.hasText() ? text.toRawUTF8() : "");
    stream.imbue(std::locale::classic());
    T value = 0;
    stream >> value;
    return value;
}

} // namespace

// ---- Construction ----

String::String(UTF8CharPointer* shared, int64_t numCharacters) : pointer(shared), numCharacters(numCharacters)
{
    // Every String holding the buffer owns one reference, taken here.
    if (pointer != nullptr)
        pointer->incReferenceCount();
}

// The malloc'd buffer passes to a new UTF8CharPointer, and the constructor above takes its first
// reference. numCharacters is trusted as given and not checked against the bytes.
String String::fromBuffer(char* ownedBuffer, int64_t numCharacters)
{
    return String(new UTF8CharPointer(ownedBuffer), numCharacters);
}

// Two passes: the first measures the UTF-8 size, the second encodes. For {0x41, 0x1F600} that is 1
// + 4 = 5 bytes plus the terminator.
String String::fromCodePoints(const char32_t* codePoints, int64_t count)
{
    // A 0 ends the text.
    int64_t n = 0;
    int64_t bytes = 0;
    for (; n < count && codePoints[n] != 0; ++n)
        bytes += encodedSize(codePoints[n] > maxCodePoint ? replacementCharacter : codePoints[n]);

    // The result always has a buffer, even for zero code points, so it is an empty text and not a
    // null one.
    auto* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(bytes + 1)));
    char* out = buffer;
    for (int64_t i = 0; i < n; ++i)
        out = encode(codePoints[i] > maxCodePoint ? replacementCharacter : codePoints[i], out);
    *out = 0;
    return fromBuffer(buffer, n);
}

// Decodes the whole text, then clamps the range: "abcde" with 1 and 3 gives "bc". An end past the
// text is cut to its length, and an empty range gives an empty, non-null String. A null input
// gives a null String.
String String::decodedFrom(const char* utf8, int64_t startChar, int64_t endChar)
{
    if (utf8 == nullptr)
        return String();
    // One extra slot keeps the block non-empty when the text is empty.
    const int64_t count = UTF8CharPointer::countCharacters(utf8);
    HeapBlock<char32_t> codePoints(count + 1);
    int64_t i = 0;
    for (const char* p = utf8; *p != 0; p = UTF8CharPointer::next(p))
        codePoints[i++] = UTF8CharPointer::decode(p);

    startChar = std::max<int64_t>(startChar, 0);
    endChar = std::min(endChar, count);
    if (endChar <= startChar)
        return fromCodePoints(codePoints.getData(), 0);
    return fromCodePoints(codePoints.getData() + startChar, endChar - startChar);
}

// The largest int64_t as end means "to the end of the text".
String::String(const char* utf8) : String(decodedFrom(utf8, 0, std::numeric_limits<int64_t>::max())) {}

String::String(const char* utf8, int64_t startChar, int64_t endChar) : String(decodedFrom(utf8, startChar, endChar)) {}

String::String(const std::string& utf8) : String(utf8.c_str()) {}

// A null input leaves the String null. Reading utf16[i + 1] at the last unit hits the terminating
// 0, which fails the low-surrogate test.
String::String(const char16_t* utf16)
{
    if (utf16 == nullptr)
        return;
    int64_t units = 0;
    while (utf16[units] != 0)
        ++units;
    HeapBlock<char32_t> codePoints(units + 1);
    int64_t n = 0;
    for (int64_t i = 0; i < units; ++i)
    {
        const char32_t unit = utf16[i];
        // A valid pair combines as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 for D83D DE00. A lone
        // surrogate becomes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
        {
            codePoints[n++] = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
            ++i;
        }
        else
            codePoints[n++] = isSurrogate(unit) ? replacementCharacter : unit;
    }
    *this = fromCodePoints(codePoints.getData(), n);
}

// A null input leaves the String null; otherwise the text runs up to the first 0.
String::String(const char32_t* utf32)
{
    if (utf32 == nullptr)
        return;
    int64_t n = 0;
    while (utf32[n] != 0)
        ++n;
    *this = fromCodePoints(utf32, n);
}

String::String(char32_t codePoint) : String(fromCodePoints(&codePoint, 1)) {}

// asWords selects "true"/"false" over "1"/"0".
String::String(bool value, bool asWords) : String(asWords ? (value ? "true" : "false") : (value ? "1" : "0")) {}

// Zero gives "0" whatever the format. Magnitudes outside the open range 1e-6 to 1e6 always use
// "%e" and ignore `format`, so 1234567.0 gives "1.234567e+06". Inside the range, `format` is used,
// or "%f" when it is null, so 0.5 gives "0.500000".
String::String(double value, const char* format)
{
    if (value == 0)
    {
        *this = String("0");
        return;
    }
    const double magnitude = std::fabs(value);
    const bool inRange = magnitude > 1e-6 && magnitude < 1e6;
    *this = formatted(inRange && format != nullptr ? format : (inRange ? "%f" : "%e"), value, floatBufferSize);
}

String::String(int32_t value, const char* format) : String(formatted(format != nullptr ? format : "%d", value, integerBufferSize)) {}

String::String(int64_t value, const char* format)
    : String(formatted(format != nullptr ? format : "%" PRId64, value, integerBufferSize))
{
}

String::String(uint32_t value, const char* format) : String(formatted(format != nullptr ? format : "%u", value, integerBufferSize)) {}

String::String(uint64_t value, const char* format)
    : String(formatted(format != nullptr ? format : "%" PRIu64, value, integerBufferSize))
{
}

// "%p" already writes "0x" (or "(nil)"), so the prefix is ours and the digits plain.
String::String(const void* pointer)
    : String(formatted("0x%" PRIxPTR, reinterpret_cast<uintptr_t>(pointer), integerBufferSize))
{
}

String::String(const String& other) : String(other.pointer, other.numCharacters) {}

// The source is left null with zero characters, so its destructor releases nothing.
String::String(String&& other) noexcept : pointer(other.pointer), numCharacters(other.numCharacters)
{
    other.pointer = nullptr;
    other.numCharacters = 0;
}

String::~String()
{
    release();
}

// The fields are cleared before the decrement, because the last decrement deletes the buffer.
void String::release()
{
    UTF8CharPointer* old = pointer;
    pointer = nullptr;
    numCharacters = 0;
    if (old != nullptr)
        old->decReferenceCount();
}

// Sharing the same buffer already means equal content, so nothing changes. The new reference is
// taken before the old one is dropped.
String& String::operator=(const String& other)
{
    if (this == &other || pointer == other.pointer)
        return *this;
    if (other.pointer != nullptr)
        other.pointer->incReferenceCount();
    release();
    pointer = other.pointer;
    numCharacters = other.numCharacters;
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other)
    {
        release();
        pointer = other.pointer;
        numCharacters = other.numCharacters;
        other.pointer = nullptr;
        other.numCharacters = 0;
    }
    return *this;
}

String& String::operator=(const char* utf8)
{
    // Assigning the String's own raw buffer is a no-op. A null pointer makes this String null.
    if (utf8 == nullptr || utf8 != toRawUTF8())
        *this = String(utf8);
    return *this;
}

String& String::operator=(const std::string& utf8)
{
    return *this = String(utf8);
}

// ---- Access and conversion ----

int64_t String::byteSize(bool withTerminator) const
{
    return pointer != nullptr ? pointer->byteSize(withTerminator) : 0;
}

// Returns 0 for a null String or an index outside 0 to numCharacters - 1.
char32_t String::codePointAt(int64_t index) const
{
    if (pointer == nullptr || index < 0 || index >= numCharacters)
        return 0;
    return pointer->codePointAt(index);
}

std::string String::toStdString() const
{
    return pointer != nullptr ? std::string(pointer->getBuffer()) : std::string();
}

int16_t String::toShort() const { return parse<int16_t>(*this); }
int32_t String::toInt() const { return parse<int32_t>(*this); }
int64_t String::toInt64() const { return parse<int64_t>(*this); }
uint16_t String::toUShort() const { return parse<uint16_t>(*this); }
uint32_t String::toUInt() const { return parse<uint32_t>(*this); }
uint64_t String::toUInt64() const { return parse<uint64_t>(*this); }
float String::toFloat() const { return parse<float>(*this); }
double String::toDouble() const { return parse<double>(*this); }

// Only the three listed spellings of each word are recognised, compared exactly. Anything else
// falls back to toInt(), so "yes" and " true" are false and "7" is true.
bool String::toBool() const
{
    const char* text = toRawUTF8();
    if (text != nullptr)
    {
        for (const char* word : { "true", "TRUE", "True" })
            if (std::strcmp(text, word) == 0)
                return true;
        for (const char* word : { "false", "FALSE", "False" })
            if (std::strcmp(text, word) == 0)
                return false;
    }
    return toInt() != 0;
}

// Counts the UTF-16 units first (two for code points from U+10000), then fills a malloc'd,
// zero-terminated array that the caller releases with free(). A null String gives an array holding
// only the terminator.
char16_t* String::toUTF16() const
{
    int64_t units = 0;
    const char* text = pointer != nullptr ? pointer->getBuffer() : "";
    for (const char* p = text; *p != 0; p = UTF8CharPointer::next(p))
        units += UTF8CharPointer::decode(p) >= 0x10000 ? 2 : 1;

    auto* result = static_cast<char16_t*>(std::malloc(static_cast<size_t>(units + 1) * sizeof(char16_t)));
    char16_t* out = result;
    for (const char* p = text; *p != 0; p = UTF8CharPointer::next(p))
    {
        const char32_t c = UTF8CharPointer::decode(p);
        if (c >= 0x10000)
        {
            *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            *out++ = static_cast<char16_t>(c);
    }
    *out = 0;
    return result;
}

char32_t* String::toUTF32() const
{
    // Sized from the cached character count, so that count must match the buffer's code points.
    auto* result = static_cast<char32_t*>(std::malloc(static_cast<size_t>(numCharacters + 1) * sizeof(char32_t)));
    char32_t* out = result;
    if (pointer != nullptr)
        for (const char* p = pointer->getBuffer(); *p != 0; p = UTF8CharPointer::next(p))
            *out++ = UTF8CharPointer::decode(p);
    *out = 0;
    return result;
}

// ---- Comparison and search ----

bool operator==(const String& left, const String& right)
{
    const UTF8CharPointer* a = left.getCharPointer();
    const UTF8CharPointer* b = right.getCharPointer();
    // A null side never compares equal, not even to another null String.
    return a != nullptr && b != nullptr && a->equalsText(*b);
}

bool String::equalsIgnoreCase(const String& other) const
{
    // Both sides are lowercased code point by code point, so two null Strings are not equal here
    // either.
    return toLowerCase() == other.toLowerCase();
}

// Returns a character index, not a byte offset. An empty or null needle gives -1, and a negative
// `from` counts as 0. The search steps one character at a time and compares the needle's bytes:
// "banana".indexOf("na", 3) checks index 3 ('a'), then matches at 4.
int64_t String::indexOf(const String& needle, int64_t from) const
{
    if (pointer == nullptr || needle.pointer == nullptr || needle.numCharacters == 0)
        return -1;
    from = std::max<int64_t>(from, 0);
    if (from >= numCharacters || needle.numCharacters > numCharacters)
        return -1;
    const char* needleText = needle.pointer->getBuffer();
    const int64_t needleBytes = needle.byteSize(false);
    int64_t index = from;
    for (const char* p = pointer->pointerAt(from); *p != 0; p = UTF8CharPointer::next(p), ++index)
        if (UTF8CharPointer::matchesAt(p, needleText, needleBytes))
            return index;
    return -1;
}

bool String::contains(char32_t codePoint, int64_t from) const
{
    return indexOf(String(codePoint), from) >= 0;
}

int64_t String::lastIndexOf(const String& needle, int64_t upTo) const
{
    if (pointer == nullptr || needle.pointer == nullptr)
        return -1;
    return UTF8CharPointer::lastIndexOf(pointer->getBuffer(), needle.pointer->getBuffer(), upTo);
}

// Matches do not overlap, because a match skips the needle's bytes: "aaaa".countOf("aa") is 2.
int64_t String::countOf(const String& needle, int64_t from) const
{
    if (pointer == nullptr || needle.pointer == nullptr || needle.numCharacters == 0)
        return 0;
    const char* needleText = needle.pointer->getBuffer();
    const int64_t needleBytes = needle.byteSize(false);
    int64_t count = 0;
    const char* p = pointer->pointerAt(std::max<int64_t>(from, 0));
    while (*p != 0)
    {
        if (UTF8CharPointer::matchesAt(p, needleText, needleBytes))
        {
            ++count;
            p += needleBytes;
        }
        else
            p = UTF8CharPointer::next(p);
    }
    return count;
}

bool String::endsWith(const String& suffix) const
{
    if (pointer == nullptr || suffix.pointer == nullptr)
        return false;
    const int64_t textBytes = byteSize(false);
    const int64_t suffixBytes = suffix.byteSize(false);
    // The comparison is over bytes, so an empty suffix matches any non-null text.
    return suffixBytes <= textBytes
           && std::memcmp(pointer->getBuffer() + textBytes - suffixBytes, suffix.pointer->getBuffer(), static_cast<size_t>(suffixBytes)) == 0;
}

int32_t String::hashCode() const
{
    return DefaultHashGenerator::generateHash(*this);
}

// Multiplies by 31 and adds each byte sign-extended, so bytes from 0x80 add negative values. "ab"
// gives 97 * 31 + 98 = 3105. A null String hashes like an empty one, to 0.
int32_t DefaultHashGenerator::generateHash(const String& key)
{
    uint32_t h = 0;
    if (const char* p = key.toRawUTF8())
        for (; *p != 0; ++p)
            h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return static_cast<int32_t>(h);
}

// ---- Derived strings ----

String String::fromBytes(const char* bytes, int64_t byteCount, int64_t numCharacters)
{
    // Copies the bytes into a fresh, zero-terminated buffer. The caller supplies the character
    // count, which must fit those bytes.
    auto* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(byteCount + 1)));
    std::memcpy(buffer, bytes, static_cast<size_t>(byteCount));
    buffer[byteCount] = 0;
    return fromBuffer(buffer, numCharacters);
}

String String::operator+(const String& other) const
{
    // A non-null empty right side returns the left String itself, sharing its buffer.
    if (other.pointer != nullptr && other.numCharacters == 0)
        return *this;
    // A null right side appends the literal "<null>", counted as its 6 characters: "ab" plus a
    // null String gives "ab<null>" with 8.
    const char* right = other.pointer != nullptr ? other.pointer->getBuffer() : "<null>";
    const int64_t rightCharacters = other.pointer != nullptr ? other.numCharacters : 6;
    const int64_t leftBytes = byteSize(false);
    const auto rightBytes = static_cast<int64_t>(std::strlen(right));

    auto* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(leftBytes + rightBytes + 1)));
    if (leftBytes > 0)
        std::memcpy(buffer, pointer->getBuffer(), static_cast<size_t>(leftBytes));
    // Copies the right side's terminator too.
    std::memcpy(buffer + leftBytes, right, static_cast<size_t>(rightBytes + 1));
    return fromBuffer(buffer, numCharacters + rightCharacters);
}

String String::operator+(const char* other) const
{
    return *this + String(other);
}

String String::operator+(const std::string& other) const
{
    return *this + String(other);
}

String operator+(const char* left, const String& right)
{
    return String(left) + right;
}

// Both ends are clamped to the text. The full range returns this String, sharing its buffer, and
// an empty range gives a new empty text. Otherwise the walk runs end - start characters from
// `start`: "hello" with 1 and 3 gives "el".
String String::substring(int64_t start, int64_t end) const
{
    if (pointer == nullptr)
        return *this;
    start = std::max<int64_t>(start, 0);
    end = std::min(end, numCharacters);
    if (start == 0 && end == numCharacters)
        return *this;
    if (end <= start)
        return fromBytes("", 0, 0);
    const char* first = pointer->pointerAt(start);
    const char* last = first;
    for (int64_t i = start; i < end; ++i)
        last = UTF8CharPointer::next(last);
    return fromBytes(first, last - first, end - start);
}

String String::substringFrom(int64_t start) const
{
    return substring(start, numCharacters);
}

String String::trimStart(char32_t codePoint) const
{
    if (pointer == nullptr)
        return *this;
    int64_t start = 0;
    // The loop stops before the last character, so a text made only of `codePoint` keeps one of
    // them: "aaa".trimStart('a') gives "a".
    for (const char* p = pointer->getBuffer(); start < numCharacters - 1 && UTF8CharPointer::decode(p) == codePoint;
         p = UTF8CharPointer::next(p))
        ++start;
    return substringFrom(start);
}

String String::replaceAll(const String& search, const String& replacement) const
{
    // A search equal to its replacement, an empty or null search, or a null text returns this
    // String unchanged.
    if (pointer == nullptr || search.pointer == nullptr || search.numCharacters == 0 || search == replacement)
        return *this;
    const char* searchText = search.pointer->getBuffer();
    const int64_t searchBytes = search.byteSize(false);
    const char* replacementText = replacement.pointer != nullptr ? replacement.pointer->getBuffer() : "";
    const int64_t replacementCharacters = replacement.numCharacters;

    std::string result;
    int64_t replaced = 0;
    const char* p = pointer->getBuffer();
    while (*p != 0)
    {
        // Matching is left to right and non-overlapping.
        if (UTF8CharPointer::matchesAt(p, searchText, searchBytes))
        {
            result += replacementText;
            p += searchBytes;
            ++replaced;
        }
        else
        {
            const char* q = UTF8CharPointer::next(p);
            result.append(p, static_cast<size_t>(q - p));
            p = q;
        }
    }
    // With no match the original buffer is shared, not copied.
    if (replaced == 0)
        return *this;
    // The count changes by the difference per replacement: in "aXbX", replacing "X" with "yy"
    // gives 4 + 2 * (2 - 1) = 6.
    return fromBytes(result.data(), static_cast<int64_t>(result.size()),
                     numCharacters + replaced * (replacementCharacters - search.numCharacters));
}

String String::toUpperCase() const
{
    if (pointer == nullptr)
        return *this;
    // Case mapping goes one code point to one code point through the tables, so the character
    // count stays the same.
    HeapBlock<char32_t> codePoints(numCharacters + 1);
    int64_t i = 0;
    for (const char* p = pointer->getBuffer(); *p != 0; p = UTF8CharPointer::next(p))
        codePoints[i++] = upperCaseOf(UTF8CharPointer::decode(p));
    return fromCodePoints(codePoints.getData(), i);
}

String String::toLowerCase() const
{
    if (pointer == nullptr)
        return *this;
    HeapBlock<char32_t> codePoints(numCharacters + 1);
    int64_t i = 0;
    for (const char* p = pointer->getBuffer(); *p != 0; p = UTF8CharPointer::next(p))
        codePoints[i++] = lowerCaseOf(UTF8CharPointer::decode(p));
    return fromCodePoints(codePoints.getData(), i);
}

// ---- Lines ----

int64_t String::lineCount() const
{
    // One more than the number of line feeds, so a null or empty text counts 1 and "a\n" counts 2.
    int64_t count = 1;
    if (pointer != nullptr)
        for (const char* p = pointer->getBuffer(); *p != 0; ++p)
            count += *p == '\n' ? 1 : 0;
    return count;
}

Array<String> String::lines() const
{
    Array<String> result;
    if (isEmpty())
        return result;
    // Runs of characters between line feeds become entries. A line feed straight after another one
    // adds the text "\n" for the empty line between them. A leading or trailing line feed adds
    // nothing. So "a\n\nb" gives "a", "\n", "b", and "\na\n" gives just "a".
    const char* runStart = nullptr;
    int64_t runCharacters = 0;
    bool afterNewline = false;
    const char* p = pointer->getBuffer();
    while (*p != 0)
    {
        if (*p == '\n')
        {
            if (runStart != nullptr)
                result.add(fromBytes(runStart, p - runStart, runCharacters));
            else if (afterNewline)
                result.add(fromBytes("\n", 1, 1));
            runStart = nullptr;
            afterNewline = true;
            ++p;
        }
        else
        {
            if (runStart == nullptr)
            {
                runStart = p;
                runCharacters = 0;
            }
            ++runCharacters;
            afterNewline = false;
            p = UTF8CharPointer::next(p);
        }
    }
    if (runStart != nullptr)
        result.add(fromBytes(runStart, p - runStart, runCharacters));
    return result;
}

std::ostream& operator<<(std::ostream& stream, const String& text)
{
    // A null String prints as "<null>".
    const char* raw = text.toRawUTF8();
    return stream << (raw != nullptr ? raw : "<null>");
}

} // namespace tarvex
