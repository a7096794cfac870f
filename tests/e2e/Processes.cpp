#include "Processes.h"

#include <dirent.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tarvex::e2e {

namespace {

using Clock = std::chrono::steady_clock;

void reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
}

} // namespace

std::string findProgram(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream all(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(all, dir, ':'))
    {
        const std::string candidate = dir + "/" + program;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

int runProgram(const std::string& path, const std::vector<std::string>& args,
               const std::function<void()>& whileWaiting, int timeoutMs, std::string* output)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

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
    if (output != nullptr)
    {
        char buffer[256];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            output->append(buffer, static_cast<size_t>(n));
        close(fds[0]);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

XServer::XServer(int width, int height, const std::vector<std::string>& options)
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
    std::vector<const char*> argv = {xvfb.c_str(), "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten", "tcp"};
    for (const std::string& option : options)
        argv.push_back(option.c_str());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, xvfb.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (pid > 0 && Clock::now() < until)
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
    const char* old = std::getenv("DISPLAY");
    hadDisplay = old != nullptr;
    oldDisplay = hadDisplay ? old : "";
    setenv("DISPLAY", display.c_str(), 1);
}

XServer::~XServer()
{
    if (pid > 0)
    {
        kill(pid, SIGTERM);
        reap(pid);
    }
    if (display.empty())
        return;
    if (hadDisplay)
        setenv("DISPLAY", oldDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvex-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr)
        root = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    if (root.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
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
    if (DIR* dir = opendir("/proc/self/fd"))
    {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

std::vector<int> sharedSegmentIds()
{
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line); // the column names
    std::vector<int> ids;
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        long key = 0;
        int id = 0;
        long permissions = 0;
        unsigned long size = 0;
        long creator = 0;
        if (fields >> key >> id >> permissions >> size >> creator && creator == getpid())
            ids.push_back(id);
    }
    return ids;
}

} // namespace tarvex::e2e
