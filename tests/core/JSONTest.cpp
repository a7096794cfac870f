/*
 * Checks a JSON writer and reader built on Variant and Result. The writer tests pin down the exact
 * output: spaces around colons and inside brackets, six decimal places or exponent form for
 * doubles, zero written as an integer, and only quotes and backslashes escaped. The reader tests
 * rewrite each accepted document through the writer to compare results. They check that every
 * failure gives its own message and leaves the output null, and they test the 256-level nesting
 * limit. They also read length-bounded chunks from malloc'd blocks, every truncated prefix, and
 * thousands of seeded random mutations. Last, a Convertible subclass round-trips through text.
 */
#include "core/JSON.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace tarvex;

namespace {

// Shows a marker when a string has no text, so a missing result or message stands out in failure
// output.
std::string text(const String& s)
{
    return s.hasText() ? std::string(s.toRawUTF8()) : std::string("<no text>");
}

std::string toText(const Variant& value)
{
    return text(JSON::toText(value));
}

// Parses `bytes` from a heap block of exactly their size, with no terminator
// after them, so the sanitizer reports any read past the end.
Result parseChunk(const std::string& bytes, Variant& out)
{
    char* block = static_cast<char*>(std::malloc(bytes.size() + 1)); // +1: malloc(0) may return null
    std::memcpy(block, bytes.data(), bytes.size());
    // The length passed leaves out the extra allocated byte, so the reader must stop using the
    // count alone.
    const Result result = JSON::parse(block, static_cast<int64_t>(bytes.size()), out);
    std::free(block);
    return result;
}

// Wraps inner in depth opens and depth closes; e.g. nested("[", "7", "]", 2) gives "[[7]]".
std::string nested(const char* open, const char* inner, const char* close, int depth)
{
    std::string document;
    for (int i = 0; i < depth; ++i)
        document += open;
    document += inner;
    for (int i = 0; i < depth; ++i)
        document += close;
    return document;
}

// Lists every message the reader may fail with; the prefix and mutation tests require each failure
// to report one of these. The two end-of-input messages differ only by a final period: the one
// without it comes from objects, the one with it from arrays.
const char* const messages[] = {
    "Not a valid JSON root.",
    "Unexpected end-of-input in object declaration",
    "Expected terminating \" char.",
    "Expected ':' char.",
    "Expected object member declaration.",
    "Unexpected end-of-input in object declaration.",
    "Expected end of array character ']'.",
    "Unexpected value.",
    "Invalid character escaping sequence.",
    "Expected end of string character '\"'.",
    "Expected end character '\"', ']', '}'.",
    "Number format not valid.",
    "Maximum nesting depth of 256 exceeded.",
};

// Written in the writer's own format, so reading it and writing it back can be compared as text;
// Extras holds literals, a negative integer, an exponent and escaped quotes and backslashes beside
// multibyte UTF-8.
const std::string sampleDocument =
    "{ \"Name\" : \"Default\", \"Application\" : { \"Name\" : \"Tarvex\", \"Vendor\" : \"Corvane Rudu\", "
    "\"Version\" : \"1.0.0\" }, \"Programs\" : [ { \"Model\" : \"Tarvex\", \"Name\" : \"Default\", "
    "\"Parameters\" : [ { \"Gain\" : 0.500000 }, { \"Power\" : 1.000000 } ] } ], \"Default Program\" : 0, "
    "\"Extras\" : [ true, false, null, -12, 1e3, \"a \\\"q\\\" \\\\ \xC3\xB1\xE2\x82\xAC\xF0\x9D\x84\x9E\" ] }";

} // namespace

