#pragma once

// Programs run through the shell as a user runs them, their output and
// errors collected through files.

#include "tests/support/ScratchFolder.h"

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tarvex::test {

struct ProgramRun {
    int exitCode = -1;
    std::string out, err;
};

inline std::string shellQuoted(const std::string& text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Runs `arguments` (the program first) with `environment` ("NAME=value"
// words) in front; output and errors go through files in `logs`.
inline ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& logs,
    const std::vector<std::string>& environment = {})
{
    std::string command = environment.empty() ? "" : "env";
    for (const std::string& word : environment)
        command += " " + shellQuoted(word);
    for (const std::string& argument : arguments)
        command += (command.empty() ? "" : " ") + shellQuoted(argument);
    command += " >" + shellQuoted(logs + "/out") + " 2>" + shellQuoted(logs + "/err") + " </dev/null";
    ProgramRun result;
    const int status = std::system(command.c_str());
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readBytes(logs + "/out");
    result.err = readBytes(logs + "/err");
    return result;
}

} // namespace tarvex::test
