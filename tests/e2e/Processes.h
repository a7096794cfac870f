#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tarvex::e2e {

// The full path of `program` in PATH, or empty.
std::string findProgram(const std::string& program);

// Runs `path` with `args` (stdout and stderr to /dev/null, or stdout into
// `output`), calling `whileWaiting` every few milliseconds until it exits
// or `timeoutMs` passes (it is then killed). The exit code, or -1.
int runProgram(const std::string& path, const std::vector<std::string>& args,
               const std::function<void()>& whileWaiting, int timeoutMs, std::string* output = nullptr);

// An Xvfb of the test's own, wide enough for a file chooser at (0, 0) and a
// host window beside it. It picks a free display and says so on a pipe
// (-displayfd) once it accepts connections, so nothing races on lock files.
// DISPLAY points at it while it runs. `options` go to Xvfb too ("-extension",
// "MIT-SHM" takes shared memory away).
class XServer
{
public:
    XServer(int width, int height, const std::vector<std::string>& options = {});
    ~XServer();

    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return pid > 0 && !display.empty(); }
    const std::string& getDisplay() const { return display; }
    pid_t getPid() const { return pid; }

private:
    pid_t pid = -1;
    std::string display;
    std::string oldDisplay;
    bool hadDisplay = false;
};

// A folder of the test's own under the system's temporary folder, removed
// with everything in it.
class ScratchDirectory
{
public:
    ScratchDirectory();
    ~ScratchDirectory();

    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return root; }
    std::string file(const std::string& name) const { return root + "/" + name; }

private:
    std::string root;
};

bool writeFile(const std::string& path, const std::string& content);
bool readFile(const std::string& path, std::string& content);

// The file descriptors this process holds open: what a window that closed
// cleanly gives back.
int openDescriptors();

// The ids of the System V shared memory segments this process created that
// still exist (an open editor's back buffer on a server that shares memory).
std::vector<int> sharedSegmentIds();

} // namespace tarvex::e2e
