/*
 * Tests ZipFile, which adds, lists and extracts entries of zip archives on disk and also offers
 * one-shot compress and compressBound. It also tests ZipCompressionOutputStream and
 * ZipDecompressionInputStream, which write and read a single zlib stream through another stream.
 * In-memory InputStream and OutputStream helpers let the stream classes run without files. readAll
 * reads raw bytes, so binary data compares exactly. The ZipTest fixture gives each test a scratch
 * folder and builds a four-entry archive on demand. Both stream classes take over the raw pointer
 * they are handed and clear the caller's copy.
 */
#include "core/FileInputStream.h"
#include "core/FileOutputStream.h"
#include "core/ZipCompressionOutputStream.h"
#include "core/ZipDecompressionInputStream.h"
#include "core/ZipFile.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace tarvex {
namespace {

std::string pathOf(const File& file)
{
    const char* raw = file.getFullPathName().toRawUTF8();
    // A missing raw pointer becomes an empty string, so the path concatenations below never start
    // from null.
    return raw != nullptr ? raw : "";
}

// Half text, half noise, so that both deflate paths (matches and literals) run.
std::string sampleData(size_t size)
{
    // The block is chosen by the current length in 4096-byte steps: even blocks repeat one
    // sentence and odd blocks get pseudo-random bytes. A sentence can run a little past a block
    // boundary, so the final resize trims the result to exactly size.
    std::string data;
    uint32_t state = 12345;
    while (data.size() < size)
    {
        if ((data.size() / 4096) % 2 == 0)
            data += "The quick brown fox jumps over the lazy dog. ";
        else
        {
            // This is a linear congruential step, and only the top byte of the state becomes an
            // output byte.
            state = state * 1664525u + 1013904223u;
            data += static_cast<char>(state >> 24);
        }
    }
    data.resize(size);
    return data;
}

// Serves a fixed byte string as a seekable InputStream.
class MemoryInputStream : public InputStream
{
public:
    explicit MemoryInputStream(std::string bytes) : bytes(std::move(bytes)) {}
    int64_t read(void* buffer, int64_t size) override
    {
        // A read returns at most what remains. setPosition accepts any value, so past the end the
        // remainder is negative and read returns 0.
        const int64_t n = std::min<int64_t>(size, static_cast<int64_t>(bytes.size()) - position);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
        position += n;
        return n;
    }
    int64_t getPosition() override { return position; }
    bool setPosition(int64_t p) override
    {
        position = p;
        return true;
    }
    bool isExhausted() override { return position >= static_cast<int64_t>(bytes.size()); }
    int64_t getTotalLength() override { return static_cast<int64_t>(bytes.size()); }

private:
    std::string bytes;
    int64_t position = 0;
};

// Records every written byte. setPosition always returns false, so this acts as a sink that cannot
// seek.
class CollectingOutputStream : public OutputStream
{
public:
    bool write(const void* data, int64_t size) override
    {
        bytes.append(static_cast<const char*>(data), static_cast<size_t>(size));
        return true;
    }
    void flush() override {}
    int64_t getPosition() override { return static_cast<int64_t>(bytes.size()); }
    bool setPosition(int64_t) override { return false; }

    std::string bytes;
};

// Binary-safe, unlike the String readers.
std::string readAll(InputStream& in)
{
    std::string bytes;
    char chunk[3000];
    // Reading stops on the first call that returns zero or less.
    for (int64_t n; (n = in.read(chunk, sizeof(chunk))) > 0;)
        bytes.append(chunk, static_cast<size_t>(n));
    return bytes;
}

std::string inflateAll(const std::string& compressed)
{
    // The decompression stream takes over this pointer, so it is not deleted here.
    InputStream* source = new MemoryInputStream(compressed);
    ZipDecompressionInputStream in(source);
    return readAll(in);
}

bool hasZlibHeader(const std::string& bytes)
{
    // Checks the two-byte zlib header. The low four bits of the first byte must name deflate (8),
    // and the two bytes, read as a big-endian number, must be a multiple of 31.
    return bytes.size() >= 2 && (static_cast<unsigned char>(bytes[0]) & 0x0F) == 8
           && ((static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1])) % 31 == 0;
}

class ZipTest : public ::testing::Test
{
protected:
    File fileNamed(const std::string& name) const { return File(String(scratch / name)); }

