/*
 * Reads audio through libsndfile and writes results so that no partial file is left behind: each
 * output goes first to a hidden temporary file beside its destination and is renamed over it only
 * by commit. A TemporaryFile records its path in a fixed table of four slots, so the signal
 * handler can unlink uncommitted files on SIGINT, SIGTERM or SIGHUP before re-raising the signal;
 * otherwise the destructor unlinks them. OutputFile hands the temporary file's descriptor to
 * libsndfile, which then owns and closes it. OutputFile commits by closing the sound file first
 * and only then renaming.
 */
#include "tools/render/AudioFiles.h"

#include "tools/render/PluginHost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tarvex {

namespace {

// Paths for the signal handler: fixed storage, as it may only call async-signal-safe
// functions.
constexpr int kSlots = 4;
// The capacity includes the terminator, so registerPending refuses paths of 4096 characters or
// more.
constexpr std::size_t kPathCapacity = 4096;
char pendingPaths[kSlots][kPathCapacity];
// A slot's flag is set only after its path has been copied, so the handler reads only complete
// paths; volatile sig_atomic_t lets the handler see the current flag.
volatile std::sig_atomic_t pendingUsed[kSlots];

// Unlinks every registered path, then restores the default action and re-raises the signal, so the
// process still ends with that signal's usual status.
extern "C" void removePendingAndExit(int signalNumber)
{
    for (int i = 0; i < kSlots; ++i)
        if (pendingUsed[i])
            unlink(pendingPaths[i]);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

int registerPending(const std::string& path)
{
    // The handlers are installed on the first registration only.
    static bool handlersInstalled = false;
    if (!handlersInstalled) {
        std::signal(SIGINT, removePendingAndExit);
        std::signal(SIGTERM, removePendingAndExit);
        std::signal(SIGHUP, removePendingAndExit);
        handlersInstalled = true;
    }
    // Returns -1 when the path is too long or all four slots are taken; the file still works, but
    // a signal would then leave it behind.
    if (path.size() >= kPathCapacity)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!pendingUsed[i]) {
            std::memcpy(pendingPaths[i], path.c_str(), path.size() + 1);
            pendingUsed[i] = 1;
            return i;
        }
    }
    return -1;
}

void unregisterPending(int slot)
{
    // Slot -1 means the path was never registered. Clearing the flag is enough; the stale path
    // bytes are ignored.
    if (slot >= 0)
        pendingUsed[slot] = 0;
}

std::string systemError()
{
    return std::strerror(errno);
}

} // namespace

InputFile::InputFile(const std::string& path)
{
    file = sf_open(path.c_str(), SFM_READ, &format);
    if (!file)
        throw ToolError("cannot read \"" + path + "\": " + sf_strerror(nullptr));
}

InputFile::~InputFile()
{
    sf_close(file);
}

long InputFile::read(double* interleaved, long frames)
{
    return static_cast<long>(sf_readf_double(file, interleaved, frames));
}

TemporaryFile::TemporaryFile(const std::string& destination) : destination(destination)
{
    // For "out/take.wav" the pattern becomes "out/.take.wav.XXXXXX": a hidden file in the same
    // folder, so the rename in commit stays within one file system.
    auto slash = destination.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? destination : destination.substr(slash + 1);
    // A destination ending in '/' has no name part and is refused.
    if (name.empty())
        throw ToolError("cannot write \"" + destination + "\": not a file name");
    std::string pattern = folder + "." + name + ".XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    // mkstemp rewrites the XXXXXX in place, which is why the pattern is first copied into a
    // writable, terminated buffer.
    fd = mkstemp(path.data());
    if (fd < 0)
        throw ToolError("cannot write \"" + destination + "\": " + systemError());
    temporary = path.data();
    slot = registerPending(temporary);
    // mkstemp's 0600 would make the result unreadable to others; give the usual mode.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

TemporaryFile::~TemporaryFile()
{
    if (fd >= 0)
        close(fd);
    // Anything not committed is removed. The slot is released last, so a signal arriving before
    // this point can still unlink the file.
    if (!committed)
        unlink(temporary.c_str());
    unregisterPending(slot);
}

void TemporaryFile::write(const std::vector<char>& bytes)
{
    std::size_t done = 0;
    // A write may accept fewer bytes than asked, so the loop resumes at the offset reached. EINTR
    // retries; any other error throws.
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw ToolError("cannot write \"" + destination + "\": " + systemError());
        }
        done += static_cast<std::size_t>(written);
    }
}

void TemporaryFile::commit()
{
    if (fd >= 0) {
        // Closing before the rename makes a late write error fail the commit instead of producing
        // a committed file. fd becomes -1 either way, so the destructor does not close it again.
        int result = close(fd);
        fd = -1;
        if (result != 0)
            throw ToolError("cannot write \"" + destination + "\": " + systemError());
    }
    // If the rename fails, committed stays false and the destructor unlinks the temporary.
    if (std::rename(temporary.c_str(), destination.c_str()) != 0)
        throw ToolError("cannot write \"" + destination + "\": " + systemError());
    committed = true;
}

OutputFile::OutputFile(const std::string& path, const SF_INFO& format) : temporary(path)
{
    SF_INFO info = format;
    // The format is checked with the channel count the caller set, which may differ from the
    // input's (for example one channel for mono output).
    if (!sf_format_check(&info))
        throw ToolError("cannot write \"" + path + "\": the input's format does not take "
                        + std::to_string(info.channels) + " channels");
    // SF_TRUE makes libsndfile close the descriptor. releaseDescriptor runs only after the open
    // succeeds; if the open fails, TemporaryFile still closes the descriptor itself.
    file = sf_open_fd(temporary.descriptor(), SFM_WRITE, &info, SF_TRUE);
    if (!file)
        throw ToolError("cannot write \"" + path + "\": " + sf_strerror(nullptr));
    temporary.releaseDescriptor();
    // Integer formats clip rather than wrap around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

OutputFile::~OutputFile()
{
    if (file)
        sf_close(file);
}

void OutputFile::write(const double* interleaved, long frames)
{
    if (sf_writef_double(file, interleaved, frames) != frames)
        throw ToolError(std::string("cannot write the output: ") + sf_strerror(file));
}

void OutputFile::commit()
{
    // file is cleared before the result is checked, so the destructor never closes it a second
    // time, even after a throw. The audio is renamed only when the close succeeded.
    int result = sf_close(file);
    file = nullptr;
    if (result != 0)
        throw ToolError(std::string("cannot write the output: ") + sf_error_number(result));
    temporary.commit();
}

std::vector<char> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw ToolError("cannot read \"" + path + "\": " + systemError());
    // Reads raw bytes up to the end; an empty file gives an empty vector. Only bad() counts as a
    // failure, because reaching the end sets eof and fail as expected.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw ToolError("cannot read \"" + path + "\": " + systemError());
    return bytes;
}

} // namespace tarvex
