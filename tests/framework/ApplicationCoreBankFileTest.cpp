/*
 * Checks that a core's bank file is written and read as its exact one-line state text. Each kind
 * of failed load is checked for its message and for leaving the core as it was. Saves are checked
 * for replacing the whole old file while keeping its mode, for writing through a link to its
 * target, for keeping the old file when a write fails half-way, and for creating nothing in a
 * missing folder. FileSizeLimit is what makes the write fail.
 */
#include "core/File.h"
#include "framework/AudioApplicationCore.h"
#include "tests/support/ScratchFolder.h"
#include "tests/framework/ApplicationCoreTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <set>
#include <string>

namespace tarvex {
namespace {

using test::EventRecorder;
using test::readBytes;
using test::ScratchFolder;
using test::stateText;
using test::TestCore;
using test::text;
using test::writeBytes;

// Lists a folder's entry names without "." and ".."; a folder that cannot be opened gives an empty
// set.
std::set<std::string> folderEntries(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str()))
    {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Caps the size of files this process writes; writes past it fail with
// EFBIG instead of raising SIGXFSZ. Works for root too, unlike permissions.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        // Only the soft limit drops; if setting it fails, isActive() is false and the test that
        // uses it stops.
        active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        // Restores both the saved limit and whatever signal handler was there before.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isActive() const { return active; }

private:
    rlimit saved{};
    void (*previousHandler)(int) = SIG_DFL;
    bool active = false;
};

void changeCore(TestCore& core)
{
    // Default ends at gain 0.75, and its copy Second, with the same values, becomes current at
    // index 1.
    core.setParameterValue(TestCore::gain, 0.75f);
    Program second(core.getCurrentProgram());
    second.setName("Second");
    core.addProgram(second, true);
}

TEST(ApplicationCoreBankFile, SavedBankLoadsIntoAnotherCore)
{
    ScratchFolder folder;
    TestCore source;
    changeCore(source);
    const File file((folder / "bank.json").c_str());

    const Result saved = source.saveBank(file);
    ASSERT_TRUE(saved.isOK()) << saved;
    EXPECT_TRUE(saved.getMessage().isEmpty());
    const std::string bank = stateText(source, false);
    EXPECT_EQ(readBytes(folder / "bank.json"), bank); // one line, no terminator
    EXPECT_EQ(bank.find('\n'), std::string::npos);

    TestCore target;
    EventRecorder events;
    target.addObserver(&events);
    const Result loaded = target.loadBank(file);
    ASSERT_TRUE(loaded.isOK()) << loaded;
    EXPECT_EQ(stateText(target, false), bank);
    EXPECT_EQ(target.getCurrentProgramIndex(), 1);
    // Loading selects the file's current program, so the last event announces the program change.
    EXPECT_EQ(events.events.back().type, AudioApplicationCore::programChangedEvent);
}

struct BankFileCase
{
    const char* name;
    bool create;
    std::string content;
    const char* message; // null: loads
};

class LoadBankTest : public ::testing::TestWithParam<BankFileCase>
{
};

TEST_P(LoadBankTest, LoadsOrFailsWithItsMessage)
{
    ScratchFolder folder;
    if (GetParam().create)
        writeBytes(folder / "bank.json", GetParam().content);
    TestCore core;
    // Gain starts at 0.5, unlike the 0.75 of the saved bank, so a load that went through shows,
    // and a refused one can be compared with before.
    core.setParameterValue(TestCore::gain, 0.5f);
    const std::string before = stateText(core, false);

    const Result r = core.loadBank(File((folder / "bank.json").c_str()));
    if (GetParam().message == nullptr)
    {
        EXPECT_TRUE(r.isOK()) << r;
        EXPECT_EQ(core.getParameter(TestCore::gain)->getNormalisedValue(), 0.75f);
        return;
    }
    EXPECT_FALSE(r.isOK());
    EXPECT_EQ(text(r.getMessage()), GetParam().message);
    EXPECT_EQ(stateText(core, false), before);
}

std::string savedBank()
{
    TestCore core;
    changeCore(core);
    return stateText(core, false);
}

std::string otherApplicationsBank()
{
    std::string bank = savedBank();
    // Eight characters, the quoted name; its first occurrence is the application's name, which
    // comes ahead of the programs' models in the bank text.
    bank.replace(bank.find("\"Tester\""), 8, "\"Other\"");
    return bank;
}

// Leading spaces and tabs are skipped, while a newline or a byte order mark at the start is a
// parse error; a missing file fails at opening.
INSTANTIATE_TEST_SUITE_P(
    ApplicationCoreBankFile, LoadBankTest,
    ::testing::Values(BankFileCase{"Missing", false, "", "Error opening the file."},
                      BankFileCase{"Empty", true, "", "Error parsing the file."},
                      BankFileCase{"Blank", true, " \t \t ", "Error parsing the file."},
                      BankFileCase{"NewlineFirst", true, "\n" + savedBank(), "Error parsing the file."},
                      BankFileCase{"ByteOrderMark", true, "\xEF\xBB\xBF" + savedBank(), "Error parsing the file."},
                      BankFileCase{"PlainText", true, "Tarvex bank", "Error parsing the file."},
                      BankFileCase{"SpacesAndTabsFirst", true, "  \t\t  " + savedBank(), nullptr},
                      BankFileCase{"OtherApplication", true, otherApplicationsBank(),
                                   "Application name doesn't match."}),
    [](const ::testing::TestParamInfo<BankFileCase>& info) { return std::string(info.param.name); });

TEST(ApplicationCoreBankFile, SaveReplacesTheOldFileWholeAndLeavesNoTemporaryFile)
{
    ScratchFolder folder;
    const std::string path = folder / "bank.json";
    // An old file far longer than the new text shows that nothing of its tail survives, and the
    // unusual mode shows that the save keeps it.
    writeBytes(path, std::string(20000, 'x'));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);

