/*
 * Tests for String, the reference-counted UTF-8 text type, and for its case tables. String keeps a
 * null value apart from an allocated empty text: the null value has no buffer, prints as "<null>"
 * and equals nothing, not even itself. Indexes, lengths and ranges count code points, while
 * byteSize counts bytes. The tests pin number formatting that ignores the process locale, parsing
 * back to numbers and booleans, and decoding that stops at the terminator on malformed input. They
 * also cover search, hashing, concatenation, trimming, replacement, case mapping through sorted
 * lookup tables, line splitting, and the sharing of one counted buffer among copies and
 * containers.
 */
#include "core/CaseTables.h"
#include "core/HashMap.h"
#include "core/String.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace tarvex;

namespace {

std::vector<std::string> elementsOf(const Array<String>& array)
{
    std::vector<std::string> result;
    // Converts to std::string so gtest can print both sides of a failed vector comparison.
    for (const String& s : array)
        result.push_back(s.toStdString());
    return result;
}

// A heap copy sized exactly to the text, so the sanitizer sees any read past the terminator.
struct ExactBuffer
{
    // The buffer is exactly strlen + 1 bytes, so the sanitizer flags any read even one byte past
    // the terminator.
    explicit ExactBuffer(const char* text)
        : data(static_cast<char*>(std::malloc(std::strlen(text) + 1)))
    {
        std::memcpy(data, text, std::strlen(text) + 1);
    }
    ~ExactBuffer() { std::free(data); }
    char* data;
};

} // namespace

TEST(StringTest, DefaultStringHasNoTextAndEqualsNothing)
{
    const String none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.hasText());
    EXPECT_EQ(nullptr, none.toRawUTF8());
    // A null String compares unequal even to itself, so equality cannot detect null; hasText is
    // the check for that.
    EXPECT_FALSE(none == none);
    EXPECT_FALSE(none == String());
    EXPECT_TRUE(none != String());
    EXPECT_EQ(0, none.toInt());
    EXPECT_EQ(0.0, none.toDouble());
    EXPECT_FALSE(none.toBool());
    EXPECT_EQ("", none.toStdString());
    EXPECT_EQ(0, none.byteSize(true));
    EXPECT_EQ(0, none.hashCode());
    EXPECT_EQ(-1, none.indexOf("a"));

    std::ostringstream stream;
    stream << none << '|' << String("x");
    EXPECT_EQ("<null>|x", stream.str());

    // An empty but allocated text is a different thing.
    const String empty("");
    EXPECT_TRUE(empty.hasText());
    EXPECT_TRUE(empty.isEmpty());
    // An empty text equals another empty text but never a null one.
    EXPECT_TRUE(empty == String(""));
    EXPECT_FALSE(empty == none);
    // A null pointer builds a null String, not an empty one.
    EXPECT_FALSE(String(static_cast<const char*>(nullptr)).hasText());
}

