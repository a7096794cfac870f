#pragma once

#include "core/File.h"
#include "core/InputStream.h"
#include "core/Result.h"
#include "core/Uncopyable.h"

namespace tarvex {

// Reads a file from a position that may be moved at any time; the move is
// applied on the next read.
class FileInputStream : public InputStream, private Uncopyable
{
public:
    explicit FileInputStream(const File& file);
    ~FileInputStream() override;

    int64_t read(void* buffer, int64_t size) override;
    int64_t getPosition() override { return position; }
    bool setPosition(int64_t newPosition) override;
    bool isExhausted() override;
    int64_t getTotalLength() override;

    // Closes the current file and reads from the start of another.
    void setFile(const File& newFile);

    const File& getFile() const { return file; }
    // "OK" until the first failure, which it then keeps.
    const Result& getStatus() const { return status; }

private:
    void open();
    void close();
    void setFailure(int error);

    File file;
    int descriptor = -1; // -1, never 0 (standard input), when not open
    int64_t position = 0;
    bool needsSeek = true;
    Result status = Result::ok();
};

} // namespace tarvex