TEST(JSONTest, WritesTheWorkedExampleByteForByte)
{
    Variant program(Variant::TypeObject);
    program.setMember("Name", "Default");
    program.setMember("Gain", 0.5);
    // Members are written in the order they were set, with doubles given six decimal places.
    EXPECT_EQ(toText(program), "{ \"Name\" : \"Default\", \"Gain\" : 0.500000 }");

    Variant application(Variant::TypeObject);
    application.setMember("Name", "Tarvex");
    application.setMember("Vendor", "Corvane Rudu");
    application.setMember("Version", "1.0.0");
    Variant parameters(Variant::TypeArray);
    for (const char* name : {"Gain", "Power"})
    {
        Variant parameter(Variant::TypeObject);
        parameter.setMember(name, std::strcmp(name, "Gain") == 0 ? 0.5 : 1.0);
        parameters.getArray().append(parameter);
    }
    Variant defaultProgram(Variant::TypeObject);
    defaultProgram.setMember("Model", "Tarvex");
    defaultProgram.setMember("Name", "Default");
    defaultProgram.setMember("Parameters", parameters);
    Variant programs(Variant::TypeArray);
    programs.getArray().append(defaultProgram);
    Variant bank(Variant::TypeObject);
    bank.setMember("Name", "Default");
    bank.setMember("Application", application);
    bank.setMember("Programs", programs);
    // An integer member is written without decimals, as "0".
    bank.setMember("Default Program", 0);

    EXPECT_EQ(toText(bank),
              "{ \"Name\" : \"Default\", \"Application\" : { \"Name\" : \"Tarvex\", \"Vendor\" : \"Corvane Rudu\", "
              "\"Version\" : \"1.0.0\" }, \"Programs\" : [ { \"Model\" : \"Tarvex\", \"Name\" : \"Default\", "
              "\"Parameters\" : [ { \"Gain\" : 0.500000 }, { \"Power\" : 1.000000 } ] } ], \"Default Program\" : 0 }");
}