TEST(StringTest, NumbersAndBooleansFormat)
{
    struct Case
    {
        String actual;
        const char* expected;
    };
    // Nonzero doubles whose magnitude is at least 1e6 or at most 1e-6 switch to exponent form,
    // zero of either sign prints as "0", and infinity prints as "inf"; the bool constructor's
    // second argument chooses words over digits, and pointers print in hex with a 0x prefix.
    const Case cases[] = {
        { String(0.0, "%f"), "0" },
        { String(-0.0, "%f"), "0" },
        { String(0.5, "%f"), "0.500000" },
        { String(-2.25, "%f"), "-2.250000" },
        { String(2000000.0, "%f"), "2.000000e+06" },
        { String(1e6, "%f"), "1.000000e+06" },   // bounds are exclusive
        { String(1e-6, "%f"), "1.000000e-06" },
        { String(1e-7, "%f"), "1.000000e-07" },
        { String(0.25f, "%f"), "0.250000" },     // float widens
        { String(std::numeric_limits<double>::infinity(), "%f"), "inf" },
        { String(int32_t(-42), "%d"), "-42" },
        { String(std::numeric_limits<int64_t>::min(), "%lld"), "-9223372036854775808" },
        { String(std::numeric_limits<uint64_t>::max(), "%llu"), "18446744073709551615" },
        { String(uint32_t(4000000000u), "%u"), "4000000000" },
        { String(true, true), "true" },
        { String(false, true), "false" },
        { String(true, false), "1" },
        { String(false, false), "0" },
        { String(reinterpret_cast<const void*>(0x1f2e)), "0x1f2e" },
        { String(static_cast<const void*>(nullptr)), "0x0" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual.toStdString());
}

TEST(StringTest, NumbersIgnoreTheProcessLocale)
{
    // The current numeric locale is copied into a std::string because the pointer setlocale
    // returns may be overwritten by the next call.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* commaLocale = nullptr;
    // Locale names vary by platform, so several spellings are tried; a failed setlocale returns
    // null and leaves the locale unchanged, so the skip path needs no restore.
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8" })
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
        {
            commaLocale = name;
            break;
        }
    if (commaLocale == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";

    const String half(0.5, "%f");
    const String big(2500000.0, "%f");
    // The locale is restored before the checks, so the rest of the process runs under the previous
    // locale whatever the outcome.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ("0.500000", half.toStdString());
    EXPECT_EQ("2.500000e+06", big.toStdString());
}

TEST(StringTest, TextConvertsToNumbers)
{
    struct Case
    {
        const char* text;
        int32_t asInt;
        double asDouble;
    };
    // Leading spaces are skipped and parsing stops at the first character that does not fit, so
    // "2.5e3x" gives 2 as an int but 2500 as a double; text with no number gives 0.
    const Case cases[] = {
        { "42", 42, 42.0 },
        { "  -7 apples", -7, -7.0 },
        { "2.5e3x", 2, 2500.0 },
        { "0.125", 0, 0.125 },
        { "abc", 0, 0.0 },
        { "", 0, 0.0 },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.asInt, String(c.text).toInt()) << c.text;
        EXPECT_EQ(c.asDouble, String(c.text).toDouble()) << c.text;
    }
    EXPECT_EQ(-9000000000LL, String("-9000000000").toInt64());
    EXPECT_EQ(18000000000000000000ULL, String("18000000000000000000").toUInt64());
    EXPECT_EQ(int16_t(-300), String("-300").toShort());
    EXPECT_EQ(uint16_t(65535), String("65535").toUShort());
    EXPECT_EQ(4000000000u, String("4000000000").toUInt());
    EXPECT_FLOAT_EQ(0.1f, String("0.1").toFloat());
}

TEST(StringTest, ToBool)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    // Only these three spellings of true count as text; other words, "tRUE" included, give false,
    // while the numeric cases are true when non-zero.
    const Case cases[] = {
        { "true", true }, { "TRUE", true }, { "True", true }, { "2", true },  { "-1", true },
        { "false", false }, { "FALSE", false }, { "False", false }, { "yes", false }, { "tRUE", false },
        { "0", false }, { "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, String(c.text).toBool()) << c.text;
}

TEST(StringTest, CountsCodePointsNotBytes)
{
    const String text("a\xC3\xB1\xE2\x82\xAC\xF0\x9D\x84\x9E"); // a, ñ, €, U+1D11E
    // 4 code points in 10 bytes; byteSize(true) adds the terminator for 11.
    EXPECT_EQ(4, text.length());
    EXPECT_EQ(11, text.byteSize(true));
    EXPECT_EQ(10, text.byteSize(false));
    const char32_t expected[] = { U'a', 0xF1, 0x20AC, 0x1D11E };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], text.codePointAt(i));
    // Indexes outside 0..length-1 return 0 instead of failing.
    EXPECT_EQ(0u, text.codePointAt(4));
    EXPECT_EQ(0u, text.codePointAt(-1));
    EXPECT_EQ(3, text.getCharPointer()->lastCharacterIndex());

    // toUTF16 and toUTF32 return malloc'd, zero-terminated buffers that the caller frees with
    // std::free; the code point outside the Basic Multilingual Plane becomes a surrogate pair in
    // UTF-16 and a single unit in UTF-32.
    char16_t* utf16 = text.toUTF16();
    EXPECT_EQ(std::u16string(u"a\u00F1\u20AC\U0001D11E"), std::u16string(utf16));
    EXPECT_TRUE(String(utf16) == text);
    std::free(utf16);

    char32_t* utf32 = text.toUTF32();
    EXPECT_EQ(std::u32string(U"a\u00F1\u20AC\U0001D11E"), std::u32string(utf32));
    EXPECT_TRUE(String(utf32) == text);
    std::free(utf32);

    EXPECT_EQ("\xE2\x82\xAC", String(char32_t(0x20AC)).toStdString());
    EXPECT_EQ(1, String(char32_t(0x1D11E)).length());
    // Input that cannot be encoded, a lone surrogate or a value above U+10FFFF, becomes the
    // replacement character U+FFFD.
    EXPECT_EQ("b\xEF\xBF\xBD", String(u"b\xD800").toStdString()); // lone surrogate
    EXPECT_EQ("\xEF\xBF\xBD", String(U"\x110000").toStdString());
}

