#pragma once

#include "tests/support/ScopedEnvironment.h"

#include <dirent.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace tarvex::test {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/tarvex-test-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }

    ~ScratchFolder()
    {
        if (!path.empty())
            nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
    }

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& getPath() const { return path; }
    std::string operator/(const std::string& name) const { return path + "/" + name; }

    // The names of the entries directly inside, dot files included.
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* entry = readdir(d))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.insert(entry->d_name);
            closedir(d);
        }
        return names;
    }

private:
    static int removeOne(const char* name, const struct stat*, int, FTW*) { return std::remove(name); }

    std::string path;
};

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Points HOME at a folder for the life of the object.
class HomeOverride
{
public:
    explicit HomeOverride(const std::string& home) { environment.set("HOME", home); }

private:
    ScopedEnvironment environment;
};

} // namespace tarvex::test