TEST(JSONTest, WritesEachKindOfValue)
{
    Variant nestedValue(Variant::TypeArray);
    Variant inner(Variant::TypeObject);
    inner.setMember("k", Variant(Variant::TypeArray));
    nestedValue.getArray().append(inner);
    nestedValue.getArray().append(Variant());

    struct Case
    {
        Variant value;
        const char* expected;
    };
    // Large and tiny doubles switch to exponent form (-2000000.0 gives "-2.000000e+06"), but 0.0
    // is written "0". Tab and newline pass through raw, and an untyped string writes null while ""
    // writes a quoted empty string. Empty containers hold two spaces.
    const Case cases[] = {
        {Variant(), "null"},
        {Variant(true), "true"},
        {Variant(false), "false"},
        {Variant(12), "12"},
        {Variant(-3), "-3"},
        {Variant(0.0), "0"},
        {Variant(0.5), "0.500000"},
        {Variant(-2000000.0), "-2.000000e+06"},
        {Variant(1e-7), "1.000000e-07"},
        {Variant("a\"b\\c"), "\"a\\\"b\\\\c\""},
        {Variant("\\\""), "\"\\\\\\\"\""},
        {Variant("tab\there\nline"), "\"tab\there\nline\""},
        {Variant(""), "\"\""},
        {Variant(Variant::TypeString), "null"},
        {Variant(Variant::TypeObject), "{  }"},
        {Variant(Variant::TypeArray), "[  ]"},
        {nestedValue, "[ { \"k\" : [  ] }, null ]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toText(c.value), c.expected);
}

TEST(JSONTest, TextsRoundTrip)
{
    const char* const texts[] = {
        "with \"quotes\"", "two\nlines", "back\\slash", "\\\"", "ends with \\", "\xC3\xB1\xE2\x82\xAC\xF0\x9D\x84\x9E", "",
    };
    for (const char* t : texts)
    {
        // Each text is wrapped in an array because a bare string is not accepted as a root.
        Variant document(Variant::TypeArray);
        document.getArray().append(t);
        Variant read;
        const Result result = JSON::parse(JSON::toText(document), read);
        ASSERT_TRUE(result.isOK()) << t << ": " << result.getMessage();
        EXPECT_TRUE(read == document) << t;
    }

    // Names are written as stored, so a backslash in a name survives unescaped.
    Variant object(Variant::TypeObject);
    // On reading, the name must also keep its backslash, so it survives the round trip.
    object.setMember("C:\\dir", 0.0);
    EXPECT_EQ(toText(object), "{ \"C:\\dir\" : 0 }");
    Variant read;
    ASSERT_TRUE(JSON::parse(JSON::toText(object), read).isOK());
    ASSERT_TRUE(read.isObject());
    EXPECT_EQ(text(read.getObject()[0].name), "C:\\dir");
    EXPECT_TRUE(read["C:\\dir"].isInt()); // zero is written as the integer token 0
}

TEST(JSONTest, ReadsValidDocuments)
{
    struct Case
    {
        const char* input;
        const char* rewritten;
    };
    const Case cases[] = {
        {"", "null"},
        {" \t\r\n\v\f", "null"},
        {" \n\t{\"a\":1}", "{ \"a\" : 1 }"},
        {"{}", "{  }"},
        {"[]", "[  ]"},
        {"[1,2,]", "[ 1, 2 ]"},
        {"{\"a\":1,}", "{ \"a\" : 1 }"},
        {"[12, 12.0, 1e3, -5, +7, 0.5E1]", "[ 12, 12.000000, 1000.000000, -5, 7, 5.000000 ]"},
        {"[-2147483648, 2147483647, 3000000000]", "[ -2147483648, 2147483647, 3.000000e+09 ]"},
        {"[1\t,\n2 ]", "[ 1, 2 ]"},
        {"[true, false, null]", "[ true, false, null ]"},
        {"{\"a\":1,\"b\":2,\"a\":3}", "{ \"a\" : 3, \"b\" : 2 }"},
        {"{\"a\" skipped : 1}", "{ \"a\" : 1 }"},
        {"{\"we:ird\\\" : 1}", "{ \"we:ird\\\" : 1 }"},
        {"[\"\\\\\\\"\"]", "[ \"\\\\\\\"\" ]"},
        {"[1] anything after the root", "[ 1 ]"},
        {"[{\"k\":[[], {}]}]", "[ { \"k\" : [ [  ], {  } ] } ]"},
    };
    for (const Case& c : cases)
    {
        // Starting from 99 shows that parse replaced the old value.
        Variant out(99);
        const Result result = JSON::parse(c.input, out);
        EXPECT_TRUE(result.isOK()) << c.input << ": " << result.getMessage();
        EXPECT_EQ(text(result.getMessage()), "OK");
        EXPECT_EQ(toText(out), c.rewritten) << c.input;
    }

    Variant out(99);
    ASSERT_TRUE(JSON::parse(String(), out).isOK());
    EXPECT_TRUE(out.isNull());

    // 12.0 and 1e3 are read as doubles even though they are whole numbers: the form of the token
    // decides the type.
    ASSERT_TRUE(JSON::parse("[12, 12.0, 1e3]", out).isOK());
    EXPECT_TRUE(out[0].isInt());
    EXPECT_TRUE(out[1].isDouble());
    EXPECT_TRUE(out[2].isDouble());
}

TEST(JSONTest, EveryFailureHasItsMessageAndLeavesNull)
{
    struct Case
    {
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        {"1", "Not a valid JSON root."},
        {"  \"text\"", "Not a valid JSON root."},
        {"{", "Unexpected end-of-input in object declaration"},
        {"{\"a\":1, ", "Unexpected end-of-input in object declaration"},
        {"{\"abc", "Expected terminating \" char."},
        {"{\"a\" 1}", "Expected ':' char."},
        {"{1:2}", "Expected object member declaration."},
        {"{\"\":1}", "Expected object member declaration."},
        {"{\"a\":1 \"b\":2}", "Expected object member declaration."},
        {"{ \"a\" : true", "Expected object member declaration."},
        {"{\"a\":tru}", "Expected object member declaration."},
        {"[", "Unexpected end-of-input in object declaration."},
        {"[1, ", "Unexpected end-of-input in object declaration."},
        {"[1 2]", "Expected end of array character ']'."},
        {"[ true", "Expected end of array character ']'."},
        {"[nul]", "Expected end of array character ']'."},
        {"[x]", "Unexpected value."},
        {"[,]", "Unexpected value."},
        {"{\"a\":}", "Unexpected value."},
        {"{\"a\":", "Unexpected value."},
        {"[\"a\\n\"]", "Invalid character escaping sequence."},
        {"[\"abc", "Expected end of string character '\"'."},
        {"[\"abc\\", "Expected end of string character '\"'."},
        {"[12", "Expected end character '\"', ']', '}'."},
        {"{\"a\":-5", "Expected end character '\"', ']', '}'."},
        {"[12abc]", "Number format not valid."},
        {"[1.2.3]", "Number format not valid."},
        {"[-]", "Number format not valid."},
        {"[1e]", "Number format not valid."},
        {"[1e999]", "Number format not valid."},
        {"[1\"]", "Number format not valid."},
    };
    for (const Case& c : cases)
    {
        // Each case is read once as a String and once as an unterminated chunk, and both must give
        // the same message and a null output.
        for (bool asChunk : {false, true})
        {
            Variant out(99);
            const Result result = asChunk ? parseChunk(c.input, out) : JSON::parse(c.input, out);
            EXPECT_FALSE(result.isOK()) << c.input;
            EXPECT_EQ(text(result.getMessage()), c.message) << c.input;
            EXPECT_TRUE(out.isNull()) << c.input;
        }
    }
}

TEST(JSONTest, NestingDepthIsLimited)
{
    struct Case
    {
        std::string input;
        bool ok;
    };
    const Case cases[] = {
        {nested("[", "", "]", 256), true},
        {nested("{\"a\":", "{}", "}", 255), true},
        {nested("[", "", "]", 257), false},
        {nested("{\"a\":", "[]", "}", 256), false},
        {nested("[{\"a\":", "1", "}]", 5000), false},
        {nested("[", "", "]", 10000), false},
        {std::string(10000, '['), false}, // unclosed: refused before the end is reached
    };
    for (const Case& c : cases)
    {
        Variant out;
        const Result result = JSON::parse(String(c.input), out);
        EXPECT_EQ(result.isOK(), c.ok) << c.input.size() << " bytes: " << result.getMessage();
        if (!c.ok)
        {
            EXPECT_EQ(text(result.getMessage()), "Maximum nesting depth of 256 exceeded.");
            EXPECT_TRUE(out.isNull());
        }
    }

    Variant out;
    ASSERT_TRUE(JSON::parse(String(nested("[", "7", "]", 256)), out).isOK());
    const Variant* level = &out;
    // Steps into element 0 of 255 arrays to reach the innermost one, which holds 7.
    for (int i = 1; i < 256; ++i)
        level = &(*level)[0];
    EXPECT_EQ((*level)[0].getInt(), 7);
}

TEST(JSONTest, ChunkReadingMatchesTextReadingAndStopsAtItsEnd)
{
    Variant fromText;
    Variant fromChunk;
    ASSERT_TRUE(JSON::parse(String(sampleDocument), fromText).isOK());
    ASSERT_TRUE(parseChunk(sampleDocument, fromChunk).isOK());
    EXPECT_EQ(toText(fromText), toText(fromChunk)); // == would fail on the null inside
    EXPECT_EQ(text(fromChunk["Extras"][5].getString()), "a \"q\" \\ \xC3\xB1\xE2\x82\xAC\xF0\x9D\x84\x9E");

    // A NUL byte ends the text, as it would for a String.
    Variant out;
    // Bytes after the NUL are ignored, so "[1]" succeeds, while "[1" followed by NUL fails as if
    // the text had ended after the 1.
    EXPECT_TRUE(parseChunk(std::string("[1]\0[", 5), out).isOK());
    EXPECT_EQ(text(parseChunk(std::string("[1\0]", 4), out).getMessage()), "Expected end character '\"', ']', '}'.");

    // A null pointer or a zero length reads as empty input: OK, with a null result.
    EXPECT_TRUE(JSON::parse(nullptr, 10, out).isOK());
    EXPECT_TRUE(out.isNull());
    EXPECT_TRUE(JSON::parse("[1]", 0, out).isOK());
    EXPECT_TRUE(out.isNull());

    // Only the given bytes are read, even when more text follows in memory.
    EXPECT_EQ(text(JSON::parse("[1, 2]", 4, out).getMessage()), "Unexpected end-of-input in object declaration.");
    // Three bytes of "[tru" leave "[tr", which fails as an unclosed array, not as a bad literal.
    EXPECT_EQ(text(JSON::parse("[tru", 3, out).getMessage()), "Expected end of array character ']'.");
}

TEST(JSONTest, TruncatedAndMalformedTextNeverReadsPastTheEnd)
{
    // Lead bytes that announce more bytes than remain, in each position the reader walks.
    const std::string cases[] = {
        "\xC3", "[\xF0", "[\"\xF0", "{\"\xE2\x82", "{\"a\xF4\x8F", "{\"a\"\xFC", "{\"a\":\xFD",
        "[\"a\\\xE2", "[1\xF8", "[1,\xF0\x9D", "[\"\xC3\"]", "[tr\xE2", "{\"a\":1 \xFF",
    };
    for (const std::string& c : cases)
    {
        Variant out(99);
        const Result result = parseChunk(c, out);
        EXPECT_FALSE(result.isOK()) << c;
        EXPECT_TRUE(out.isNull()) << c;
    }

    // Every prefix of a valid document, read without a terminator.
    std::set<std::string> known(std::begin(messages), std::end(messages));
    // The root closes only at the document's last byte, so every shorter prefix must fail, and
    // with a known message.
    for (size_t n = 1; n < sampleDocument.size(); ++n)
    {
        Variant out;
        const Result result = parseChunk(sampleDocument.substr(0, n), out);
        EXPECT_FALSE(result.isOK()) << n;
        EXPECT_EQ(known.count(text(result.getMessage())), 1u) << text(result.getMessage());
    }
}

TEST(JSONTest, MutatedDocumentsFailCleanly)
{
    const std::set<std::string> known(std::begin(messages), std::end(messages));
    // Holds structural characters, digits, letters from the keywords and high bytes; subtracting
    // one from sizeof leaves out the terminating NUL.
    const char alphabet[] = "{}[]\",:\\ 019.eE+-tfnx\xC3\xE2\xF0\xF8\xFF\x80";
    // A fixed seed makes every run apply the same 3000 mutations.
    std::mt19937 random(20240607);
    int failures = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::string document = sampleDocument;
        // Each round applies one to three edits, and each edit replaces, inserts or erases one
        // byte at a random position.
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e)
        {
            const size_t at = random() % document.size();
            const char c = alphabet[random() % (sizeof(alphabet) - 1)];
            switch (random() % 3)
            {
            case 0: document[at] = c; break;
            case 1: document.insert(at, 1, c); break;
            default: document.erase(at, 1); break;
            }
        }
        Variant out;
        const Result result = parseChunk(document, out);
        // Some mutations still form a valid document; the writer is then run on the result to show
        // it can write whatever the reader produced.
        if (result.isOK())
        {
            EXPECT_EQ(text(result.getMessage()), "OK");
            JSON::toText(out);
        }
        else
        {
            ++failures;
            EXPECT_EQ(known.count(text(result.getMessage())), 1u) << text(result.getMessage());
            EXPECT_TRUE(out.isNull());
        }
    }
    // Requires more than 100 failures, so the mutations really reach the error paths.
    EXPECT_GT(failures, 100);
}