TEST(StringTest, MalformedUTF8NeverReadsPastTheText)
{
    struct Case
    {
        const char* input;
        const char* expected;
        int64_t length;
    };
    // Each expected value is what the decoder yields when a sequence runs short or uses a form it
    // rejects; none of these inputs may be read past its terminator.
    const Case cases[] = {
        { "ab\xF0", "ab", 2 },                      // lead byte alone at the end
        { "ab\xE2\x82", "ab\xC2\x82", 3 },            // truncated: what was there is decoded
        { "\xF4", "\x04", 1 },
        { "a\xC3" "b", "a\x03", 2 },                  // the walk skips the announced byte
        { "ab\xF8\x88\x80\x80\x80" "cd", "ab", 2 },   // five-byte form ends the text
        { "ab\xFC", "ab", 2 },
        { "a\xC0\x80" "b", "a", 1 },                  // overlong NUL ends the text
        { "\xE2\x82\xAC", "\xE2\x82\xAC", 1 },
    };
    for (const Case& c : cases)
    {
        const ExactBuffer input(c.input);
        // The String reads straight from the exact-size buffer, so the decoding itself runs under
        // the sanitizer.
        const String s(input.data);
        EXPECT_EQ(std::string(c.expected), s.toStdString()) << c.input;
        EXPECT_EQ(c.length, s.length()) << c.input;
        EXPECT_EQ(c.length, UTF8CharPointer::countCharacters(s.toRawUTF8()));
    }

    // Walking a malformed text directly stops at the terminator too.
    const ExactBuffer truncated("x\xF0\x9D");
    EXPECT_EQ(2, UTF8CharPointer::countCharacters(truncated.data));
    // next from the F0 lead byte at index 1 stops at the terminator, data + 3, instead of jumping
    // the four bytes the lead announces.
    EXPECT_EQ(truncated.data + 3, UTF8CharPointer::next(truncated.data + 1));
}

TEST(StringTest, CharacterRangesOfAText)
{
    struct Case
    {
        int64_t start;
        int64_t end;
        const char* expected;
    };
    const char* text = "a\xE2\x82\xAC" "bc"; // a€bc
    // Indexes are code points; the start is clamped up to 0 and the end down to the length, and a
    // start at or past the end yields an empty but allocated text, so {-3, 1} gives "a" and {5, 9}
    // gives "".
    const Case cases[] = {
        { 1, 3, "\xE2\x82\xAC" "b" }, { 0, 100, "a\xE2\x82\xAC" "bc" }, { -3, 1, "a" }, { 3, 4, "c" }, { 5, 9, "" }, { 2, 1, "" },
    };
    const String whole(text);
    for (const Case& c : cases)
    {
        const String fromConstructor(text, c.start, c.end);
        const String fromSubstring = whole.substring(c.start, c.end);
        EXPECT_EQ(c.expected, fromConstructor.toStdString());
        EXPECT_EQ(c.expected, fromSubstring.toStdString());
        EXPECT_EQ(String(c.expected).length(), fromSubstring.length());
        EXPECT_TRUE(fromSubstring.hasText());
    }
    EXPECT_EQ("bc", whole.substringFrom(2).toStdString());
    // A range covering the whole text reuses the original buffer instead of copying it.
    EXPECT_TRUE(whole.substring(0, 4).getCharPointer()->isSameBuffer(*whole.getCharPointer()));
    // A range of a null String stays null.
    EXPECT_FALSE(String().substring(0, 2).hasText());
}

