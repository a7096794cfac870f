#pragma once

#include "tests/support/FindProgram.h"
#include "tests/support/ScopedEnvironment.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace tarvex::test {

// An Xvfb of the test's own with one screen of the size asked for. It picks a
// free display and says so on a pipe (-displayfd) once it accepts
// connections, so nothing races on lock files. DISPLAY points at it while it
// runs. `options` go to Xvfb too ("-extension", "MIT-SHM" takes shared
// memory away).
class XServer
{
public:
    XServer(int width, int height, const std::vector<std::string>& options = {})
    {
        const std::string xvfb = findProgram("Xvfb");
        int fds[2];
        if (xvfb.empty() || pipe(fds) != 0)
            return;
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // -noreset: an X server resets when its last client leaves and
        // refuses connections meanwhile, so a program that asked the server
        // something and then opens its window would race the reset.
        std::vector<const char*> argv = {xvfb.c_str(), "-displayfd", "3", "-screen", "0", screen.c_str(),
                                         "-nolisten", "tcp", "-noreset"};
        for (const std::string& option : options)
            argv.push_back(option.c_str());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0)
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
        if (number.empty())
            return;
        display = ":" + number;
        environment.set("DISPLAY", display);
    }

    ~XServer()
    {
        stop();
    }

    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return pid > 0 && !display.empty(); }
    const std::string& getDisplay() const { return display; }
    pid_t getPid() const { return pid; }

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
    ScopedEnvironment environment;
};

} // namespace tarvex::test
