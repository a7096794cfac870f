/*
 * Tests for FileInputStream and FileOutputStream, each working in a ScratchFolder held by the
 * fixture, which gtest constructs anew for every test. They pin the output stream's rules: an
 * existing file is opened for appending, writes pass through an internal buffer that is emptied
 * before any seek, truncate or file switch, and the position counts buffered bytes. Text writing
 * turns lone line feeds into CR LF and can emit UTF-16 with an optional byte order mark, while
 * binary writes are little-endian. The input tests cover reads, seeks and lengths. A guard around
 * standard input shows that streams which fail to open report errno text and never touch
 * descriptor 0.
 */
#include "core/FileInputStream.h"
#include "core/FileOutputStream.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tarvex {
namespace {

class StreamTest : public ::testing::Test
{
protected:
    // Builds paths inside the scratch folder so no test touches files outside it.
    File fileNamed(const std::string& name) const { return File(String(scratch / name)); }
    std::string contentsOf(const std::string& name) const { return test::readBytes(scratch / name); }

    test::ScratchFolder scratch;
};

TEST_F(StreamTest, ExistingFileAppendsUntilRewoundAndTruncated)
{
    test::writeBytes(scratch / "bank.json", "old contents");
    {
        FileOutputStream out(fileNamed("bank.json"));
        // Opening an existing file starts at its end: 12 is the length of "old contents", and the
        // write lands after it.
        EXPECT_EQ(out.getPosition(), 12);
        EXPECT_TRUE(out.write("+more", 5));
    }
    EXPECT_EQ(contentsOf("bank.json"), "old contents+more");
    {
        FileOutputStream out(fileNamed("bank.json"));
        // Rewinding alone does not shorten the file; truncate cuts at the current position, 0
        // here, so the size drops to 0 before "new" is written.
        EXPECT_TRUE(out.setPosition(0));
        EXPECT_TRUE(out.truncate().isOK());
        EXPECT_EQ(fileNamed("bank.json").getSize(), 0);
        EXPECT_TRUE(out.write("new", 3));
        EXPECT_TRUE(out.getStatus().isOK());
    }
    EXPECT_EQ(contentsOf("bank.json"), "new");
}

TEST_F(StreamTest, BufferedWritesOfEverySizeLandInOrder)
{
    std::string expected;
    {
        // An 8-byte buffer; the piece sizes below are smaller than it, equal to it, larger than it
        // and zero, so every path through write is taken.
        FileOutputStream out(fileNamed("buffered"), 8);
        int next = 0;
        for (int size : {1, 7, 8, 3, 20, 5, 0, 9})
        {
            std::string piece;
            for (int i = 0; i < size; ++i)
                piece += static_cast<char>('a' + next++ % 26);
            EXPECT_TRUE(out.write(piece.data(), size));
            expected += piece;
            // getPosition counts bytes still waiting in the buffer, not only those already in the
            // file.
            EXPECT_EQ(out.getPosition(), static_cast<int64_t>(expected.size()));
        }
        // A move writes what waits before seeking.
        EXPECT_TRUE(out.setPosition(2));
        // Writing at 2 overwrites bytes 2 and 3 in place, and the file keeps its length.
        EXPECT_TRUE(out.write("XY", 2));
        expected.replace(2, 2, "XY");
        out.flush();
        // After flush the file already matches, before the destructor runs.
        EXPECT_EQ(contentsOf("buffered"), expected);
    }
    EXPECT_EQ(contentsOf("buffered"), expected);
}

TEST_F(StreamTest, TruncateCutsAtTheCurrentPositionIncludingWaitingBytes)
{
    {
        FileOutputStream out(fileNamed("cut"));
        out.write("0123456789", 10);
        out.setPosition(4);
        out.write("ab", 2);
        // The buffered "ab" is written at 4 first and the file is then cut at position 6, leaving
        // "0123ab".
        EXPECT_TRUE(out.truncate().isOK());
    }
    EXPECT_EQ(contentsOf("cut"), "0123ab");
}

TEST_F(StreamTest, FailedSeekLeavesPositionUnknown)
{
    FileOutputStream out(fileNamed("seek"));
    EXPECT_FALSE(out.setPosition(-5));
    // A failed seek reports -1 as the position, and a later truncate fails instead of cutting at
    // an unknown spot.
    EXPECT_EQ(out.getPosition(), -1);
    EXPECT_FALSE(out.truncate().isOK());
}

TEST_F(StreamTest, WriteTextLineFeedRules)
{
    // Only a lone \n gains a \r; an existing \r\n and a lone \r pass through unchanged, so
    // "\r\n\n" becomes "\r\n\r\n".
    const struct
    {
        const char* text;
        std::string expected;
    } cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb", "a\rb"},
        {"\n", "\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"x\r\n\ny\n", "x\r\n\r\ny\r\n"},
        {"", ""},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // Each case writes its own file, so a stream left open by one case cannot affect the next.
        const std::string name = "text" + std::to_string(n++);
        {
            FileOutputStream out(fileNamed(name));
            // The two false flags write 8-bit text with no byte order mark.
            EXPECT_TRUE(out.writeText(String(c.text), false, false));
        }
        EXPECT_EQ(contentsOf(name), c.expected) << "text: " << c.text;
    }
}

TEST_F(StreamTest, WriteTextAsUTF16)
{
    {
        FileOutputStream out(fileNamed("utf16"));
        // "é", a line feed, and U+1D11E outside the Basic Multilingual Plane.
        EXPECT_TRUE(out.writeText(String("\xC3\xA9\n\xF0\x9D\x84\x9E"), true, true));
    }
    // Expected: the FF FE mark, each unit little-endian, the line feed expanded to CR LF as two
    // units, and U+1D11E as a surrogate pair.
    EXPECT_EQ(contentsOf("utf16"), std::string("\xFF\xFE\xE9\x00\x0D\x00\x0A\x00\x34\xD8\x1E\xDD", 12));
    {
        FileOutputStream out(fileNamed("utf16-plain"));
        // Without the mark flag only the units are written, and an existing \r\n is not doubled.
        EXPECT_TRUE(out.writeText(String("a\r\n"), true, false));
    }
    EXPECT_EQ(contentsOf("utf16-plain"), std::string("a\0\r\0\n\0", 6));
}

TEST_F(StreamTest, BinaryAndTextWrites)
{
    {
        FileOutputStream out(fileNamed("binary"));
        out.writeShort(-2);
        out.writeUInt(0x01020304u);
        out.writeInt64(-1);
        out.writeDouble(1.0);
        out.writeBool(true);
        out.writeString("zz");
    }
    // 25 bytes: short 2, uint 4, int64 8, double 8, bool 1 and "zz" 2, all little-endian, with no
    // length or terminator for the string.
    EXPECT_EQ(contentsOf("binary"), std::string("\xFE\xFF\x04\x03\x02\x01"
                                                 "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"
                                                 "\x00\x00\x00\x00\x00\x00\xF0\x3F"
                                                 "\x01zz",
                                                 25));
    {
        FileOutputStream out(fileNamed("text"));
        // operator<< writes values as text: the bool as a word, doubles by String's rules (0 with
        // no decimals, 2e6 in exponent form), the wide char as UTF-8, and the String's line feed
        // as CR LF.
        out << true << " " << -7 << " " << static_cast<int64_t>(-9000000000LL) << " " << static_cast<uint64_t>(18000000000000000000ULL) << " "
            << 0.5 << " " << 0.0 << " " << 2000000.0 << " " << 'c' << L'\u20AC' << String("\n");
    }
    EXPECT_EQ(contentsOf("text"), "true -7 -9000000000 18000000000000000000 0.500000 0 2.000000e+06 c\xE2\x82\xAC\r\n");
}

TEST_F(StreamTest, InputStreamReadsSeeksAndReportsLengths)
{
    test::writeBytes(scratch / "in", "0123456789");
    FileInputStream in(fileNamed("in"));
    ASSERT_TRUE(in.getStatus().isOK());
    EXPECT_EQ(in.getTotalLength(), 10);

    char buffer[4] = {};
    EXPECT_EQ(in.read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    EXPECT_EQ(in.getNumBytesRemaining(), 7);

    EXPECT_TRUE(in.setPosition(8));
    // readString(5) at position 8 returns only the two bytes that remain instead of failing.
    EXPECT_EQ(in.readString(5), String("89"));
    EXPECT_TRUE(in.isExhausted());
    // At the end of the file a read returns 0 bytes.
    EXPECT_EQ(in.read(buffer, 4), 0);

    in.setPosition(1);
    in.skipNextBytes(4);
    EXPECT_EQ(in.getPosition(), 5);
    // readEntireStreamAsString reads from the current position, 5, not from the start.
    EXPECT_EQ(in.readEntireStreamAsString(), String("56789"));

    test::writeBytes(scratch / "other", "xyz");
    // setFile opens another file, and the next read starts at its beginning.
    in.setFile(fileNamed("other"));
    EXPECT_EQ(in.readEntireStreamAsString(), String("xyz"));
}

// Swaps standard input for a pipe holding one byte, to show that streams
// which failed to open never touch descriptor 0.
class StandardInputGuard
{
public:
    StandardInputGuard()
    {
        // saved keeps the real standard input so the destructor can put it back.
        saved = dup(0);
        int ends[2];
        // The pipe holds a single '!' and its write end is closed, so reading descriptor 0 yields
        // that byte and then end of file.
        if (pipe(ends) == 0)
        {
            (void)!::write(ends[1], "!", 1);
            ::close(ends[1]);
            dup2(ends[0], 0);
            ::close(ends[0]);
        }
    }
    ~StandardInputGuard()
    {
        dup2(saved, 0);
        ::close(saved);
    }
    bool stillHoldsItsByte() const
    {
        char c = 0;
        // True only if descriptor 0 is still open and its one byte was never consumed; a stream
        // that closed or read descriptor 0 after failing to open would break one of these checks.
        return fcntl(0, F_GETFD) != -1 && ::read(0, &c, 1) == 1 && c == '!';
    }

private:
    int saved = -1;
};

TEST_F(StreamTest, StreamsThatFailToOpenLeaveStandardInputAlone)
{
    StandardInputGuard guard;
    {
        FileInputStream in(fileNamed("missing"));
        // The status text is strerror of the errno from the failed open, ENOENT for a missing
        // file.
        EXPECT_EQ(in.getStatus().getMessage(), String(std::strerror(ENOENT)));
        char c = 0;
        EXPECT_EQ(in.read(&c, 1), 0);

        // A missing parent folder makes the open fail as well.
        FileOutputStream out(fileNamed("no/such/folder/file"));
        EXPECT_EQ(out.getStatus().getMessage(), String(std::strerror(ENOENT)));
        EXPECT_FALSE(out.write("x", 1));
        out.flush();
        // truncate on a stream that failed to open returns the stored open error.
        EXPECT_EQ(out.truncate().getMessage(), String(std::strerror(ENOENT)));
    }
    EXPECT_TRUE(guard.stillHoldsItsByte());
}

TEST_F(StreamTest, SetFileSwitchesTheOutput)
{
    FileOutputStream out(fileNamed("first"));
    out.write("1", 1);
    // Switching files flushes the waiting "1" into first before second is opened.
    out.setFile(fileNamed("second"));
    out.write("2", 1);
    out.flush();
    EXPECT_EQ(contentsOf("first"), "1");
    EXPECT_EQ(contentsOf("second"), "2");
}

} // namespace
} // namespace tarvex