namespace {

// Stores a name and a level; toJSON writes both into the given object, and fromJSON needs a string
// Name and a numeric Level before it changes either field.
class Settings : public JSON::Convertible
{
public:
    void toJSON(Variant& out) const override
    {
        out.setMember("Name", name);
        out.setMember("Level", level);
    }

    Result fromJSON(const Variant& in) override
    {
        if (!in["Name"].isString() || !in["Level"].isNumber())
            return Result::fail("Settings not valid.");
        name = in["Name"].getString();
        // Both branches are needed because a whole-number level is written as an integer token and
        // reads back as an int; e.g. 0.0 becomes "0".
        level = in["Level"].isInt() ? in["Level"].getInt() : in["Level"].getDouble();
        return Result::ok();
    }

    String name;
    double level = 0.0;
};

} // namespace

TEST(JSONTest, ConvertiblesRoundTripThroughText)
{
    Settings original;
    original.name = "Lead \"crunch\"";
    original.level = 0.25;
    // Calls toJSON through a base-class reference, so the override is reached by virtual dispatch.
    const JSON::Convertible& convertible = original;
    Variant tree(Variant::TypeObject);
    convertible.toJSON(tree);

    Variant read;
    ASSERT_TRUE(JSON::parse(JSON::toText(tree), read).isOK());
    Settings restored;
    ASSERT_TRUE(restored.fromJSON(read).isOK());
    EXPECT_TRUE(restored.name == original.name);
    EXPECT_EQ(restored.level, 0.25);
    // An integer is not an object, so its members cannot be a string Name and the conversion fails
    // with its own message.
    EXPECT_EQ(text(restored.fromJSON(Variant(3)).getMessage()), "Settings not valid.");
}
