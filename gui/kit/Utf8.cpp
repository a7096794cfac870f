/*
 * Encodes code points as UTF-8, and steps through or counts UTF-8 text by skipping continuation
 * bytes (10xxxxxx). Every index returned is therefore a lead byte or the end, and the input is
 * never checked for well-formed sequences.
 */
#include "gui/kit/Utf8.h"

namespace tarvex {
namespace utf8 {

namespace {
bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}
} // namespace

void append(std::string& out, char32_t c)
{
    // Surrogates and values above U+10FFFF cannot be encoded, so each becomes U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        // For example, U+20AC becomes 0xE2 0x82 0xAC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

size_t next(const std::string& text, size_t index)
{
    if (index >= text.size())
        return text.size();
    ++index;
    while (index < text.size() && isContinuation(static_cast<unsigned char>(text[index])))
        ++index;
    return index;
}

size_t previous(const std::string& text, size_t index)
{
    if (index == 0)
        return 0;
    // An index past the end is clamped, so stepping back from it lands on the last code point.
    if (index > text.size())
        index = text.size();
    --index;
    while (index > 0 && isContinuation(static_cast<unsigned char>(text[index])))
        --index;
    return index;
}

size_t length(const std::string& text)
{
    size_t n = 0;
    // Each byte that is not a continuation counts as one, including a stray lead byte.
    for (unsigned char c : text)
        if (!isContinuation(c))
            ++n;
    return n;
}

} // namespace utf8
} // namespace tarvex