TEST(StringTest, Search)
{
    const String text("a\xE2\x82\xAC" "a\xE2\x82\xAC" "a"); // a€a€a
    const String euro("\xE2\x82\xAC");
    // Indexes count code points: the second euro sign is at 3, not at its byte offset 5.
    EXPECT_EQ(1, text.indexOf(euro));
    EXPECT_EQ(3, text.indexOf(euro, 2));
    EXPECT_EQ(-1, text.indexOf(euro, 4));
    EXPECT_EQ(-1, text.indexOf("a", 5));          // from at the length
    // A negative start is treated as 0.
    EXPECT_EQ(0, text.indexOf("a", -2));
    EXPECT_EQ(-1, text.indexOf("a\xE2\x82\xAC" "a\xE2\x82\xAC" "aa")); // longer than the text
    // An empty or null needle never matches.
    EXPECT_EQ(-1, text.indexOf(""));
    EXPECT_EQ(-1, text.indexOf(String()));
    EXPECT_EQ(2, text.indexOf("a\xE2\x82\xAC" "a", 1));

    EXPECT_EQ(4, text.lastIndexOf("a"));
    // lastIndexOf(x, from) looks for a match starting at or before from: with from 3 the nearest
    // "a" is at 2.
    EXPECT_EQ(2, text.lastIndexOf("a", 3));
    EXPECT_EQ(0, text.lastIndexOf("a", 0));
    EXPECT_EQ(-1, text.lastIndexOf(euro, 0));
    EXPECT_EQ(3, text.getCharPointer()->lastIndexOf(*euro.getCharPointer()));

    EXPECT_EQ(3, text.countOf("a"));
    EXPECT_EQ(2, text.countOf("a", 1));
    // Counting resumes after each match, so "aaaaa" holds two "aa", not four.
    EXPECT_EQ(2, String("aaaaa").countOf("aa")); // non-overlapping
    EXPECT_EQ(0, text.countOf(""));

    EXPECT_TRUE(text.contains(char32_t(0x20AC)));
    EXPECT_FALSE(text.contains(char32_t(0x20AC), 4));
    EXPECT_TRUE(text.contains(euro + "a"));

    EXPECT_TRUE(text.endsWith(euro + "a"));
    // An empty suffix matches, but a null one does not.
    EXPECT_TRUE(text.endsWith(""));
    EXPECT_FALSE(text.endsWith(euro));
    EXPECT_FALSE(String("a").endsWith("ba"));
    EXPECT_FALSE(text.endsWith(String()));
}

TEST(StringTest, HashCodeIsTheSignedByteSum)
{
    struct Case
    {
        const char* text;
        int32_t hash;
    };
    // The expected hashes follow h = h * 31 + b over the bytes taken as signed, in 32-bit
    // arithmetic that wraps: "abc" gives (97 * 31 + 98) * 31 + 99 = 96354, and the bytes C3 A9,
    // read as -61 and -87, give -61 * 31 - 87 = -1978.
    const Case cases[] = {
        { "", 0 },
        { "abc", 96354 },
        { "\xC3\xA9", -1978 }, // bytes taken as signed
        { "the quick brown fox jumps over the lazy dog", -2082818701 }, // wraps
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.hash, String(c.text).hashCode()) << c.text;
        // DefaultHashGenerator is expected to give the same value as hashCode.
        EXPECT_EQ(c.hash, DefaultHashGenerator::generateHash(String(c.text)));
    }
}

TEST(StringTest, Concatenation)
{
    const String abc("abc");
    // A null operand contributes the text "<null>", so the result has 3 + 6 = 9 characters.
    const String withNull = abc + String();
    EXPECT_EQ("abc<null>", withNull.toStdString());
    EXPECT_EQ(9, withNull.length());

    const String withEmpty = abc + String("");
    // Adding an empty text returns the left operand's buffer, so abc's reference count rises to 2.
    EXPECT_TRUE(withEmpty.getCharPointer()->isSameBuffer(*abc.getCharPointer()));
    EXPECT_EQ(2, abc.getCharPointer()->getReferenceCount());

    const String mixed = abc + "d\xC3\xA9" + std::string("f");
    EXPECT_EQ("abcd\xC3\xA9" "f", mixed.toStdString());
    EXPECT_EQ(6, mixed.length());
    EXPECT_EQ("xabc", ("x" + abc).toStdString());
    EXPECT_EQ("x", (String() + "x").toStdString());
    // A null const char* on the right is treated like a null String and appends "<null>".
    EXPECT_EQ("abc<null>", (abc + static_cast<const char*>(nullptr)).toStdString());
    EXPECT_TRUE(abc.toStdString() == "abc"); // the operands stay as they were
}

