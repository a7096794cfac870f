// What the installation and package tests share: the files Tarvex installs
// under a prefix and the files found under a folder.
#pragma once

#include "tests/support/FindProgram.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SanitizerRuntime.h"
#include "tests/support/SoundFile.h"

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