    TestCore core;
    ASSERT_TRUE(core.saveBank(File(path.c_str())).isOK());
    EXPECT_EQ(readBytes(path), stateText(core, false));
    // Only bank.json is left: no temporary file remains beside it.
    EXPECT_EQ(folderEntries(folder.getPath()), (std::set<std::string>{"bank.json"}));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(ApplicationCoreBankFile, SaveThroughALinkWritesItsTarget)
{
    ScratchFolder folder;
    ASSERT_EQ(mkdir((folder / "banks").c_str(), 0755), 0);
    const std::string target = folder / "banks/real.json";
    writeBytes(target, "old");
    ASSERT_EQ(symlink(target.c_str(), (folder / "link.json").c_str()), 0);

    TestCore core;
    ASSERT_TRUE(core.saveBank(File((folder / "link.json").c_str())).isOK());
    struct stat info;
    // lstat checks that the link itself is still a link and was not replaced by a file.
    ASSERT_EQ(lstat((folder / "link.json").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(readBytes(target), stateText(core, false));
    EXPECT_EQ(folderEntries(folder / "banks"), (std::set<std::string>{"real.json"}));
}

TEST(ApplicationCoreBankFile, FailedWriteKeepsTheOldBank)
{
    ScratchFolder folder;
    const std::string path = folder / "bank.json";
    const std::string oldBank = savedBank();
    writeBytes(path, oldBank);

    TestCore core;
    changeCore(core);
    // The long bank name makes the new text longer than the old file, whose size is the cap below.
    core.setBankName("A bank name long enough to make this text longer than the old one");
    {
        // The new text is longer than the cap, so its write fails half-way.
        FileSizeLimit limit(static_cast<rlim_t>(oldBank.size()));
        ASSERT_TRUE(limit.isActive());
        const Result r = core.saveBank(File(path.c_str()));
        EXPECT_FALSE(r.isOK());
        EXPECT_EQ(text(r.getMessage()), "Error writing the file.");
    }
    // The old file is untouched, and the limit was restored at the end of the block above.
    EXPECT_EQ(readBytes(path), oldBank);
    EXPECT_EQ(folderEntries(folder.getPath()), (std::set<std::string>{"bank.json"}));

    // With room again the same save goes through.
    ASSERT_TRUE(core.saveBank(File(path.c_str())).isOK());
    EXPECT_EQ(readBytes(path), stateText(core, false));
}

TEST(ApplicationCoreBankFile, SaveIntoAMissingFolderCreatesNothing)
{
    ScratchFolder folder;
    TestCore core;
    const Result r = core.saveBank(File((folder / "missing/bank.json").c_str()));
    EXPECT_FALSE(r.isOK());
    EXPECT_EQ(text(r.getMessage()), "Error opening the file.");
    // Neither the missing folder nor any file is created.
    EXPECT_TRUE(folderEntries(folder.getPath()).empty());
}

} // namespace
} // namespace tarvex
