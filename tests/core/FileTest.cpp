/*
 * Checks how File turns text into absolute paths: home and ~user expansion, paths relative to the
 * working folder, dot segments and trailing slashes. It also covers how child paths climb and
 * append, name, extension and parent queries, case-insensitive equality, and file system queries.
 * Further tests cover creation and its result messages, special locations, and how a module's
 * bundle is found. Every test runs in a fixture that makes a scratch folder and points home at it,
 * so each "~" expectation is built from the scratch path. Small helpers turn a File into
 * std::string so gtest can compare and print it.
 */
#include "core/File.h"
#include "core/PluginBundle.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace tarvex {
namespace {

// Returns the full path as std::string, using an empty string when there is no raw text, so an
// empty File compares equal to "".
std::string pathOf(const File& file)
{
    const char* raw = file.getFullPathName().toRawUTF8();
    return raw != nullptr ? raw : "";
}

std::string workingFolder()
{
    // If the working folder's path does not fit in 4096 bytes, getcwd returns null and this yields
    // "".
    char buffer[4096];
    return getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
}

std::string parentOf(const std::string& path)
{
    // Example: "/home/u" has its last slash at 5 and gives "/home", while "/u" has its slash at 0
    // and gives "/" rather than an empty string.
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

class FileTest : public ::testing::Test
{
protected:
    test::ScratchFolder scratch;
    // This is declared after scratch, so scratch is built first and its path exists when home is
    // pointed at it.
    test::HomeOverride home {scratch.getPath()};
};

TEST_F(FileTest, ResolvesHomeAbsoluteAndRelativeTexts)
{
    const std::string h = scratch.getPath();
    const std::string cwd = workingFolder();
    // Empty text stays empty, runs of trailing slashes are dropped, and "./" and "../" are
    // resolved against the working folder or its parent.
    const struct
    {
        const char* text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"~", h},
        {"~/", h},
        {"~/Music/", h + "/Music"},
        {"/", "/"},
        {"/a/b///", "/a/b"},
        {"x/y", cwd + "/x/y"},
        {"./x", cwd + "/x"},
        {"../x", parentOf(cwd) + "/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathOf(File(c.text)), c.expected) << "text: " << c.text;
}

TEST_F(FileTest, HomeWithTrailingSlashGivesNoDoubleSlash)
{
    // This second override, inside the fixture's own, ends in a slash; joining "~/Music" must
    // still give a single slash.
    test::HomeOverride slashed(scratch.getPath() + "/");
    EXPECT_EQ(pathOf(File("~/Music")), scratch.getPath() + "/Music");
}

TEST_F(FileTest, TildeUserUsesThePasswordDatabase)
{
    // Needs a real entry for root in the password database; the test stops here if there is none.
    const passwd* root = getpwnam("root");
    ASSERT_NE(root, nullptr);
    std::string rootHome = root->pw_dir;
    // When root's home is "/", the expected result is "/x", not "//x"; an unknown user name gives
    // an empty path.
    EXPECT_EQ(pathOf(File("~root/x")), (rootHome == "/" ? "" : rootHome) + "/x");
    EXPECT_EQ(pathOf(File("~no-such-user-tarvex/x")), "");
}

TEST_F(FileTest, ChildFilesClimbAndAppend)
{
    const File folder("/a/b");
    const struct
    {
        const char* relative;
        const char* expected;
    } cases[] = {
        {"../x", "/a/x"},
        {"./c", "/a/b/c"},
        {"././../c/", "/a/c"},
        {"../../../x", "/x"},
        {"..", "/a"},
        {"c/d", "/a/b/c/d"},
        {"", "/a/b"},
        {"/abs", "/abs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathOf(folder.getChildFile(c.relative)), c.expected) << "relative: " << c.relative;
    // A child of the root gets a single slash, and a "~" child resolves to home, not under the
    // folder.
    EXPECT_EQ(pathOf(File("/").getChildFile("x")), "/x");
    EXPECT_EQ(pathOf(File("/a/b").getChildFile("~/y")), scratch.getPath() + "/y");
}

TEST_F(FileTest, NamesAndParents)
{
    const File file("/a/b/archive.tar.gz");
    EXPECT_EQ(pathOf(file.getParentDirectory()), "/a/b");
    EXPECT_EQ(file.getFileName(), String("archive.tar.gz"));
    // Only the last dot counts, so "archive.tar.gz" loses just ".gz"; a name starting with a dot
    // and no other dot keeps its whole name.
    EXPECT_EQ(file.getFileNameWithoutExtension(), String("archive.tar"));
    EXPECT_EQ(File("/a/.hidden").getFileNameWithoutExtension(), String(".hidden"));
    EXPECT_EQ(File("/a/plain").getFileNameWithoutExtension(), String("plain"));
    EXPECT_EQ(pathOf(File("/a").getParentDirectory()), "/");
    // The parent of the root is the root itself.
    EXPECT_EQ(pathOf(File("/").getParentDirectory()), "/");
}

TEST_F(FileTest, EqualityIgnoresCase)
{
    EXPECT_TRUE(File("/Users/Me/Bank.JSON") == File("/users/me/bank.json"));
    EXPECT_TRUE(File("/a/b") != File("/a/c"));
}

TEST_F(FileTest, QueriesOnFileFolderAndMissingPath)
{
    // Writes exactly five bytes so getSize can be checked against 5; a missing path reports 0
    // rather than failing.
    test::writeBytes(scratch / "data.bin", "12345");
    const File file(String(scratch / "data.bin"));
    const File folder(String(scratch.getPath()));
    const File missing(String(scratch / "missing"));

    EXPECT_TRUE(file.exists());
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_FALSE(file.isDirectory());
    EXPECT_EQ(file.getSize(), 5);

    EXPECT_TRUE(folder.exists());
    EXPECT_FALSE(folder.existsAsFile());
    EXPECT_TRUE(folder.isDirectory());

    EXPECT_FALSE(missing.exists());
    EXPECT_FALSE(missing.isDirectory());
    EXPECT_EQ(missing.getSize(), 0);
    EXPECT_FALSE(File().exists());
}

TEST_F(FileTest, CreateMakesParentsAndLeavesExistingFilesAlone)
{
    // Both parent folders x and y are missing, so create must make them first.
    const File file(String(scratch / "x/y/new.txt"));
    const Result created = file.create();
    EXPECT_TRUE(created.isOK()) << created.getMessage();
    EXPECT_EQ(created.getMessage(), String("OK"));
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.getSize(), 0);

    test::writeBytes(scratch / "x/y/new.txt", "keep me");
    // A second create on an existing file is still OK, reports a different message, and must leave
    // the content as it is.
    const Result again = file.create();
    EXPECT_TRUE(again.isOK());
    EXPECT_EQ(again.getMessage(), String("File already exists"));
    EXPECT_EQ(test::readBytes(scratch / "x/y/new.txt"), "keep me");
}

TEST_F(FileTest, CreateDirectoryMessages)
{
    const File nested(String(scratch / "p/q/r"));
    const Result created = nested.createDirectory();
    EXPECT_TRUE(created.isOK());
    EXPECT_EQ(created.getMessage(), String("OK"));
    EXPECT_TRUE(nested.isDirectory());

    const Result again = nested.createDirectory();
    EXPECT_TRUE(again.isOK());
    EXPECT_EQ(again.getMessage(), String("Directory already exists"));

    // The root already exists, so it takes the already-exists path rather than failing.
    EXPECT_EQ(File("/").createDirectory().getMessage(), String("Directory already exists"));

    // An empty File has no parent to create, so it fails with the parent message.
    const Result none = File().createDirectory();
    EXPECT_FALSE(none.isOK());
    EXPECT_EQ(none.getMessage(), String("Cannot create parent directory"));

    // The file stands where the parent folder should be made.
    test::writeBytes(scratch / "plain", "x");
    const Result underFile = File(String(scratch / "plain/sub")).createDirectory();
    EXPECT_FALSE(underFile.isOK());
    // The expected message is the system's text for EEXIST, taken from strerror so it matches the
    // platform.
    EXPECT_EQ(underFile.getMessage(), String(std::strerror(EEXIST)));
}

TEST_F(FileTest, SpecialLocations)
{
    const std::string h = scratch.getPath();
    const struct
    {
        int type;
        std::string expected;
    } cases[] = {
        {File::userHomeDirectory, h},
        {File::userDocumentsDirectory, h + "/Documents"},
        {File::userDesktopDirectory, h + "/Desktop"},
        {File::userMusicDirectory, h + "/Music"},
        {File::userMoviesDirectory, h + "/Movies"},
        {File::userPicturesDirectory, h + "/Pictures"},
        {File::userLibraryDirectory, h + "/Library"},
        {File::commonLibraryDirectory, "/Library"},
        {File::globalApplicationsDirectory, "/Applications"},
        {File::currentWorkingDirectory, workingFolder()},
        {15, ""},
        {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathOf(File::getSpecialLocation(c.type)), c.expected) << "type " << c.type;

    // The library is linked into the test program, so the module is the executable.
    const File module = File::getSpecialLocation(File::currentModuleFile);
    EXPECT_TRUE(module.existsAsFile());
    // In this setup the host application, the current application and the current bundle all
    // resolve to the same path as the module.
    EXPECT_EQ(pathOf(module), pathOf(File::getSpecialLocation(File::hostApplicationFile)));
    EXPECT_EQ(pathOf(File::getSpecialLocation(File::currentApplicationFile)), pathOf(module));
    EXPECT_EQ(pathOf(File::getSpecialLocation(File::currentBundle)), pathOf(module));

    const File cache = File::getSpecialLocation(File::userApplicationCacheDirectory);
    // The cache folder is home/Library/Caches plus the executable's last path component, e.g.
    // module "/t/bin/FileTest" gives h + "/Library/Caches/FileTest"; in the fresh scratch home it
    // must exist as a folder right after the lookup.
    EXPECT_EQ(pathOf(cache), h + "/Library/Caches/" + pathOf(module).substr(pathOf(module).rfind('/') + 1));
    EXPECT_TRUE(cache.isDirectory());
}

TEST_F(FileTest, BundleOfModule)
{
    // A module under Contents/MacOS maps to the folder three levels up, while a plain shared
    // library maps to itself.
    EXPECT_EQ(pathOf(File::getBundleOfModule(File("/P/Tarvex.vst/Contents/MacOS/Tarvex"))), "/P/Tarvex.vst");
    EXPECT_EQ(pathOf(File::getBundleOfModule(File("/usr/lib/vst/Tarvex.so"))), "/usr/lib/vst/Tarvex.so");
}

TEST_F(FileTest, PluginBundleIsTheModuleFolder)
{
    // The returned bundle is owned here and freed by the unique_ptr.
    std::unique_ptr<PluginBundle> bundle(File::getPluginBundle());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(pathOf(bundle->getFolder()), pathOf(File::getSpecialLocation(File::currentModuleFile).getParentDirectory()));

    ::testing::internal::CaptureStdout();
    // With an empty File, forModule prints its message to stdout and returns null; stdout is
    // captured so the exact text can be checked.
    PluginBundle* missing = PluginBundle::forModule(File());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Could not determine bundle location.\n");
    EXPECT_EQ(missing, nullptr);
}

} // namespace
} // namespace tarvex
