/*
 * Tests StateStore, which saves an AudioApplicationCore's state chunk, and RigSettings when given,
 * to a JSON file and loads them back. Each test works under a scratch folder with the file at
 * config/tarvex/state.json, in two folders that do not exist yet. The tests compare the file's
 * bytes with those of getState(). They list the folder to see that no temporary file remains and
 * what was set aside, and they check that a file that cannot be loaded is moved to a
 * state.json.corrupt- name while the core keeps its values. defaultPath() is checked against
 * XDG_CONFIG_HOME and HOME.
 */
#include "standalone/StateStore.h"

#include "core/HeapBlock.h"
#include "product/TarvexApplicationCore.h"
#include "standalone/RigSettings.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <ostream>
#include <string>

namespace tarvex {
namespace {

// The chunk getState() writes, as a string, so the file's bytes can be compared with it directly.
std::string stateOf(AudioApplicationCore& core)
{
    HeapBlock<char> bytes;
    core.getState(bytes, false);
    return std::string(bytes.getData(), static_cast<size_t>(bytes.getSize()));
}

// The Gain parameter of the current program, the value most tests set and then look for.
float gainOf(const AudioApplicationCore& core)
{
    return core.getCurrentProgram().getValue(TarvexApplicationCore::Gain);
}

class StateStoreTest : public ::testing::Test
{
protected:
    // Only the paths are set here. Creating the folders is left to save(), or to makeFolder() in
    // the tests that write the file by hand.
    void SetUp() override
    {
        ASSERT_FALSE(scratch.getPath().empty());
        root = scratch.getPath();
        folder = root + "/config/tarvex";
        path = folder + "/state.json";
    }

    // Uses mkdir -p through the shell, which makes both folders and does not fail when they
    // already exist, so the case loop can call it again.
    void makeFolder() const { ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0); }

    // Names in the state folder, leaving out any that start with a dot, so . and .. drop out; the
    // set is empty when the folder is missing.
    std::set<std::string> folderEntries() const
    {
        std::set<std::string> names;
        if (DIR* d = opendir(folder.c_str()))
        {
            while (dirent* entry = readdir(d))
                if (entry->d_name[0] != '.')
                    names.insert(entry->d_name);
            closedir(d);
        }
        return names;
    }

