/*
 * Tests for StringBuilder's buffer growth and for its append and prepend overloads. The growth
 * tests pin the exact sizes: starting from 128 bytes, each step makes the new size twice the
 * usable size (size minus one) plus one, and one large append repeats the doubling until the text
 * and its terminator fit. The content tests check which inputs add nothing and how numbers and
 * booleans are formatted. They also check that length, byteSize and characterCount count bytes,
 * bytes plus the terminator, and code points.
 */
#include "core/StringBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvex;

TEST(StringBuilderTest, GrowsByDoublingMinusTwoPlusOne)
{
    StringBuilder builder;
    std::vector<int64_t> sizes { builder.getBufferSize() };
    std::string expected;
    for (int i = 0; i < 2100; ++i)
    {
        const char c = static_cast<char>('a' + i % 26);
        builder.append(c);
        expected += c;
        // Each distinct size is recorded so the whole growth sequence can be compared at once.
        if (builder.getBufferSize() != sizes.back())
            sizes.push_back(builder.getBufferSize());
        ASSERT_LT(builder.length(), builder.getBufferSize()); // room for the terminator
    }
    // 2100 characters need more than the 2032 usable bytes of 2033, so five steps follow 128: 2 *
    // 127 + 1 = 255, 2 * 254 + 1 = 509, and so on up to 4065.
    EXPECT_EQ((std::vector<int64_t> { 128, 255, 509, 1017, 2033, 4065 }), sizes);
    EXPECT_EQ(expected, builder.toString().toStdString());
}

TEST(StringBuilderTest, LargeAppendGrowsInOneStep)
{
    const std::string big(10000, 'x');
    StringBuilder builder;
    builder.append("ab");
    builder.append(big);
    EXPECT_EQ(16257, builder.getBufferSize()); // 254 doubled up to 16256, plus 1
    EXPECT_EQ(10002, builder.length());
    EXPECT_EQ("ab" + big, builder.toString().toStdString());

    StringBuilder exact;
    exact.append(std::string(127, 'y'));
    EXPECT_EQ(128, exact.getBufferSize()); // 127 bytes and the terminator fit
    exact.append('y');
    // One more byte needs 129 bytes and forces the first step, to 255.
    EXPECT_EQ(255, exact.getBufferSize());
}

TEST(StringBuilderTest, AppendsEveryKind)
{
    StringBuilder builder;
    // The count argument acts as a start offset: 5 skips "skip:" and appends "abc", while 9 on
    // "ab" lies past the end and adds nothing.
    builder.append("skip:abc", 5);
    builder.append(std::string("|"));
    builder.append(String("\xE2\x82\xAC"));
    // A null String, a null pointer and '\0' all append nothing, as the expected text shows.
    builder.append(String());
    builder.append(static_cast<const char*>(nullptr));
    builder.append("ab", 9);
    builder.append('|');
    builder.append('\0');
    builder.append(true);
    builder.append(',');
    builder.append(false);
    builder.append('|');
    // Doubles follow String's formatting: 0 has no decimals and 2e6 switches to exponent form.
    builder.append(0.0, "%f");
    builder.append(',');
    builder.append(0.5, "%f");
    builder.append(',');
    builder.append(2e6, "%f");
    builder.append('|');
    builder.append(int32_t(-3), "%d");
    builder.append(',');
    builder.append(int64_t(-9000000000LL), "%lld");
    builder.append(',');
    builder.append(uint32_t(7), "%u");
    builder.append(',');
    builder.append(uint64_t(18000000000000000000ULL), "%llu");

    const std::string expected = "abc|\xE2\x82\xAC|true,false|0,0.500000,2.000000e+06|-3,-9000000000,7,18000000000000000000";
    EXPECT_EQ(expected, builder.toString().toStdString());
    EXPECT_EQ(static_cast<int64_t>(expected.size()), builder.length());
    EXPECT_EQ(static_cast<int64_t>(expected.size()) + 1, builder.byteSize(true));
    // characterCount counts code points: the 3-byte euro sign counts once, hence the size minus 2.
    EXPECT_EQ(static_cast<int64_t>(expected.size()) - 2, builder.characterCount());
    EXPECT_EQ(builder.characterCount(), builder.toString().length());
}

TEST(StringBuilderTest, PrependAndClear)
{
    StringBuilder builder;
    builder.append("7");
    // prepend(c, n) inserts n copies; a count of 0 below leaves the text unchanged.
    builder.prepend('0', 3);
    builder.prepend('-');
    builder.prepend('x', 0);
    EXPECT_EQ("-0007", builder.toString().toStdString());

    builder.prepend(' ', 300); // prepending also grows
    EXPECT_EQ(305, builder.length());
    // 305 characters plus the terminator need more than the 255 bytes of the second size, so the
    // buffer reaches 509.
    EXPECT_EQ(509, builder.getBufferSize());
    EXPECT_EQ("-0007", builder.toString().substringFrom(300).toStdString());

    builder.clear();
    EXPECT_EQ(0, builder.length());
    // clear returns the buffer to its initial 128 bytes.
    EXPECT_EQ(128, builder.getBufferSize());
    // A cleared builder still yields an allocated empty String, not a null one.
    EXPECT_TRUE(builder.toString().hasText());
    EXPECT_TRUE(builder.toString().isEmpty());
}
