// What the installation and package tests share: running programs, the files
// Tarvex installs under a prefix, the files found under a folder, and sound
// files read back.
#pragma once

#include "tests/support/FindProgram.h"
#include "tests/support/SanitizerRuntime.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <ftw.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tarvex::test {

struct ProgramRun {
    int exitCode = -1;
    std::string out, err;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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
    result.out = readFile(logs + "/out");
    result.err = readFile(logs + "/err");
    return result;
}

// Every file and symbolic link under `root`, by path relative to it, with its mode.
inline std::map<std::string, mode_t> filesUnder(const std::string& root)
{
    static std::map<std::string, mode_t>* found;
    static size_t prefixLength;
    std::map<std::string, mode_t> files;
    found = &files;
    prefixLength = root.size() + 1;
    nftw(root.c_str(),
        [](const char* path, const struct stat* info, int type, FTW*) {
            if (type == FTW_F || type == FTW_SL)
                (*found)[std::string(path).substr(prefixLength)] = info->st_mode;
            return 0;
        },
        16, FTW_PHYS);
    return files;
}

// What Tarvex installs, relative to the prefix, without the LV2 bundle.
inline std::set<std::string> installedFiles(bool withStandalone)
{
    std::set<std::string> files = {
        "lib/vst/Tarvex.so",
        "bin/tarvex-render",
        "bin/tarvex-make-di",
        "share/tarvex/banks/Factory.json",
        "share/man/man1/tarvex.1.gz",
        "share/man/man1/tarvex-render.1.gz",
        "share/man/man1/tarvex-make-di.1.gz",
        "share/doc/tarvex/copyright",
        "share/doc/tarvex/changelog.gz",
    };
    if (withStandalone) {
        files.insert("bin/tarvex");
        files.insert("share/applications/tarvex.desktop");
        for (const char* size : { "16x16", "22x22", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256" })
            files.insert(std::string("share/icons/hicolor/") + size + "/apps/tarvex.png");
    }
    return files;
}

struct Audio {
    SF_INFO info {};
    std::vector<double> samples; // interleaved
};

inline Audio readAudio(const std::string& path)
{
    Audio audio;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &audio.info);
    if (file == nullptr)
        return audio;
    audio.samples.resize(static_cast<size_t>(audio.info.frames * audio.info.channels));
    sf_readf_double(file, audio.samples.data(), audio.info.frames);
    sf_close(file);
    return audio;
}

inline bool allFinite(const Audio& audio)
{
    for (double s : audio.samples)
        if (!std::isfinite(s))
            return false;
    return true;
}

inline double rms(const Audio& audio)
{
    double sum = 0.0;
    for (double s : audio.samples)
        sum += s * s;
    return audio.samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(audio.samples.size()));
}

} // namespace tarvex::test
