#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarvex::e2e {

// Runs `path` with `args` (stdout and stderr to /dev/null, or stdout into
// `output`), calling `whileWaiting` every few milliseconds until it exits
// or `timeoutMs` passes (it is then killed). The exit code, or -1.
int runProgram(const std::string& path, const std::vector<std::string>& args,
               const std::function<void()>& whileWaiting, int timeoutMs, std::string* output = nullptr);

bool writeFile(const std::string& path, const std::string& content);
bool readFile(const std::string& path, std::string& content);

// The file descriptors this process holds open: what a window that closed
// cleanly gives back.
int openDescriptors();

} // namespace tarvex::e2e
