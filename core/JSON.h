#pragma once

#include "core/Result.h"
#include "core/String.h"
#include "core/Variant.h"

#include <cstdint>

namespace tarvex {

// The system's own JSON dialect: it reads everything toText writes. Strings
// escape only backslash and double quote; member names are not escaped at all.
namespace JSON {

// One line of text; a String without text is written as null.
String toText(const Variant& value);

// Reads a document whose root is an object or an array; an empty text gives
// success and null. Text after the root is not examined. On failure `out` is
// null and the message says why. Objects and arrays nested deeper than
// maxNestingDepth levels are refused, so no input can exhaust the stack.
Result parse(const String& text, Variant& out);
// The same over raw bytes that need no terminator (a host's state chunk).
// Reading stops at `byteCount` or at the first NUL byte.
Result parse(const char* bytes, int64_t byteCount, Variant& out);

constexpr int maxNestingDepth = 256;

// A class that serialises itself to and from a Variant tree.
class Convertible
{
public:
    // `out` is an empty object made by the caller.
    virtual void toJSON(Variant& out) const = 0;
    virtual Result fromJSON(const Variant& in) = 0;
    virtual ~Convertible() = default;
};

} // namespace JSON

} // namespace tarvex