    // An archive with a text file, a binary file in a folder and two folder entries.
    File buildArchive()
    {
        // The first addFile creates sample.zip. The entries then land in this order: a.txt,
        // sub/b.bin, empty/ and slashed/.
        const File archive = fileNamed("sample.zip");
        EXPECT_TRUE(ZipFile::addFile(archive, "a.txt", text.data(), static_cast<int64_t>(text.size())));
        EXPECT_TRUE(ZipFile::addFile(archive, "sub/b.bin", binary.data(), static_cast<int64_t>(binary.size())));
        EXPECT_TRUE(ZipFile::addFolder(archive, "empty"));
        EXPECT_TRUE(ZipFile::addFolder(archive, "slashed/"));
        return archive;
    }

    test::ScratchFolder scratch;
    const std::string text = "line one\nline two\n";
    // At 100000 bytes the data spans many alternating blocks, enough that its deflate output is
    // clearly smaller.
    const std::string binary = sampleData(100000);
};

TEST_F(ZipTest, AddedFilesAndFoldersReadBack)
{
    const File archive = buildArchive();
    ZipFile zip(archive);
    // The open ZipFile and the static helpers must report the same entries.
    ASSERT_EQ(zip.getNumEntries(), 4);
    EXPECT_EQ(ZipFile::countEntries(archive), 4);

    const struct
    {
        const char* name;
        bool directory;
        const std::string* data;
    } expected[] = {{"a.txt", false, &text}, {"sub/b.bin", false, &binary}, {"empty/", true, nullptr}, {"slashed/", true, nullptr}};
    for (int i = 0; i < 4; ++i)
    {
        const ZipFile::Entry* entry = zip.getEntry(i);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->name, String(expected[i].name));
        EXPECT_EQ(entry->index, i);
        EXPECT_EQ(zip.isDirectory(*entry), expected[i].directory);
        EXPECT_EQ(ZipFile::entryName(archive, i), String(expected[i].name));
        EXPECT_EQ(ZipFile::entryIsDirectory(archive, i), expected[i].directory);
        if (expected[i].data != nullptr)
        {
            const std::string& data = *expected[i].data;
            EXPECT_EQ(entry->uncompressedSize, data.size());
            // Method 8 is deflate. The CRC is recomputed here with zlib's crc32 over the original
            // bytes.
            EXPECT_EQ(entry->compressionMethod, 8);
            EXPECT_EQ(entry->crc32, crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
            EXPECT_LT(entry->compressedSize, entry->uncompressedSize);
        }
        else
            EXPECT_EQ(entry->comment, String("no comment"));
        EXPECT_GT(entry->modificationTime, 0);
    }
    // Looking up by name gives the same Entry pointer as looking up by index.
    EXPECT_EQ(zip.getEntry(String("sub/b.bin")), zip.getEntry(1));
    EXPECT_EQ(zip.getEntry(String("missing")), nullptr);
    EXPECT_EQ(zip.getEntry(4), nullptr);
    // Out-of-range indexes give null or an empty name rather than failing.
    EXPECT_EQ(ZipFile::entryName(archive, 4), String(""));
}

TEST_F(ZipTest, AddingAgainReplacesInsteadOfDuplicating)
{
    const File archive = buildArchive();
    // Adding an existing name again replaces that entry. "empty/" matches the folder first added
    // as "empty", so the count stays at 4.
    EXPECT_TRUE(ZipFile::addFile(archive, "a.txt", "new", 3));
    EXPECT_TRUE(ZipFile::addFolder(archive, "empty/"));
    EXPECT_EQ(ZipFile::countEntries(archive), 4);
    int64_t size = 0;
    // The returned block is released with std::free.
    std::unique_ptr<void, decltype(&std::free)> block(ZipFile::extractToMemory(archive, "a.txt", size), &std::free);
    EXPECT_EQ(std::string(static_cast<const char*>(block.get()), static_cast<size_t>(size)), "new");
}

