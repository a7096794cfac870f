/*
 * Spawns helper programs for the end-to-end tests and waits for them, and adds small file and
 * descriptor helpers. runProgram starts the child with posix_spawn and, when asked, captures its
 * stdout through a non-blocking pipe that it drains while it polls. Between polls it runs the
 * caller's callback, and it kills the child once the deadline passes. writeFile and readFile move
 * whole files as bytes, and openDescriptors counts the entries of /proc/self/fd.
 */
#include "Processes.h"

#include <dirent.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tarvex::e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for a killed child so that it leaves no zombie; a wait cut short by a signal (EINTR) is
// retried.
void reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}

} // namespace

int runProgram(const std::string& path, const std::vector<std::string>& args,
               const std::function<void()>& whileWaiting, int timeoutMs, std::string* output)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The close-on-exec flag keeps the pipe's own ends out of the child; the child's stdout is a
    // dup2 copy, which does not carry the flag.
    int fds[2] = {-1, -1};
    if (output != nullptr && pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr)
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr)
    {
        // The parent drops its write end, so once the child exits, reads see end of file instead
        // of waiting; the read end goes non-blocking so that draining never stalls the polling
        // loop.
        close(fds[1]);
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    }
    if (error != 0)
    {
        if (output != nullptr)
            close(fds[0]);
        return -1;
    }
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;)
    {
        if (output != nullptr)
        {
            char buffer[256];
            ssize_t n;
            // Draining while waiting keeps a child with a lot of output from blocking on a full
            // pipe.
            while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
                output->append(buffer, static_cast<size_t>(n));
        }
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (Clock::now() > until)
        {
            kill(pid, SIGKILL);
            reap(pid);
            if (output != nullptr)
                close(fds[0]);
            return -1;
        }
        if (whileWaiting)
            whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Output written between the last poll and the exit is picked up here.
    if (output != nullptr)
    {
        char buffer[256];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            output->append(buffer, static_cast<size_t>(n));
        close(fds[0]);
    }
    // A child ended by a signal gives -1, the same as a spawn failure or a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return static_cast<bool>(out);
}

bool readFile(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream all;
    all << in.rdbuf();
    content = all.str();
    return true;
}

int openDescriptors()
{
    int count = 0;
    // The count includes "." and ".." and the descriptor that opendir holds, so it only means
    // something when compared with another call.
    if (DIR* dir = opendir("/proc/self/fd"))
    {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

} // namespace tarvex::e2e