TEST(StringTest, TrimAndReplace)
{
    EXPECT_EQ("12", String("0012").trimStart('0').toStdString());
    // Trimming "000" keeps one "0" instead of returning an empty text.
    EXPECT_EQ("0", String("000").trimStart('0').toStdString());
    EXPECT_EQ("", String("").trimStart('0').toStdString());
    // The trimmed character is a code point, so the multi-byte euro signs are removed whole.
    EXPECT_EQ("x", String("\xE2\x82\xAC\xE2\x82\xAC" "x").trimStart(0x20AC).toStdString());

    struct Case
    {
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    // Replacement is non-overlapping and runs left to right, and inserted text is never searched
    // again, so "aXa" gives "aaXaa" and "aaaa" gives "bb"; an empty search changes nothing.
    const Case cases[] = {
        { "aXa", "a", "aa", "aaXaa" },
        { "a\xE2\x82\xAC" "b\xE2\x82\xAC", "\xE2\x82\xAC", "", "ab" },
        { "aaaa", "aa", "b", "bb" },
        { "hello", "l", "\xC3\xB1", "he\xC3\xB1\xC3\xB1o" },
        { "abc", "", "x", "abc" },
    };
    for (const Case& c : cases)
    {
        const String replaced = String(c.text).replaceAll(c.search, c.replacement);
        EXPECT_EQ(c.expected, replaced.toStdString()) << c.text;
        EXPECT_EQ(String(c.expected).length(), replaced.length()) << c.text;
    }

    const String text("abc");
    // When nothing changes, with no match or a replacement equal to the search, the original
    // buffer is returned.
    EXPECT_TRUE(text.replaceAll("z", "y").getCharPointer()->isSameBuffer(*text.getCharPointer()));
    EXPECT_TRUE(text.replaceAll("b", "b").getCharPointer()->isSameBuffer(*text.getCharPointer()));
}

TEST(StringTest, CaseMappingSpotChecks)
{
    struct Case
    {
        char32_t codePoint;
        char32_t upper;
        char32_t lower;
    };
    // Code points without a mapping return themselves, and mappings can be one-way: 0x0131
    // uppercases to 'I', while 0x0130 lowercases to 'i' and uppercases to itself.
    const Case cases[] = {
        { U'a', U'A', U'a' },        { U'Z', U'Z', U'z' },        { 0x00D7, 0x00D7, 0x00D7 },
        { 0x00F7, 0x00F7, 0x00F7 },  { 0x00FF, 0x0178, 0x00FF },  { 0x0178, 0x0178, 0x00FF },
        { 0x0131, U'I', 0x0131 },    { 0x0130, 0x0130, U'i' },    { 0x01C5, 0x01C5, 0x01C6 },
        { 0x01C6, 0x01C4, 0x01C6 },  { 0x01F2, 0x01F2, 0x01F2 },  { 0x01F3, 0x01F1, 0x01F3 },
        { 0x0253, 0x0181, 0x0253 },  { 0x00B5, 0x00B5, 0x00B5 },  { 0x017F, 0x017F, 0x017F },
        { 0x03C2, 0x03C2, 0x03C2 },  { 0x03AC, 0x0386, 0x03AC },  { 0x038F, 0x038F, 0x03CE },
        { 0x03E3, 0x03E2, 0x03E3 },  { 0x045D, 0x045D, 0x045D },  { 0x0451, 0x0401, 0x0451 },
        { 0x04F9, 0x04F8, 0x04F9 },  { 0x0561, 0x0531, 0x0561 },  { 0x10D0, 0x10A0, 0x10D0 },
        { 0x1E01, 0x1E00, 0x1E01 },  { 0x1F00, 0x1F08, 0x1F00 },  { 0x24D0, 0x24B6, 0x24D0 },
        { 0xFF5A, 0xFF3A, 0xFF5A },  { 0x1D11E, 0x1D11E, 0x1D11E },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.upper, upperCaseOf(c.codePoint)) << std::hex << static_cast<uint32_t>(c.codePoint);
        EXPECT_EQ(c.lower, lowerCaseOf(c.codePoint)) << std::hex << static_cast<uint32_t>(c.codePoint);
    }

    // Pinning the table sizes makes any added or lost entry fail here.
    EXPECT_EQ(666u, std::size(lowerToUpperTable));
    EXPECT_EQ(669u, std::size(upperToLowerTable));
    // Lookups are binary searches.
    for (size_t i = 1; i < std::size(lowerToUpperTable); ++i)
        ASSERT_LT(lowerToUpperTable[i - 1].from, lowerToUpperTable[i].from);
    for (size_t i = 1; i < std::size(upperToLowerTable); ++i)
        ASSERT_LT(upperToLowerTable[i - 1].from, upperToLowerTable[i].from);

    EXPECT_EQ("ISTANBUL \xC3\x85", String("\xC4\xB1stanbul \xC3\xA5").toUpperCase().toStdString());
    // The final sigma 0x03C2 is already lowercase and passes through unchanged.
    EXPECT_EQ("\xCE\xB1\xCE\xB2\xCF\x82", String("\xCE\x91\xCE\x92\xCF\x82").toLowerCase().toStdString()); // ΑΒς -> αβς
    EXPECT_TRUE(String("\xC3\x84" "Bc").equalsIgnoreCase("\xC3\xA4" "bC"));
    // Comparing with a null String gives false, even when case is ignored.
    EXPECT_FALSE(String("abc").equalsIgnoreCase(String()));
    EXPECT_FALSE(String().toUpperCase().hasText());
}

