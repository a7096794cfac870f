#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tarvex {
namespace testing {

// Whether `program` is an executable in PATH.
inline bool inPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string all = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= all.size())
    {
        const size_t end = all.find(':', start);
        const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// System V shared memory segments this process created that still exist
// (each open window's back buffer on a server that shares memory).
inline int sharedSegmentsOfThisProcess()
{
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line); // the column names
    int count = 0;
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        long key = 0;
        long id = 0;
        long permissions = 0;
        unsigned long size = 0;
        long creator = 0;
        if (fields >> key >> id >> permissions >> size >> creator && creator == getpid())
            ++count;
    }
    return count;
}

// An Xvfb of our own: it picks a free display and tells it on a pipe
// (-displayfd) once it accepts connections, so there is no lock file to
// race on. DISPLAY points at it while it runs. `options` go to Xvfb too
// ("-extension", "MIT-SHM" takes shared memory away).
class XvfbServer
{
public:
    explicit XvfbServer(const std::vector<std::string>& options = {})
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<const char*> argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1700x900x24", "-nolisten", "tcp"};
        for (const std::string& option : options)
            argv.push_back(option.c_str());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid > 0 && std::chrono::steady_clock::now() < until)
        {
            pollfd p {fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty())
        {
            display = ":" + number;
            const char* old = std::getenv("DISPLAY");
            hadDisplay = old != nullptr;
            oldDisplay = hadDisplay ? old : "";
            setenv("DISPLAY", display.c_str(), 1);
        }
    }

    ~XvfbServer()
    {
        stop();
        if (!display.empty())
        {
            if (hadDisplay)
                setenv("DISPLAY", oldDisplay.c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
    }

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return pid > 0 && !display.empty(); }
    const std::string& getDisplay() const { return display; }

    // Ends the server now (a server that goes away under a client).
    void stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        pid = -1;
    }

private:
    pid_t pid = -1;
    std::string display;
    std::string oldDisplay;
    bool hadDisplay = false;
};

} // namespace testing
} // namespace tarvex
