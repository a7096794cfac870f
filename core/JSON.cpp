/*
 * Converts Variant trees to and from JSON text. Writing is a recursive walk that appends each
 * value to one StringBuilder. Reading is a recursive descent in Reader: readRoot hands off to
 * readObject or readArray, and those call readValue for each element, with a depth that grows by
 * one per container. The first failure stores one of the constant messages below and returns false
 * up every frame. read then resets the output to null. Both parse overloads reduce their input to
 * a begin/end byte range.
 */
#include "core/JSON.h"

#include "core/StringBuilder.h"

#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace tarvex {
namespace JSON {

namespace {

// ---- Writing ----

void writeString(StringBuilder& text, const String& value)
{
    text.append('"');
    // The walk stops at the terminating zero byte. writeValue calls this only for strings that
    // have text.
    for (const char* c = value.toRawUTF8(); *c != 0; ++c)
    {
        // Backslash and quote are never continuation bytes, so a byte walk is safe.
        if (*c == '\\' || *c == '"')
            text.append('\\');
        text.append(*c);
    }
    text.append('"');
}

void writeValue(StringBuilder& text, const Variant& value)
{
    switch (value.getType())
    {
    case Variant::TypeBool:
        text.append(value.getBool() ? "true" : "false");
        break;
    case Variant::TypeInt:
        text.append(value.getInt(), "%i");
        break;
    case Variant::TypeDouble:
        // With printf-style "%f" the number always carries a '.', so readNumber reads it back as a
        // double and never as an int.
        text.append(value.getDouble(), "%f");
        break;
    case Variant::TypeString:
        // An empty string is written as null, so it reads back as a null Variant, not as an empty
        // string.
        if (value.getString().hasText())
            writeString(text, value.getString());
        else
            text.append("null");
        break;
    case Variant::TypeObject:
    {
        const Array<NamedVariant>& members = value.getObject();
        text.append("{ ");
        for (int32_t i = 0; i < members.size(); ++i)
        {
            if (i > 0)
                text.append(", ");
            text.append('"');
            // A name without text is written as "". readObject refuses that with memberExpected.
            if (members[i].name.hasText())
                text.append(members[i].name.toRawUTF8());
            text.append("\" : ");
            writeValue(text, members[i].value);
        }
        text.append(" }");
        break;
    }
    case Variant::TypeArray:
    {
        const Array<Variant>& elements = value.getArray();
        text.append("[ ");
        for (int32_t i = 0; i < elements.size(); ++i)
        {
            if (i > 0)
                text.append(", ");
            writeValue(text, elements[i]);
        }
        text.append(" ]");
        break;
    }
    // Every other Variant type, null included, is written as null.
    default:
        text.append("null");
        break;
    }
}

// ---- Reading ----

const char* const notValidRoot = "Not a valid JSON root.";
const char* const objectEndOfInput = "Unexpected end-of-input in object declaration";
const char* const terminatingQuoteExpected = "Expected terminating \" char.";
const char* const colonExpected = "Expected ':' char.";
const char* const memberExpected = "Expected object member declaration.";
const char* const arrayEndOfInput = "Unexpected end-of-input in object declaration.";
const char* const arrayEndExpected = "Expected end of array character ']'.";
const char* const unexpectedValue = "Unexpected value.";
const char* const invalidEscape = "Invalid character escaping sequence.";
const char* const stringEndExpected = "Expected end of string character '\"'.";
const char* const numberEndExpected = "Expected end character '\"', ']', '}'.";
const char* const numberNotValid = "Number format not valid.";
const char* const tooDeep = "Maximum nesting depth of 256 exceeded.";

static_assert(maxNestingDepth == 256, "the depth message names the limit");

bool isWhiteSpace(unsigned char c)
{
    // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return; space
    // completes the set.
    return (c >= 9 && c <= 13) || c == ' ';
}

// Walks the text one UTF-8 character at a time, as the lead byte announces
// it, but never past the end: a truncated last character ends the text.
// Every character the grammar looks for is ASCII, so tests read the lead byte.
class Reader
{
public:
    Reader(const char* begin, const char* end)
        : position(reinterpret_cast<const unsigned char*>(begin)), end(reinterpret_cast<const unsigned char*>(end))
    {
    }

    // An empty or whitespace-only text succeeds and leaves `out` as read() set it, which is null.
    // The root container is nesting level 1.
    bool readRoot(Variant& out)
    {
        skipWhiteSpace();
        if (atEnd())
            return true;
        const unsigned char c = *position;
        if (c == '{' || c == '[')
        {
            next();
            return c == '{' ? readObject(out, 1) : readArray(out, 1);
        }
        return fail(notValidRoot);
    }

    const char* getError() const { return error; }

private:
    bool atEnd() const { return position >= end; }

