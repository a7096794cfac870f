/*
 * Carries events to the main thread as single bytes through one non-blocking pipe. post and the
 * signal handler write a byte to the write end, and wait polls the read end and reads one byte per
 * call, so bytes come out in the order they went in. catchSignals points the handler's global at
 * this pipe's write end. The destructor restores the default signal dispositions only while that
 * global still names this pipe, and then closes both ends.
 */
#include "standalone/WakeUpPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace tarvex {

namespace {

// The handler can reach nothing but globals; there is one pipe per process.
volatile std::sig_atomic_t signalWriteFd = -1;

extern "C" void postSignal(int signalNumber)
{
    // write can change errno, and the code the signal interrupted must find its own value again.
    const int savedErrno = errno;
    // Any signal other than SIGINT and SIGHUP is reported as terminated; only SIGTERM is installed
    // besides those two.
    char event = WakeUpPipe::terminated;
    if (signalNumber == SIGINT)
        event = WakeUpPipe::interrupted;
    else if (signalNumber == SIGHUP)
        event = WakeUpPipe::hungUp;
    // Before catchSignals and after the destructor the global is -1, so a late signal writes
    // nothing.
    if (signalWriteFd >= 0)
    {
        const ssize_t ignored = write(signalWriteFd, &event, 1);
        (void) ignored;
    }
    errno = savedErrno;
}

} // namespace

WakeUpPipe::WakeUpPipe()
{
    int fds[2];
    // O_NONBLOCK makes a write to a full pipe fail at once instead of blocking a signal handler,
    // and makes a read of an empty pipe fail instead of waiting.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot create a pipe");
    readFd = fds[0];
    writeFd = fds[1];
}

WakeUpPipe::~WakeUpPipe()
{
    if (signalWriteFd == writeFd)
    {
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        signalWriteFd = -1;
    }
    close(readFd);
    close(writeFd);
}

void WakeUpPipe::post(Event event)
{
    const char byte = event;
    const ssize_t ignored = write(writeFd, &byte, 1);
    (void) ignored;
}

WakeUpPipe::Event WakeUpPipe::wait(int milliseconds)
{
    pollfd entry{ readFd, POLLIN, 0 };
    const int ready = poll(&entry, 1, milliseconds);
    // A timeout and a failed poll both come back as none.
    if (ready <= 0)
        return none;
    char byte = none;
    if (read(readFd, &byte, 1) != 1)
        return none;
    return static_cast<Event>(byte);
}

void WakeUpPipe::catchSignals()
{
    // Set before the handlers are installed, so the first signal they catch already finds the
    // pipe.
    signalWriteFd = writeFd;
    struct sigaction action
    {
    };
    action.sa_handler = postSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

} // namespace tarvex