    test::ScratchFolder scratch;
    std::string root, folder, path;
};

TEST_F(StateStoreTest, MissingFileIsNoFailureAndKeepsTheDefaults)
{
    TarvexApplicationCore core;
    StateStore store(path);
    // With no file yet, load() succeeds and leaves the core as it was constructed, with a gain of
    // 0.5.
    EXPECT_TRUE(store.load(core).isOK());
    EXPECT_FLOAT_EQ(gainOf(core), 0.5f);
    EXPECT_TRUE(store.canSave());
}

TEST_F(StateStoreTest, SaveCreatesTheFoldersAndWritesThePluginChunk)
{
    TarvexApplicationCore core;
    core.setParameterValue(TarvexApplicationCore::Gain, 0.82f);
    StateStore store(path);
    ASSERT_TRUE(store.save(core).isOK());
    // The file holds exactly the core's chunk, with nothing wrapped around it.
    EXPECT_EQ(test::readBytes(path), stateOf(core));
    // Nothing but the file: no temporary left behind.
    EXPECT_EQ(folderEntries(), std::set<std::string>{ "state.json" });
}

TEST_F(StateStoreTest, LoadRestoresTheBankAndItsCurrentProgram)
{
    {
        // Program 0 is stored with a gain of 0.82. A copy named Lead is then added and, as the
        // checks expect, becomes current, and Treble is set only on that copy, after it was added.
        TarvexApplicationCore core;
        core.setParameterValue(TarvexApplicationCore::Gain, 0.82f);
        core.storeProgram();
        Program second = core.getCurrentProgram();
        second.setName("Lead");
        core.addProgram(second, true);
        core.setParameterValue(TarvexApplicationCore::Treble, 0.25f);
        ASSERT_TRUE(StateStore(path).save(core).isOK());
    }
    TarvexApplicationCore core;
    ASSERT_TRUE(StateStore(path).load(core).isOK());
    EXPECT_EQ(core.getProgramBank().getNumPrograms(), 2);
    EXPECT_EQ(core.getCurrentProgramIndex(), 1);
    EXPECT_FLOAT_EQ(gainOf(core), 0.82f);
    EXPECT_FLOAT_EQ(core.getCurrentProgram().getValue(TarvexApplicationCore::Treble), 0.25f);
}

TEST_F(StateStoreTest, SavingOverAnOldStateReplacesIt)
{
    TarvexApplicationCore core;
    StateStore store(path);
    ASSERT_TRUE(store.save(core).isOK());
    core.setParameterValue(TarvexApplicationCore::Gain, 0.1f);
    // A second save to the same path must replace the first file, not fail because a file is
    // already there.
    ASSERT_TRUE(store.save(core).isOK());
    TarvexApplicationCore restored;
    ASSERT_TRUE(store.load(restored).isOK());
    EXPECT_FLOAT_EQ(gainOf(restored), 0.1f);
}

// The rig's settings ride in the state file as one more member of the bank's
// root: they come back as they went, the path of an impulse response that is
// missing included, and the file still loads as a bank wherever banks load.
TEST_F(StateStoreTest, TheRigsSettingsComeBackBesideTheBank)
{
    TarvexApplicationCore core;
    core.setParameterValue(TarvexApplicationCore::Gain, 0.82f);
    RigSettings rig;
    rig.gateOn = true;
    rig.thresholdDb = -47.0f;
    rig.remember(root + "/older.wav");
    // A path with quotes and a backslash, under a folder that does not exist, checks the JSON
    // escaping and that a missing file is still remembered.
    rig.remember(root + "/gone/cab \"quoted\" \\ name.wav");
    rig.cabinet = CabinetChoice::file(root + "/gone/cab \"quoted\" \\ name.wav");
    ASSERT_TRUE(StateStore(path).save(core, &rig).isOK());

    TarvexApplicationCore restoredCore;
    RigSettings restored;
    ASSERT_TRUE(StateStore(path).load(restoredCore, &restored).isOK());
    EXPECT_EQ(restored, rig);
    EXPECT_FLOAT_EQ(gainOf(restoredCore), 0.82f);

    const std::string bytes = test::readBytes(path);
    // The raw file is handed straight to setState(), as a bank would be loaded anywhere else, and
    // must load despite the extra Rig member.
    HeapBlock<char> chunk(static_cast<int64_t>(bytes.size()));
    std::memcpy(chunk.getData(), bytes.data(), bytes.size());
    TarvexApplicationCore asBank;
    EXPECT_TRUE(asBank.setState(chunk, false).isOK());
    EXPECT_FLOAT_EQ(gainOf(asBank), 0.82f);
}

// A state file of the bank alone (an older tarvex's) loads as it did, and
// the rig keeps its defaults; a rig member that makes no sense costs only
// the parts that make none.
TEST_F(StateStoreTest, ABankAloneOrAnOddRigMemberLoadsWithTheRigsDefaults)
{
    TarvexApplicationCore core;
    core.setParameterValue(TarvexApplicationCore::Gain, 0.3f);
    const std::string bank = stateOf(core);
    // The bank's chunk ends in its root's closing brace. Each case drops that brace, appends its
    // member and closes the root again.
    ASSERT_EQ(bank.back(), '}');
    const struct
    {
        const char* what;
        std::string rigMember; // appended to the bank's root; empty: none
        RigSettings expected;
    } cases[] = {
        { "bank alone", "", RigSettings() },
        { "not an object", ", \"Rig\" : 3", RigSettings() },
        { "wrong types and ranges",
          ", \"Rig\" : { \"Gate\" : \"yes\", \"Threshold dB\" : 500, \"Cabinet\" : 7, "
          "\"Recent IRs\" : [ 1, \"/a.wav\", \"/b.wav\", \"/a.wav\", \"/c.wav\", \"/d.wav\", \"/e.wav\", \"/f.wav\" ] }",
          [] {
              // Expected results: the string Gate and the number Cabinet fall back to their
              // defaults, and 500 dB is held at the gate's maximum. The recent list keeps the
              // first five distinct strings, dropping the number and the repeated /a.wav.
              RigSettings s;
              s.thresholdDb = NoiseGate::maxThresholdDb;
              s.recentFiles = { "/a.wav", "/b.wav", "/c.wav", "/d.wav", "/e.wav" };
              return s;
          }() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The folder is made for each case, so the file can be written by hand before any save has
        // created it.
        makeFolder();
        test::writeBytes(path, c.rigMember.empty() ? bank : bank.substr(0, bank.size() - 1) + c.rigMember + "}");
        TarvexApplicationCore restoredCore;
        RigSettings restored;
        ASSERT_TRUE(StateStore(path).load(restoredCore, &restored).isOK());
        EXPECT_FLOAT_EQ(gainOf(restoredCore), 0.3f);
        EXPECT_EQ(restored, c.expected);
        // None of these counts as corrupt, so nothing is set aside.
        EXPECT_EQ(folderEntries(), std::set<std::string>{ "state.json" });
    }
}

struct CorruptState
{
    // Names the generated test and the case in failure output.
    const char* what;
    std::string bytes;
};

void PrintTo(const CorruptState& c, std::ostream* out)
{
    *out << c.what;
}

class CorruptStateTest : public StateStoreTest, public ::testing::WithParamInterface<CorruptState>
{
};

TEST_P(CorruptStateTest, IsSetAsideWithOneLineAndTheDefaultsLoad)
{
    makeFolder();
    test::writeBytes(path, GetParam().bytes);
    TarvexApplicationCore core;
    core.setParameterValue(TarvexApplicationCore::Gain, 0.5f);
    StateStore store(path);

    const Result loaded = store.load(core);
    ASSERT_FALSE(loaded.isOK());
    const std::string message = loaded.getMessage().toRawUTF8();
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_FLOAT_EQ(gainOf(core), 0.5f);
    EXPECT_TRUE(store.canSave());

    // Kept, byte for byte, under the name the message gives.
    const std::set<std::string> entries = folderEntries();
    // Only the set-aside file remains, so state.json was moved rather than copied. The message
    // names the new file by its full path.
    ASSERT_EQ(entries.size(), 1u);
    const std::string aside = *entries.begin();
    EXPECT_EQ(aside.rfind("state.json.corrupt-", 0), 0u) << aside;
    EXPECT_NE(message.find(folder + "/" + aside), std::string::npos) << message;
    EXPECT_EQ(test::readBytes(folder + "/" + aside), GetParam().bytes);

    // The next save writes a good state beside it.
    ASSERT_TRUE(store.save(core).isOK());
    // Two entries: the fresh state.json, beside the set-aside file, which keeps its bytes.
    EXPECT_EQ(folderEntries().size(), 2u);
    EXPECT_EQ(test::readBytes(folder + "/" + aside), GetParam().bytes);
}

// The cases are truncated JSON, an empty file, JSON that holds no bank, and binary bytes. The last
// is built with an explicit length of 8 because it contains zero bytes, which would end a plain
// literal.
INSTANTIATE_TEST_SUITE_P(Cases, CorruptStateTest,
                         ::testing::Values(CorruptState{ "NotJson", "{ \"Name\" : \"Default\", \"Programs\" : [ { " },
                                           CorruptState{ "Empty", "" },
                                           CorruptState{ "JsonButNoBank", "{ \"volume\" : 11 }" },
                                           CorruptState{ "Binary", std::string("\x7f" "ELF\0\0\xff\xfe", 8) }),
                         [](const ::testing::TestParamInfo<CorruptState>& info) { return info.param.what; });

TEST_F(StateStoreTest, ASecondCorruptFileDoesNotReplaceTheFirst)
{
    makeFolder();
    StateStore store(path);
    TarvexApplicationCore core;
    // Two different corrupt files in turn must both be kept, so the second set-aside name must
    // differ from the first; the check compares contents, not names.
    test::writeBytes(path, "first");
    EXPECT_FALSE(store.load(core).isOK());
    test::writeBytes(path, "second");
    EXPECT_FALSE(store.load(core).isOK());
    std::set<std::string> kept;
    for (const std::string& name : folderEntries())
        kept.insert(test::readBytes(folder + "/" + name));
    EXPECT_EQ(kept, (std::set<std::string>{ "first", "second" }));
}

TEST_F(StateStoreTest, AFolderInThePlaceOfTheFileIsSetAside)
{
    // With a folder at the file's path, load() fails. The save after it leaves a regular file
    // there, so the folder was moved out of the way.
    ASSERT_EQ(std::system(("mkdir -p '" + path + "'").c_str()), 0);
    TarvexApplicationCore core;
    StateStore store(path);
    EXPECT_FALSE(store.load(core).isOK());
    ASSERT_TRUE(store.save(core).isOK());
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(StateStoreTest, AFailedSaveLeavesNoTemporaryFile)
{
    // A folder where the file should go cannot be replaced by a rename.
    ASSERT_EQ(std::system(("mkdir -p '" + path + "/inside'").c_str()), 0);
    TarvexApplicationCore core;
    // The save cannot rename its temporary file over the non-empty folder. The error must name the
    // path, and the listing must show only that folder.
    const Result saved = StateStore(path).save(core);
    EXPECT_FALSE(saved.isOK());
    EXPECT_NE(std::string(saved.getMessage().toRawUTF8()).find(path), std::string::npos);
    EXPECT_EQ(folderEntries(), std::set<std::string>{ "state.json" });
}

TEST_F(StateStoreTest, ALinkedStateFileStaysALink)
{
    makeFolder();
    const std::string target = root + "/dotfiles-state.json";
    test::writeBytes(target, "{}");
    // The state file is a symbolic link. After the save it must still be a link, and the state
    // must land in the file it points to.
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    TarvexApplicationCore core;
    core.setParameterValue(TarvexApplicationCore::Gain, 0.7f);
    ASSERT_TRUE(StateStore(path).save(core).isOK());
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(test::readBytes(target), stateOf(core));
}

struct Environment
{
    const char* what;
    const char* configHome; // null: unset
    const char* home;
    const char* expected;
};

void PrintTo(const Environment& c, std::ostream* out)
{
    *out << c.what;
}

class StateStorePathTest : public ::testing::TestWithParam<Environment>
{
protected:
    test::ScopedEnvironment environment;
};

TEST_P(StateStorePathTest, FollowsTheConfigHome)
{
    // XDG_CONFIG_HOME is set or removed and HOME is always set before defaultPath() is called.
    if (GetParam().configHome != nullptr)
        environment.set("XDG_CONFIG_HOME", GetParam().configHome);
    else
        environment.unset("XDG_CONFIG_HOME");
    environment.set("HOME", GetParam().home);
    EXPECT_EQ(StateStore::defaultPath(), GetParam().expected);
}

// An absolute XDG_CONFIG_HOME gets tarvex/state.json appended to it. When it is unset, empty or
// relative, the path falls back to the .config folder under HOME.
INSTANTIATE_TEST_SUITE_P(Cases, StateStorePathTest,
                         ::testing::Values(Environment{ "Set", "/xdg", "/home/u", "/xdg/tarvex/state.json" },
                                           Environment{ "Unset", nullptr, "/home/u", "/home/u/.config/tarvex/state.json" },
                                           Environment{ "Empty", "", "/home/u", "/home/u/.config/tarvex/state.json" },
                                           // Relative paths are to be ignored.
                                           Environment{ "Relative", "xdg", "/home/u", "/home/u/.config/tarvex/state.json" }),
                         [](const ::testing::TestParamInfo<Environment>& info) { return info.param.what; });

} // namespace
} // namespace tarvex
