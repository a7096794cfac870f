#pragma once

#include "core/File.h"
#include "core/HeapBlock.h"
#include "core/OwnedPointersArray.h"
#include "core/Result.h"
#include "core/String.h"

#include <cstdint>

struct zip;

namespace tarvex {

class OutputStream;

// A zip archive opened for reading, with its entries listed at construction,
// plus operations on archives on disk that need no object.
class ZipFile
{
public:
    struct Entry
    {
        ZipFile* owner = nullptr;
        int32_t index = 0;
        String name; // folders end with "/"
        String comment;
        uint64_t uncompressedSize = 0;
        uint64_t compressedSize = 0;
        uint32_t crc32 = 0;
        uint16_t compressionMethod = 0;
        int64_t modificationTime = 0; // seconds since the epoch
    };

    // An archive that cannot be opened has no entries.
    explicit ZipFile(const File& file);
    virtual ~ZipFile();

    int32_t getNumEntries() const { return entries.size(); }
    // Null when the index is out of range.
    const Entry* getEntry(int32_t index) const;
    // The first entry with exactly this name, or null.
    const Entry* getEntry(const String& name) const;
    bool isDirectory(const Entry& entry) const;

    // Writes the entry below `outputFolder`, creating the folders it needs and
    // replacing an existing file. Entries whose names would leave the folder
    // (absolute names, ".." components) are refused with "Entry name not valid".
    Result extractEntry(int32_t index, const File& outputFolder);
    // Writes the entry's bytes to `stream`; the result is the stream's status.
    Result extractEntry(int32_t index, OutputStream& stream);
    // Extracts every entry in turn, skipping those that cannot be extracted.
    Result extractAll(const File& outputFolder);

    // 0 when the archive cannot be opened.
    static int64_t countEntries(const File& archive);
    static bool entryIsDirectory(const File& archive, int32_t index);
    // Empty when the index cannot be read.
    static String entryName(const File& archive, int32_t index);
    // The entry's bytes in a block allocated with malloc (the caller frees it),
    // or null and size 0 on failure. Names compare without regard to case.
    static void* extractToMemory(const File& archive, const String& entryName, int64_t& size);
    // Adds (or replaces) an entry compressed at level 9, creating the archive
    // if needed.
    static bool addFile(const File& archive, const String& entryName, const void* data, int64_t size);
    // Adds a folder entry; its name gets a "/" appended when it has none.
    static bool addFolder(const File& archive, const String& folderName);

    // Upper bound of compress()'s output for `sourceSize` bytes.
    static uint64_t compressBound(uint64_t sourceSize);
    // One zlib stream (header and Adler-32 trailer) at the default level.
    // `destinationSize` holds the room on entry and the bytes written on
    // return; the result is a zlib status code (Z_OK on success).
    static int compress(void* destination, uint64_t& destinationSize, const void* source, uint64_t sourceSize);

private:
    bool extractToBlock(int32_t index, HeapBlock<unsigned char>& block) const;
    Result checkIndex(int32_t index) const;
    static Result prepareOutputFolder(const File& outputFolder);
    Result writeEntry(int32_t index, const File& outputFolder);

    File file;
    OwnedPointersArray<Entry, ObjectAllocator> entries;
    zip* archive = nullptr;
};

} // namespace tarvex
