#pragma once

#include "core/File.h"
#include "core/HeapBlock.h"
#include "core/OutputStream.h"
#include "core/Uncopyable.h"

namespace tarvex {

// Buffered writer. An existing file is opened at its end, so writes append;
// to replace its contents call setPosition(0), then truncate().
class FileOutputStream : public OutputStream, private Uncopyable
{
public:
    explicit FileOutputStream(const File& file, int64_t bufferSize = 16384);
    // Writes what is waiting, syncs and closes.
    ~FileOutputStream() override;

    bool write(const void* data, int64_t size) override;
    // Writes what is waiting and syncs it to the disk.
    void flush() override;
    int64_t getPosition() override { return position; }
    // The position becomes -1 when the seek fails.
    bool setPosition(int64_t newPosition) override;

    // Cuts the file at the current position.
    Result truncate();

    // Closes the current file and opens another the same way.
    void setFile(const File& newFile);

    const File& getFile() const { return file; }

private:
    void open();
    void close();
    bool writeWaitingBytes();
    bool writeAll(const void* data, int64_t size);

    File file;
    int descriptor = -1; // -1, never 0 (standard input), when not open
    HeapBlock<unsigned char> buffer;
    int64_t bufferSize = 0;
    int64_t position = 0;
    int64_t bytesInBuffer = 0;
};

} // namespace tarvex