    void next()
    {
        const unsigned char lead = *position;
        // Bytes below 0xC0 count as one character, including ASCII and stray continuation bytes.
        // Example: lead 0xE2 announces 3 bytes, but with only 2 bytes left the position lands on
        // end.
        const int64_t announced = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : lead < 0xFC ? 5 : 6;
        const int64_t remaining = end - position;
        position += announced < remaining ? announced : remaining;
    }

    void skipWhiteSpace()
    {
        while (!atEnd() && isWhiteSpace(*position))
            next();
    }

    // Moves to the next character `c`; false (at the end) when there is none.
    bool moveTo(unsigned char c)
    {
        while (!atEnd() && *position != c)
            next();
        // On success the position rests on `c` itself, not past it.
        return !atEnd();
    }

    // Whether the bytes after the current character are `rest`.
    bool restIs(const char* rest) const
    {
        const size_t n = std::strlen(rest);
        // Strictly greater so the current byte plus all n bytes fit. Example: "true" has 4 bytes
        // from the 't', and 4 > 3.
        return static_cast<size_t>(end - position) > n && std::memcmp(position + 1, rest, n) == 0;
    }

    bool fail(const char* message)
    {
        error = message;
        return false;
    }

    // After "{"; `depth` is the nesting level of this object.
    bool readObject(Variant& out, int depth)
    {
        // The root is level 1, so 256 nested containers are read and the 257th is refused before
        // any allocation.
        if (depth > maxNestingDepth)
            return fail(tooDeep);
        Variant object(Variant::TypeObject);
        // The empty object is swapped into `out` so members are added in place. `out`'s former
        // content leaves with the local object.
        out.swapWith(object);
        for (;;)
        {
            skipWhiteSpace();
            if (atEnd())
                return fail(objectEndOfInput);
            if (*position == '}')
            {
                next();
                return true;
            }
            if (*position != '"')
                return fail(memberExpected);
            next();
            const unsigned char* nameStart = position;
            if (!moveTo('"'))
                return fail(terminatingQuoteExpected);
            // The name is the raw bytes between the quotes, with no escape handling. moveTo stops
            // at the first quote, so a name cannot contain one.
            const String name(std::string(reinterpret_cast<const char*>(nameStart), static_cast<size_t>(position - nameStart)));
            // Names are written unescaped, so one that decodes to nothing
            // (malformed UTF-8 ends the text) or to a double quote (an
            // overlong form) could not be read back: refused like an empty one.
            if (name.isEmpty() || std::strchr(name.toRawUTF8(), '"') != nullptr)
                return fail(memberExpected);
            next();
            // Any bytes between the closing quote and the colon are passed over, not only
            // whitespace.
            if (!moveTo(':'))
                return fail(colonExpected);
            next();

            Variant value;
            // The same depth is passed on; readValue adds one only when the value is itself a
            // container.
            if (!readValue(value, depth))
                return false;
            // A repeated name keeps its first slot but takes the later value.
            setMember(out.getObject(), name, value);

            skipWhiteSpace();
            if (atEnd())
                return fail(memberExpected);
            const unsigned char c = *position;
            next();
            if (c == '}')
                return true;
            // After a ',' the loop checks for '}' first, so a trailing comma is accepted: {"a":1,}
            // reads as one member.
            if (c != ',')
                return fail(memberExpected);
        }
    }

    // After "["; `depth` is the nesting level of this array.
    bool readArray(Variant& out, int depth)
    {
        if (depth > maxNestingDepth)
            return fail(tooDeep);
        Variant array(Variant::TypeArray);
        out.swapWith(array);
        for (;;)
        {
            skipWhiteSpace();
            if (atEnd())
                return fail(arrayEndOfInput);
            if (*position == ']')
            {
                next();
                return true;
            }
            Variant value;
            if (!readValue(value, depth))
                return false;
            Array<Variant>& elements = out.getArray();
            elements.append(Variant());
            // A null is appended and then swapped with the parsed value, so the subtree moves
            // instead of being copied.
            elements.getLast().swapWith(value);

            skipWhiteSpace();
            if (atEnd())
                return fail(arrayEndExpected);
            const unsigned char c = *position;
            next();
            // As with objects, [1,] ends the loop on ']' and reads as one element.
            if (c == ']')
                return true;
            if (c != ',')
                return fail(arrayEndExpected);
        }
    }

    // A value inside a container at nesting level `depth`.
    bool readValue(Variant& out, int depth)
    {
        skipWhiteSpace();
        if (atEnd())
            return fail(unexpectedValue);
        const unsigned char c = *position;
        switch (c)
        {
        case '{':
            next();
            return readObject(out, depth + 1);
        case '[':
            next();
            return readArray(out, depth + 1);
        case '"':
            next();
            return readString(out);
        case 't':
            // An unmatched literal is left in place for the container to refuse.
            if (restIs("rue"))
                position += 4;
            // When the literal does not match, the position stays on 't'. The container then meets
            // a byte that is neither ',' nor its closer and fails.
            out = true;
            return true;
        case 'f':
            if (restIs("alse"))
                position += 5;
            out = false;
            return true;
        case 'n':
            if (restIs("ull"))
                position += 4;
            out = Variant();
            return true;
        default:
            if (c == '+' || c == '-' || (c >= '0' && c <= '9'))
                return readNumber(out);
            return fail(unexpectedValue);
        }
    }

