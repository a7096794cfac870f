#pragma once

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace tarvex::test {

// The full path of `program` in PATH, or empty. Without a PATH the folders
// are those exec falls back to.
inline std::string findProgram(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return folder + "/" + program;
    return std::string();
}

} // namespace tarvex::test
