/*
 * Writes to a file through a POSIX descriptor and a fixed-size buffer. An existing file is opened
 * at its end, so writes append; a missing one is created. write collects small writes in the
 * buffer and sends them out when it would fill. flush, setPosition, truncate and close all empty
 * the buffer first, so bytes land in write order. position counts bytes written, including
 * buffered ones, and is -1 after a failed seek.
 */
#include "core/FileOutputStream.h"

#include "core/SystemError.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace tarvex {

FileOutputStream::FileOutputStream(const File& file, int64_t bufferSize)
    : file(file), buffer(std::max<int64_t>(bufferSize, 0)), bufferSize(std::max<int64_t>(bufferSize, 0))
{
    open();
}

FileOutputStream::~FileOutputStream()
{
    close();
}

void FileOutputStream::open()
{
    position = 0;
    bytesInBuffer = 0;
    const char* path = file.getFullPathName().isEmpty() ? "" : file.getFullPathName().toRawUTF8();
    // An existing file is opened without O_CREAT and placed at its end. If that open fails,
    // control falls through to the failure below.
    if (file.exists())
    {
        descriptor = ::open(path, O_RDWR | O_CLOEXEC, 0644);
        if (descriptor >= 0)
        {
            const off_t end = lseek(descriptor, 0, SEEK_END);
            if (end >= 0)
                position = end;
            else
            {
                setFailure(systemErrorText(errno));
                position = -1;
            }
            return;
        }
    }
    else
        descriptor = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
        setFailure(systemErrorText(errno));
}

void FileOutputStream::close()
{
    if (descriptor < 0)
        return;
    flush();
    ::close(descriptor);
    descriptor = -1;
}

bool FileOutputStream::writeAll(const void* data, int64_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t n = ::write(descriptor, p, static_cast<size_t>(std::min<int64_t>(size, SSIZE_MAX)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A write returning 0 bytes sets no errno, so a fixed message is recorded instead.
            setFailure(n < 0 ? systemErrorText(errno) : String("KO"));
            return false;
        }
        p += n;
        size -= n;
    }
    return true;
}

bool FileOutputStream::writeWaitingBytes()
{
    const int64_t waiting = bytesInBuffer;
    bytesInBuffer = 0; // bytes that failed to go out are not retried
    return waiting == 0 || writeAll(buffer.getData(), waiting);
}

bool FileOutputStream::write(const void* data, int64_t size)
{
    if (descriptor < 0 || size < 0)
        return false;
    if (size == 0)
        return true;
    // Example with bufferSize 8 and 5 bytes waiting: a 3-byte write flushes the 5 and buffers the
    // 3, while a 10-byte write flushes the 5 and then goes straight to the file. A bufferSize of 0
    // sends every write directly.
    if (bytesInBuffer + size >= bufferSize)
    {
        if (!writeWaitingBytes())
            return false;
        if (size >= bufferSize)
        {
            if (!writeAll(data, size))
                return false;
            position += size;
            return true;
        }
    }
    std::memcpy(buffer.getData() + bytesInBuffer, data, static_cast<size_t>(size));
    bytesInBuffer += size;
    position += size;
    return true;
}

void FileOutputStream::flush()
{
    if (descriptor < 0)
        return;
    writeWaitingBytes();
    // Pipes and devices cannot be synced, which is no failure of the write.
    if (fsync(descriptor) != 0 && errno != EINVAL)
        setFailure(systemErrorText(errno));
}

bool FileOutputStream::setPosition(int64_t newPosition)
{
    // The equality check runs before the descriptor check, so a closed stream still accepts its
    // current position.
    if (newPosition == position)
        return true;
    if (descriptor < 0)
        return false;
    writeWaitingBytes();
    if (newPosition < 0 || lseek(descriptor, static_cast<off_t>(newPosition), SEEK_SET) < 0)
    {
        position = -1;
        return false;
    }
    position = newPosition;
    return true;
}

Result FileOutputStream::truncate()
{
    if (descriptor < 0)
        return getStatus();
    // Waiting bytes belong before the cut.
    writeWaitingBytes();
    // The file is cut at the current position, which already counts the bytes just written out.
    if (ftruncate(descriptor, static_cast<off_t>(position)) != 0)
    {
        const Result failure = Result::fail(systemErrorText(errno));
        setFailure(failure.getMessage());
        return failure;
    }
    return Result::ok();
}

void FileOutputStream::setFile(const File& newFile)
{
    close();
    file = newFile;
    resetStatus();
    open();
}

} // namespace tarvex