    // Kept out of the recursive frames, which must stay small.
    [[gnu::noinline]] bool readString(Variant& out)
    {
        std::string text;
        for (;;)
        {
            if (atEnd())
                return fail(stringEndExpected);
            const unsigned char c = *position;
            if (c == '"')
                break;
            if (c == '\\')
            {
                next();
                if (atEnd())
                    return fail(stringEndExpected);
                if (*position != '\\' && *position != '"')
                    return fail(invalidEscape);
            }
            const unsigned char* character = position;
            next();
            // Every byte that next() stepped over is copied, so multi-byte characters pass through
            // unchanged.
            text.append(reinterpret_cast<const char*>(character), static_cast<size_t>(position - character));
        }
        // Steps past the closing quote.
        next();
        out = String(text);
        return true;
    }

    [[gnu::noinline]] bool readNumber(Variant& out)
    {
        const unsigned char* start = position;
        bool terminated = false;
        // The first pass looks for a ',' ']' or '}' anywhere ahead, not just right after the
        // number, and then rewinds to the start. A number with no later separator fails.
        while (!atEnd() && !terminated)
        {
            terminated = *position == ',' || *position == ']' || *position == '}';
            next();
        }
        position = start;
        if (!terminated)
            return fail(numberEndExpected);

        bool isInteger = true;
        while (!atEnd())
        {
            const unsigned char c = *position;
            if (c == ',' || c == ']' || c == '}' || isWhiteSpace(c))
                break;
            // Only '.', 'e' and 'E' mark a non-integer, so "1e3" becomes a double 1000.
            if (c == '.' || c == 'e' || c == 'E')
                isInteger = false;
            next();
        }
        const std::string token(reinterpret_cast<const char*>(start), static_cast<size_t>(position - start));

        std::istringstream stream(token);
        // The classic locale fixes '.' as the decimal point whatever the global locale is.
        stream.imbue(std::locale::classic());
        double value = 0.0;
        stream >> value;
        // The whole token must be consumed: "12x" parses 12 but leaves "x", so eof is false and
        // the number is refused.
        if (stream.fail() || !stream.eof())
            return fail(numberNotValid);

        // An integer token outside the 32-bit range keeps its value as a double.
        if (isInteger && value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
            out = static_cast<int32_t>(value);
        else
            out = value;
        return true;
    }

    // Replaces the first member of that name in place, otherwise appends;
    // the value is moved in, not copied.
    static void setMember(Array<NamedVariant>& members, const String& name, Variant& value)
    {
        // Linear search, so building an object with n members takes O(n²) name comparisons.
        for (int32_t i = 0; i < members.size(); ++i)
        {
            if (members[i].name == name)
            {
                members[i].value.swapWith(value);
                return;
            }
        }
        members.append(NamedVariant(name, Variant()));
        members.getLast().value.swapWith(value);
    }

    const unsigned char* position;
    const unsigned char* const end;
    const char* error = nullptr;
};

Result read(const char* begin, const char* end, Variant& out)
{
    // The output is cleared first, so a text that yields no root leaves null.
    out = Variant();
    Reader reader(begin, end);
    if (reader.readRoot(out))
        return Result::ok();
    // Whatever partial tree was built before the failure is dropped.
    out = Variant();
    return Result::fail(reader.getError());
}

} // namespace

String toText(const Variant& value)
{
    StringBuilder text;
    writeValue(text, value);
    return text.toString();
}

Result parse(const String& text, Variant& out)
{
    const char* bytes = text.toRawUTF8();
    // A text with no UTF-8 data becomes an empty range, which gives success and null.
    if (bytes == nullptr)
        return read(nullptr, nullptr, out);
    return read(bytes, bytes + text.byteSize(false), out);
}

Result parse(const char* bytes, int64_t byteCount, Variant& out)
{
    // A null pointer or a count of zero or less is treated as empty text: success and null.
    if (bytes == nullptr || byteCount <= 0)
        return read(nullptr, nullptr, out);
    const void* terminator = std::memchr(bytes, 0, static_cast<size_t>(byteCount));
    // A NUL inside the count shortens the range; otherwise the full count is read.
    const char* end = terminator != nullptr ? static_cast<const char*>(terminator) : bytes + byteCount;
    return read(bytes, end, out);
}

} // namespace JSON
} // namespace tarvex