TEST(StringTest, Lines)
{
    // lineCount is the number of line feeds plus one, so null and empty texts both count one line.
    EXPECT_EQ(1, String().lineCount());
    EXPECT_EQ(1, String("").lineCount());
    EXPECT_EQ(2, String("a\nb").lineCount());
    EXPECT_EQ(3, String("a\nb\n").lineCount());

    struct Case
    {
        const char* text;
        std::vector<std::string> expected;
    };
    // lines() drops a leading and a trailing line feed and returns an empty line between two feeds
    // as the element "\n"; it splits only on \n, so a \r stays at the end of its line.
    const Case cases[] = {
        { "", {} },
        { "a", { "a" } },
        { "a\nb", { "a", "b" } },
        { "a\n\nb", { "a", "\n", "b" } },
        { "a\n\n\nb", { "a", "\n", "\n", "b" } },
        { "\na\n", { "a" } },
        { "\xE2\x82\xAC\r\nx", { "\xE2\x82\xAC\r", "x" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, elementsOf(String(c.text).lines())) << c.text;
    EXPECT_EQ(0, String().lines().size());
    // Element lengths count code points: "a€" has length 2.
    EXPECT_EQ(2, String("a\xE2\x82\xAC\nb").lines()[0].length());
}

TEST(StringTest, CopiesShareOneCountedBuffer)
{
    String a("shared");
    UTF8CharPointer* buffer = a.getCharPointer();
    // One String owns the buffer here; the copies below raise the count, and moves transfer the
    // reference.
    EXPECT_EQ(1, buffer->getReferenceCount());
    {
        const String b(a);
        String c;
        c = b;
        EXPECT_EQ(3, buffer->getReferenceCount());
        String d(std::move(c));
        EXPECT_FALSE(c.hasText());
        // A move leaves its source null and the count unchanged at 3.
        EXPECT_EQ(3, buffer->getReferenceCount());
        d = std::move(a);
        // d drops its own reference when it takes a's, so the count falls from 3 to 2 (b and d); a
        // = d brings it back to 3, and once b and d leave scope a holds it alone at 1.
        EXPECT_EQ(2, buffer->getReferenceCount());
        a = d;
    }
    EXPECT_EQ(1, buffer->getReferenceCount());

    a = a;
    // Assigning a String its own raw text keeps the same buffer instead of freeing it first.
    a = a.toRawUTF8();
    EXPECT_EQ(buffer, a.getCharPointer());
    a = std::string("other");
    EXPECT_EQ("other", a.toStdString());
    a = "third";
    EXPECT_EQ(5, a.length());

    // Containers move elements as raw bytes and take zero bytes as a default String.
    Array<String> array;
    for (int i = 0; i < 40; ++i)
        array.insert(0, String(int32_t(i), "%d"));
    array.removeAt(10);
    // Each insert at 0 pushes older entries right, so index 0 holds "39"; removing index 10, which
    // holds "29", shifts "28" into 10 and leaves 39 elements.
    EXPECT_EQ("39", array[0].toStdString());
    EXPECT_EQ("28", array[10].toStdString());
    EXPECT_EQ(39, array.size());
}
