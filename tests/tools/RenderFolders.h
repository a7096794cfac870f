#pragma once

#include "tests/support/ProgramRun.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tarvex::test {

// A fixture for the tools run as programs: a folder for the files they read
// and write, and one apart for what they print.
class RenderFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.getPath().empty());
        ASSERT_FALSE(logFolder.getPath().empty());
        dir = scratch.getPath();
        logs = logFolder.getPath();
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Temporary files of the tools start with a dot, so they are listed too.
    std::set<std::string> files() const { return scratch.entries(); }

    ProgramRun run(const std::string& program, std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), program);
        return runProgram(arguments, logs);
    }

    // tarvex-render with `plugin`.
    ProgramRun render(std::vector<std::string> arguments, const char* plugin) const
    {
        arguments.push_back("--plugin");
        arguments.push_back(plugin);
        return run(TARVEX_RENDER, arguments);
    }

    ScratchFolder scratch, logFolder;
    std::string dir, logs;
};

} // namespace tarvex::test
