/*
 * Wraps libzip for a ZIP archive on disk. The constructor opens the archive read-only and copies
 * each entry's stat data into an Entry list; the instance methods index that list by position,
 * while each Entry keeps its libzip index for reading. Extraction always reads a whole entry into
 * memory, checked by readEntry, before writing it to a file or stream. The static helpers open the
 * archive again on every call, and the writers open it for creation and commit only when zip_close
 * succeeds. compress and compressBound are one-shot zlib helpers that use no archive.
 */
#include "core/ZipFile.h"

#include "core/FileOutputStream.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace tarvex {

namespace {

constexpr uint32_t dosDirectoryAttribute = 0x10;

const char* pathOf(const File& file)
{
    // Gives libzip a C path, with an empty string when the name yields no UTF-8 text.
    const char* raw = file.getFullPathName().toRawUTF8();
    return raw != nullptr ? raw : "";
}

zip_t* openForReading(const File& file)
{
    int error = 0;
    return zip_open(pathOf(file), ZIP_RDONLY, &error);
}

// A name that stays inside the folder it is extracted to: relative, and
// without ".." components.
bool isSafeEntryName(const String& name)
{
    const char* raw = name.toRawUTF8();
    // Empty names and names starting with a slash are rejected outright.
    if (raw == nullptr || raw[0] == 0 || raw[0] == '/')
        return false;
    const std::string text(raw);
    size_t start = 0;
    for (;;)
    {
        const size_t slash = text.find('/', start);
        // Each slash-separated component is compared whole against "..": "a/../b" fails, while
        // "a/..b" and "a//b" pass.
        if (text.compare(start, slash == std::string::npos ? std::string::npos : slash - start, "..") == 0)
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

bool isDirectoryAt(zip_t* archive, zip_uint64_t index, const String& name)
{
    // A trailing slash marks a directory; otherwise the DOS directory bit of the external
    // attributes decides, and a failed attribute read means not a directory.
    if (name.endsWith("/"))
        return true;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    return zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0
           && (attributes & dosDirectoryAttribute) != 0;
}

// Reads the whole entry and checks that it ends where its size says (which
// also makes the library verify the CRC-32).
bool readEntry(zip_t* archive, zip_uint64_t index, unsigned char* data, uint64_t size)
{
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (entry == nullptr)
        return false;
    uint64_t done = 0;
    // Stops on a short read or an error; the extra one-byte read must then return 0, so an entry
    // longer than `size` also fails.
    while (done < size)
    {
        const zip_int64_t n = zip_fread(entry, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    unsigned char extra = 0;
    const bool complete = done == size && zip_fread(entry, &extra, 1) == 0;
    zip_fclose(entry);
    return complete;
}

bool closeAfterWriting(zip_t* archive)
{
    // zip_close writes the pending changes; if it fails, zip_discard frees the handle without
    // writing.
    if (zip_close(archive) == 0)
        return true;
    zip_discard(archive);
    return false;
}

} // namespace

ZipFile::ZipFile(const File& file) : file(file), archive(openForReading(file))
{
    if (archive == nullptr)
        return;
    // Capped at the int32 range that Entry indexes use.
    const zip_int64_t count = std::min<zip_int64_t>(zip_get_num_entries(archive, 0), std::numeric_limits<int32_t>::max());
    for (zip_int64_t i = 0; i < count; ++i)
    {
        zip_stat_t info;
        zip_stat_init(&info);
        // Entries that cannot be statted or have no name are skipped, so a list position can
        // differ from the entry's libzip index.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &info) != 0 || (info.valid & ZIP_STAT_NAME) == 0)
            continue;
        Entry* entry = new Entry();
        entry->owner = this;
        entry->index = static_cast<int32_t>(i);
        entry->name = String(info.name);
        zip_uint32_t commentLength = 0;
        // The comment text is built from its returned length.
        if (const char* comment = zip_file_get_comment(archive, static_cast<zip_uint64_t>(i), &commentLength, 0))
            entry->comment = String(std::string(comment, commentLength));
        entry->uncompressedSize = info.size;
        entry->compressedSize = info.comp_size;
        entry->crc32 = info.crc;
        entry->compressionMethod = static_cast<uint16_t>(info.comp_method);
        entry->modificationTime = static_cast<int64_t>(info.mtime);
        entries.add(entry);
    }
}

ZipFile::~ZipFile()
{
    // Discards rather than closes, so a reader never writes anything back.
    if (archive != nullptr)
        zip_discard(archive);
}

const ZipFile::Entry* ZipFile::getEntry(int32_t index) const
{
    // The index is a list position, not the libzip index.
    return index >= 0 && index < entries.size() ? entries[index] : nullptr;
}

const ZipFile::Entry* ZipFile::getEntry(const String& name) const
{
    // Linear, case-sensitive, first match.
    for (const Entry* entry : entries)
        if (entry->name == name)
            return entry;
    return nullptr;
}

bool ZipFile::isDirectory(const Entry& entry) const
{
    // Uses the archive that produced the entry when it is known; with no open archive only a
    // trailing slash counts.
    zip_t* owner = entry.owner != nullptr ? entry.owner->archive : archive;
    if (owner == nullptr)
        return entry.name.endsWith("/");
    return isDirectoryAt(owner, static_cast<zip_uint64_t>(entry.index), entry.name);
}

Result ZipFile::checkIndex(int32_t index) const
{
    if (index < 0 || index >= entries.size())
        return Result::fail("Entry index out of bound");
    return Result::ok();
}

Result ZipFile::prepareOutputFolder(const File& outputFolder)
{
    // An existing path that is not a directory fails; anything else is handed to createDirectory
    // and its result returned.
    if (!outputFolder.getFullPathName().isEmpty() && outputFolder.exists() && !outputFolder.isDirectory())
        return Result::fail("Output directory not valid");
    return outputFolder.createDirectory();
}

bool ZipFile::extractToBlock(int32_t index, HeapBlock<unsigned char>& block) const
{
    // Precondition: index is a valid list position, which every caller checks first.
    const Entry& entry = *entries[index];
    if (archive == nullptr)
        return false;
    block.allocate(static_cast<int64_t>(entry.uncompressedSize));
    // An empty entry may leave the block without storage and still reads as complete.
    if (entry.uncompressedSize > 0 && block.getData() == nullptr)
        return false;
    return readEntry(archive, static_cast<zip_uint64_t>(entry.index), block.getData(), entry.uncompressedSize);
}

Result ZipFile::writeEntry(int32_t index, const File& outputFolder)
{
    const Entry& entry = *entries[index];
    if (!isSafeEntryName(entry.name))
        return Result::fail("Entry name not valid");
    HeapBlock<unsigned char> block;
    // The entry is read in full before the target is touched, so a bad entry leaves the disk
    // unchanged.
    if (!extractToBlock(index, block))
        return Result::ko();

    // The name was checked above, so it has no leading slash and no ".." component.
    const File target(outputFolder.getFullPathName() + "/" + entry.name);
    if (isDirectory(entry))
    {
        const Result created = target.createDirectory();
        return created.isOK() ? Result::ok() : created;
    }
    if (!target.exists())
    {
        const Result created = target.create();
        if (!created.isOK())
            return created;
    }
    FileOutputStream stream(target, 16384);
    if (!stream.getStatus().isOK())
        return stream.getStatus();
    // An existing file opens at its end: go back before cutting it.
    stream.setPosition(0);
    const Result truncated = stream.truncate();
    if (!truncated.isOK())
        return truncated;
    stream.write(block.getData(), static_cast<int64_t>(entry.uncompressedSize));
    stream.flush();
    // Write and flush failures show up only in the stream status returned here.
    return stream.getStatus();
}

Result ZipFile::extractEntry(int32_t index, const File& outputFolder)
{
    const Result valid = checkIndex(index);
    if (!valid.isOK())
        return valid;
    // The name is checked before the folder is created, so an invalid name leaves nothing new on
    // disk.
    if (!isSafeEntryName(entries[index]->name))
        return Result::fail("Entry name not valid");
    const Result folder = prepareOutputFolder(outputFolder);
    if (!folder.isOK())
        return folder;
    return writeEntry(index, outputFolder);
}

Result ZipFile::extractEntry(int32_t index, OutputStream& stream)
{
    const Result valid = checkIndex(index);
    if (!valid.isOK())
        return valid;
    // No name check here: nothing is created from the entry's name.
    HeapBlock<unsigned char> block;
    if (!extractToBlock(index, block))
        return Result::ko();
    stream.write(block.getData(), static_cast<int64_t>(entries[index]->uncompressedSize));
    return stream.getStatus();
}

Result ZipFile::extractAll(const File& outputFolder)
{
    const Result folder = prepareOutputFolder(outputFolder);
    if (!folder.isOK())
        return folder;
    // Each entry's result is ignored; entries with invalid names or failed reads are passed over,
    // and the call returns ok once the folder is ready.
    for (int32_t i = 0; i < entries.size(); ++i)
        writeEntry(i, outputFolder);
    return Result::ok();
}

int64_t ZipFile::countEntries(const File& archive)
{
    zip_t* reader = openForReading(archive);
    if (reader == nullptr)
        return 0;
    const zip_int64_t count = zip_get_num_entries(reader, 0);
    zip_discard(reader);
    // An archive that cannot be opened gives 0, as does a negative count from libzip.
    return std::max<zip_int64_t>(count, 0);
}

bool ZipFile::entryIsDirectory(const File& archive, int32_t index)
{
    zip_t* reader = openForReading(archive);
    if (reader == nullptr)
        return false;
    bool directory = false;
    // The index here is libzip's own, not a list position of an instance.
    if (index >= 0)
        if (const char* name = zip_get_name(reader, static_cast<zip_uint64_t>(index), 0))
            directory = isDirectoryAt(reader, static_cast<zip_uint64_t>(index), String(name));
    zip_discard(reader);
    return directory;
}

String ZipFile::entryName(const File& archive, int32_t index)
{
    zip_t* reader = openForReading(archive);
    // Returns an empty name on any failure.
    if (reader == nullptr)
        return String("");
    const char* name = index >= 0 ? zip_get_name(reader, static_cast<zip_uint64_t>(index), 0) : nullptr;
    const String result(name != nullptr ? name : "");
    zip_discard(reader);
    return result;
}

void* ZipFile::extractToMemory(const File& archive, const String& entryName, int64_t& size)
{
    size = 0;
    if (entryName.toRawUTF8() == nullptr)
        return nullptr;
    zip_t* reader = openForReading(archive);
    if (reader == nullptr)
        return nullptr;
    void* block = nullptr;
    zip_stat_t info;
    zip_stat_init(&info);
    // Names are matched ignoring case.
    const zip_int64_t index = zip_name_locate(reader, entryName.toRawUTF8(), ZIP_FL_NOCASE);
    // Needs a known size that fits int64_t; on any failure the result is null and size stays 0.
    if (index >= 0 && zip_stat_index(reader, static_cast<zip_uint64_t>(index), 0, &info) == 0
        && (info.valid & ZIP_STAT_SIZE) != 0 && info.size <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    {
        // One byte at least, so that an empty entry is told apart from a failure.
        block = std::malloc(std::max<size_t>(static_cast<size_t>(info.size), 1));
        // On success the malloc'd block passes to the caller, who releases it with free.
        if (block != nullptr && readEntry(reader, static_cast<zip_uint64_t>(index), static_cast<unsigned char*>(block), info.size))
            size = static_cast<int64_t>(info.size);
        else
        {
            std::free(block);
            block = nullptr;
        }
    }
    zip_discard(reader);
    return block;
}

bool ZipFile::addFile(const File& archive, const String& entryName, const void* data, int64_t size)
{
    // Rejects invalid names, negative sizes, and null data with a nonzero size; null data with
    // size 0 adds an empty entry.
    if (!isSafeEntryName(entryName) || size < 0 || (data == nullptr && size > 0))
        return false;
    int error = 0;
    zip_t* writer = zip_open(pathOf(archive), ZIP_CREATE, &error);
    if (writer == nullptr)
        return false;
    // libzip does not free the buffer and reads it when zip_close runs, which happens before this
    // returns.
    zip_source_t* source = zip_source_buffer(writer, data, static_cast<zip_uint64_t>(size), 0);
    // ZIP_FL_OVERWRITE replaces an existing entry of the same name.
    const zip_int64_t index = source != nullptr ? zip_file_add(writer, entryName.toRawUTF8(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0)
    {
        // After a failed add the source is still this code's to free.
        zip_source_free(source);
        zip_discard(writer);
        return false;
    }
    // Deflate at level 9 for this entry.
    if (zip_set_file_compression(writer, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0)
    {
        zip_discard(writer);
        return false;
    }
    return closeAfterWriting(writer);
}

bool ZipFile::addFolder(const File& archive, const String& folderName)
{
    // A trailing slash is added, so "docs" becomes "docs/".
    const String name = folderName.endsWith("/") ? folderName : folderName + "/";
    if (!isSafeEntryName(name))
        return false;
    int error = 0;
    zip_t* writer = zip_open(pathOf(archive), ZIP_CREATE, &error);
    if (writer == nullptr)
        return false;
    // A folder that is already there counts as success, and the archive is left unwritten.
    if (zip_name_locate(writer, name.toRawUTF8(), 0) >= 0)
    {
        zip_discard(writer); // already there
        return true;
    }
    const zip_int64_t index = zip_dir_add(writer, name.toRawUTF8(), ZIP_FL_ENC_UTF_8);
    // A new folder gets a fixed ten-byte comment; if setting it fails, the whole change is
    // dropped.
    if (index < 0 || zip_file_set_comment(writer, static_cast<zip_uint64_t>(index), "no comment", 10, 0) != 0)
    {
        zip_discard(writer);
        return false;
    }
    return closeAfterWriting(writer);
}

uint64_t ZipFile::compressBound(uint64_t sourceSize)
{
    // Worst-case output size as the larger of two bounds: 1000 bytes give max(1133, 1228) = 1228,
    // and 0 bytes give max(133, 128) = 133.
    return std::max(sourceSize + (sourceSize / 31744) * 5 + 133, (sourceSize * 110) / 100 + 128);
}

int ZipFile::compress(void* destination, uint64_t& destinationSize, const void* source, uint64_t sourceSize)
{
    if (sourceSize > 0xFFFFFFFFu || destinationSize > 0xFFFFFFFFu)
        return Z_STREAM_ERROR; // zlib counts sizes in 32 bits
    z_stream stream {};
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = static_cast<uInt>(sourceSize);
    stream.next_out = static_cast<Bytef*>(destination);
    stream.avail_out = static_cast<uInt>(destinationSize);
    // Same zlib settings as the compression stream, at the default level.
    int status = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY);
    if (status != Z_OK)
        return status;
    // A single Z_FINISH call: a Z_OK here means the destination ran out and becomes Z_BUF_ERROR,
    // and other errors are returned as they are.
    status = deflate(&stream, Z_FINISH);
    if (status != Z_STREAM_END)
    {
        deflateEnd(&stream);
        return status == Z_OK ? Z_BUF_ERROR : status;
    }
    // destinationSize changes only on success, to the number of bytes written.
    destinationSize = stream.total_out;
    return deflateEnd(&stream);
}

} // namespace tarvex