TEST_F(ZipTest, ExtractToMemory)
{
    const File archive = buildArchive();
    int64_t size = 0;
    // "SUB/B.BIN" still finds sub/b.bin, so extractToMemory matches names without regard to case.
    std::unique_ptr<void, decltype(&std::free)> block(ZipFile::extractToMemory(archive, "SUB/B.BIN", size), &std::free);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(std::string(static_cast<const char*>(block.get()), static_cast<size_t>(size)) == binary);

    // On a miss, the size is reset to 0 and null is returned.
    size = 99;
    EXPECT_EQ(ZipFile::extractToMemory(archive, "nothing", size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(ZipTest, ExtractEntryCreatesFoldersAndReplacesExistingFiles)
{
    const File archive = buildArchive();
    ZipFile zip(archive);
    const File out = fileNamed("out/deeper");

    // A longer file already in place must not keep its tail.
    ASSERT_TRUE(out.getChildFile("sub").createDirectory().isOK());
    // The existing file is 500 bytes longer than the entry, so extraction must truncate it, not
    // just overwrite its start.
    test::writeBytes(pathOf(out) + "/sub/b.bin", std::string(binary.size() + 500, 'z'));
    const Result replaced = zip.extractEntry(1, out);
    EXPECT_TRUE(replaced.isOK()) << replaced.getMessage();
    EXPECT_TRUE(test::readBytes(pathOf(out) + "/sub/b.bin") == binary);

    // Entry 2 is a folder, and extracting it creates the directory.
    EXPECT_TRUE(zip.extractEntry(2, out).isOK());
    EXPECT_TRUE(out.getChildFile("empty").isDirectory());

    CollectingOutputStream collected;
    // Extracting to a stream writes only the entry's bytes.
    EXPECT_TRUE(zip.extractEntry(0, collected).isOK());
    EXPECT_EQ(collected.bytes, text);
}

TEST_F(ZipTest, ExtractAllWritesEveryEntry)
{
    ZipFile zip(buildArchive());
    const File out = fileNamed("all");
    EXPECT_TRUE(zip.extractAll(out).isOK());
    EXPECT_EQ(test::readBytes(pathOf(out) + "/a.txt"), text);
    EXPECT_TRUE(test::readBytes(pathOf(out) + "/sub/b.bin") == binary);
    EXPECT_TRUE(out.getChildFile("empty").isDirectory());
    EXPECT_TRUE(out.getChildFile("slashed").isDirectory());
}

TEST_F(ZipTest, ExtractionFailures)
{
    ZipFile zip(buildArchive());
    CollectingOutputStream collected;
    // Both -1 and getNumEntries() are out of range. They give the same message for file targets
    // and stream targets.
    for (int32_t index : {-1, zip.getNumEntries()})
    {
        EXPECT_EQ(zip.extractEntry(index, fileNamed("out")).getMessage(), String("Entry index out of bound"));
        EXPECT_EQ(zip.extractEntry(index, collected).getMessage(), String("Entry index out of bound"));
    }
    // An existing regular file cannot serve as the output folder, whether for one entry or for
    // extractAll.
    test::writeBytes(scratch / "a-file", "x");
    for (const Result& result : {zip.extractEntry(0, fileNamed("a-file")), zip.extractAll(fileNamed("a-file"))})
    {
        EXPECT_FALSE(result.isOK());
        EXPECT_EQ(result.getMessage(), String("Output directory not valid"));
    }
}

TEST_F(ZipTest, UnopenableArchivesHaveNoEntries)
{
    test::writeBytes(scratch / "not-a.zip", "this is plain text, not an archive");
    // A missing file, a plain text file and a default File all open with no entries, and every
    // accessor returns its empty result.
    for (const File& archive : {fileNamed("missing.zip"), fileNamed("not-a.zip"), File()})
    {
        ZipFile zip(archive);
        EXPECT_EQ(zip.getNumEntries(), 0);
        EXPECT_EQ(ZipFile::countEntries(archive), 0);
        EXPECT_EQ(ZipFile::entryName(archive, 0), String(""));
        EXPECT_FALSE(ZipFile::entryIsDirectory(archive, 0));
        int64_t size = 1;
        EXPECT_EQ(ZipFile::extractToMemory(archive, "a.txt", size), nullptr);
        EXPECT_EQ(zip.extractEntry(0, fileNamed("out")).getMessage(), String("Entry index out of bound"));
    }
    // Adding to a file that is not an archive fails and leaves its bytes unchanged.
    EXPECT_FALSE(ZipFile::addFile(fileNamed("not-a.zip"), "a.txt", "x", 1));
    EXPECT_EQ(test::readBytes(scratch / "not-a.zip"), "this is plain text, not an archive");
}

TEST_F(ZipTest, EntryNamesThatLeaveTheOutputFolderAreRefused)
{
    // Such archives come from elsewhere: write one without the checks of addFile.
    const std::string archivePath = scratch / "hostile.zip";
    // libzip is called directly here; a freep of 0 tells zip_source_buffer not to free the literal
    // buffer.
    int error = 0;
    zip_t* writer = zip_open(archivePath.c_str(), ZIP_CREATE, &error);
    ASSERT_NE(writer, nullptr);
    for (const char* name : {"../escaped.txt", "/tmp/absolute-tarvex.txt", "ok/../../up.txt", "good.txt"})
        ASSERT_GE(zip_file_add(writer, name, zip_source_buffer(writer, "evil", 4, 0), 0), 0) << name;
    ASSERT_EQ(zip_close(writer), 0);

    const File out = fileNamed("inside/out");
    ZipFile zip {File(String(archivePath))};
    ASSERT_EQ(zip.getNumEntries(), 4);
    // The parent-relative, absolute and collapsing names are each refused with the same message.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(zip.extractEntry(i, out).getMessage(), String("Entry name not valid")) << i;
    // extractAll still reports success but writes only good.txt, and none of the escape targets
    // appear.
    EXPECT_TRUE(zip.extractAll(out).isOK());
    EXPECT_EQ(test::readBytes(pathOf(out) + "/good.txt"), "evil");
    EXPECT_FALSE(fileNamed("inside/escaped.txt").exists());
    EXPECT_FALSE(fileNamed("up.txt").exists());
    EXPECT_FALSE(fileNamed("inside/up.txt").exists());
    EXPECT_FALSE(File("/tmp/absolute-tarvex.txt").exists());

    // The empty name is refused too, and each refusal comes before new.zip is ever created.
    for (const char* name : {"../x", "/x", "a/../../x", ""})
    {
        EXPECT_FALSE(ZipFile::addFile(fileNamed("new.zip"), name, "x", 1)) << name;
        EXPECT_FALSE(ZipFile::addFolder(fileNamed("new.zip"), name)) << name;
    }
    EXPECT_FALSE(fileNamed("new.zip").exists());
}

TEST_F(ZipTest, CompressProducesOneZlibStream)
{
    const std::string data = sampleData(50000);
    // size goes in as the buffer capacity and comes back as the compressed length.
    std::string compressed(ZipFile::compressBound(data.size()), '\0');
    uint64_t size = compressed.size();
    ASSERT_EQ(ZipFile::compress(compressed.data(), size, data.data(), data.size()), Z_OK);
    compressed.resize(size);
    EXPECT_TRUE(hasZlibHeader(compressed));
    EXPECT_TRUE(inflateAll(compressed) == data);

    // A 10-byte buffer cannot hold the result, which gives zlib's Z_BUF_ERROR.
    uint64_t tooSmall = 10;
    char little[10];
    EXPECT_EQ(ZipFile::compress(little, tooSmall, data.data(), data.size()), Z_BUF_ERROR);

    // These pin compressBound's exact results for sizes 0 and 100000.
    EXPECT_EQ(ZipFile::compressBound(0), 133u);
    EXPECT_EQ(ZipFile::compressBound(100000), 110128u);
}

TEST_F(ZipTest, CompressionStreamRoundTrip)
{
    const std::string data = sampleData(200000);
    {
        OutputStream* destination = new FileOutputStream(fileNamed("stream.z"));
        // Level 9 is accepted, and the constructor takes the destination and clears the caller's
        // pointer.
        ZipCompressionOutputStream out(destination, 9);
        EXPECT_EQ(destination, nullptr);
        ASSERT_TRUE(out.getStatus().isOK());
        size_t done = 0;
        // Chunk sizes grow as 1, 4, 13, 40, 121 and so on, so writes of many different sizes are
        // fed in.
        for (size_t step = 1; done < data.size(); step = step * 3 + 1)
        {
            const size_t n = std::min(step, data.size() - done);
            ASSERT_TRUE(out.write(data.data() + done, static_cast<int64_t>(n)));
            done += n;
        }
        // After flush, writes are refused and setPosition fails, yet the status stays OK.
        out.flush();
        EXPECT_FALSE(out.setPosition(0));
        EXPECT_FALSE(out.write("late", 4));
        EXPECT_TRUE(out.getStatus().isOK());
    }
    const std::string stored = test::readBytes(scratch / "stream.z");
    EXPECT_TRUE(hasZlibHeader(stored));
    EXPECT_LT(stored.size(), data.size());

    InputStream* source = new FileInputStream(fileNamed("stream.z"));
    ZipDecompressionInputStream in(source);
    EXPECT_EQ(source, nullptr);
    // The decompressed length is unknown, hence -1. The position counts decompressed bytes and
    // reaches data.size() at the end.
    EXPECT_EQ(in.getTotalLength(), -1);
    EXPECT_TRUE(readAll(in) == data);
    EXPECT_TRUE(in.isExhausted());
    EXPECT_EQ(in.getPosition(), static_cast<int64_t>(data.size()));
}

TEST_F(ZipTest, CompressionStreamFinishesOnDestruction)
{
    {
        OutputStream* destination = new FileOutputStream(fileNamed("unflushed.z"));
        // Level -1 is zlib's default. There is no flush call, so the destructor has to finish the
        // stream. The expected text shows that "\n" written through << arrives as "\r\n".
        ZipCompressionOutputStream out(destination, -1);
        out << "hello, " << 42 << "\n";
    }
    EXPECT_EQ(inflateAll(test::readBytes(scratch / "unflushed.z")), "hello, 42\r\n");
}

TEST_F(ZipTest, CompressionStreamRejectsAnInvalidLevel)
{
    OutputStream* destination = new CollectingOutputStream();
    // 42 is not a valid level, so initialisation fails with this message and writes are refused.
    ZipCompressionOutputStream out(destination, 42);
    EXPECT_EQ(out.getStatus().getMessage(), String("Unable to initialize deflate stream"));
    EXPECT_FALSE(out.write("x", 1));
}

TEST_F(ZipTest, DecompressionRestartsFromTheRememberedStart)
{
    const std::string data = sampleData(100000);
    std::string compressed(ZipFile::compressBound(data.size()), '\0');
    uint64_t size = compressed.size();
    ASSERT_EQ(ZipFile::compress(compressed.data(), size, data.data(), data.size()), Z_OK);
    compressed.resize(size);

    const std::string prefix = "header bytes";
    InputStream* source = new MemoryInputStream(prefix + compressed);
    // The source is positioned past the 12-byte prefix before construction, and the decompressor
    // remembers that spot as its start.
    source->setPosition(static_cast<int64_t>(prefix.size()));
    ZipDecompressionInputStream in(source);

    std::string head(1000, '\0');
    ASSERT_EQ(in.read(head.data(), 1000), 1000);
    EXPECT_TRUE(head == data.substr(0, 1000));

    // Seeking back to 0 must yield the data again, which means restarting from the remembered
    // start, not from the prefix at the source's byte 0.
    ASSERT_TRUE(in.setPosition(0));
    EXPECT_EQ(in.getPosition(), 0);
    ASSERT_EQ(in.read(head.data(), 1000), 1000);
    EXPECT_TRUE(head == data.substr(0, 1000));

    // A forward seek to 70000 must land on the matching decompressed bytes.
    ASSERT_TRUE(in.setPosition(70000));
    std::string middle(100, '\0');
    ASSERT_EQ(in.read(middle.data(), 100), 100);
    EXPECT_TRUE(middle == data.substr(70000, 100));

    // Going back to 5 needs another restart from the remembered start.
    ASSERT_TRUE(in.setPosition(5));
    ASSERT_EQ(in.read(middle.data(), 10), 10);
    EXPECT_TRUE(middle.substr(0, 10) == data.substr(5, 10));

    // A target past the end of the decompressed data fails.
    EXPECT_FALSE(in.setPosition(static_cast<int64_t>(data.size()) + 1));
}

TEST_F(ZipTest, CorruptDataEndsTheStream)
{
    std::string compressed(ZipFile::compressBound(1000), '\0');
    const std::string data = sampleData(1000);
    uint64_t size = compressed.size();
    ASSERT_EQ(ZipFile::compress(compressed.data(), size, data.data(), data.size()), Z_OK);
    // Keeping half the compressed bytes and appending 40 0xFF bytes corrupts the stream partway
    // through.
    compressed.resize(size / 2);
    compressed += std::string(40, '\xFF');

    InputStream* source = new MemoryInputStream(compressed);
    ZipDecompressionInputStream in(source);
    std::string out(2000, '\0');
    // The read returns fewer than the 1000 original bytes and marks the stream exhausted, and
    // later reads give 0.
    EXPECT_LT(in.read(out.data(), 2000), 1000);
    EXPECT_TRUE(in.isExhausted());
    EXPECT_EQ(in.read(out.data(), 10), 0);

    // Input without a valid zlib stream yields nothing on the first read.
    InputStream* garbage = new MemoryInputStream("this was never compressed");
    ZipDecompressionInputStream plain(garbage);
    EXPECT_EQ(plain.read(out.data(), 10), 0);
    EXPECT_TRUE(plain.isExhausted());
}

} // namespace
} // namespace tarvex
