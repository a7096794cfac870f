/*
 * Reads a file through a POSIX descriptor held open from construction until destruction or
 * setFile. setPosition only records the target; the next read seeks there first, so a failing seek
 * shows up only then. The first error is kept as the status.
 */
#include "core/FileInputStream.h"

#include "core/SystemError.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace tarvex {

FileInputStream::FileInputStream(const File& file) : file(file)
{
    open();
}

FileInputStream::~FileInputStream()
{
    close();
}

void FileInputStream::open()
{
    // An empty path is opened as "", which open rejects, so the failure lands in status.
    descriptor = ::open(file.getFullPathName().isEmpty() ? "" : file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        setFailure(errno);
}

void FileInputStream::close()
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

void FileInputStream::setFailure(int error)
{
    if (status.isOK())
        status = Result::fail(systemErrorText(error));
}

int64_t FileInputStream::read(void* buffer, int64_t size)
{
    if (descriptor < 0 || size <= 0)
        return 0;
    if (needsSeek)
    {
        if (lseek(descriptor, static_cast<off_t>(position), SEEK_SET) < 0)
        {
            setFailure(errno);
            return 0;
        }
        needsSeek = false;
    }
    ssize_t n;
    // The read is retried when a signal interrupts it. A short read is returned as is, and the
    // position moves by the bytes actually read.
    do
        n = ::read(descriptor, buffer, static_cast<size_t>(std::min<int64_t>(size, SSIZE_MAX)));
    while (n < 0 && errno == EINTR);
    if (n < 0)
    {
        setFailure(errno);
        return 0;
    }
    position += n;
    return n;
}

bool FileInputStream::setPosition(int64_t newPosition)
{
    position = newPosition;
    needsSeek = true;
    return true;
}

bool FileInputStream::isExhausted()
{
    // The length is read from the file system on each call, so growth of the file is seen.
    return position >= getTotalLength();
}

int64_t FileInputStream::getTotalLength()
{
    return file.getSize();
}

void FileInputStream::setFile(const File& newFile)
{
    close();
    file = newFile;
    position = 0;
    needsSeek = true;
    status = Result::ok();
    open();
}

} // namespace tarvex
