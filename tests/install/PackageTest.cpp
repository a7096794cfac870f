// `cpack -G DEB` from the build tree: the package's name, metadata and
// contents as dpkg-deb shows them, its programs running from a scratch root
// it was unpacked into (dpkg -x), and lintian's verdict where lintian is.

#include "tests/install/InstallSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>

namespace tarvex::test {
namespace {

// The package file the test expects cpack to write: name, version and architecture joined by
// underscores. SetUp asserts this exact file exists in the scratch folder, so a change to the
// package name or architecture must be made here as well.
const std::string kPackageFile = std::string("tarvex_") + TARVEX_VERSION + "_amd64.deb";

// One test: CTest runs each test in a process of its own, and making the
// package is the slow part.
class Package : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip comes first, so hosts without dpkg-deb never build a package.
        if (findProgram("dpkg-deb").empty())
            GTEST_SKIP() << "dpkg-deb is needed";
        ASSERT_FALSE(scratch.getPath().empty());
        // The scratch folder is given to every run, is cpack's output directory (-B), and holds
        // the unpacked root and the audio files made later.
        logs = scratch.getPath();
        deb = logs + "/" + kPackageFile;
        // --config points cpack at the configuration the build tree wrote, so the package holds
        // what was just built. cpack's output is printed only when a check fails.
        const ProgramRun build = run({ TARVEX_CPACK, "-G", "DEB", "-B", logs, "--config",
            std::string(TARVEX_BUILD_DIR) + "/CPackConfig.cmake" });
        ASSERT_EQ(build.exitCode, 0) << build.out << build.err;
        ASSERT_EQ(access(deb.c_str(), R_OK), 0) << kPackageFile << " was not made:\n" << build.out;
    }

    ProgramRun run(const std::vector<std::string>& arguments) const { return runProgram(arguments, logs); }
    std::string field(const std::string& name) const
    {
        const ProgramRun r = run({ "dpkg-deb", "--field", deb, name });
        // dpkg-deb ends the value with a newline, and dropping the last character leaves the bare
        // value. A failed call or empty output gives an empty string, which the checks then report
        // as a mismatch. Multi-line fields such as Description keep their inner newlines.
        return r.exitCode == 0 && !r.out.empty() ? r.out.substr(0, r.out.size() - 1) : "";
    }

    void expectDebianMetadata() const
    {
        EXPECT_EQ(field("Package"), "tarvex");
        EXPECT_EQ(field("Version"), TARVEX_VERSION);
        EXPECT_EQ(field("Architecture"), "amd64");
        EXPECT_EQ(field("Section"), "sound");
        EXPECT_EQ(field("Priority"), "optional");
        // Only the start of the Maintainer value, up to the opening angle bracket, is compared, so
        // the text inside the brackets can change.
        EXPECT_NE(field("Maintainer").find("Corvane Rudu <"), std::string::npos);
        const std::string description = field("Description");
        // rfind from position 0 tests for a prefix: it returns 0 only when the description begins
        // with the summary.
        EXPECT_EQ(description.rfind("JFET hi-gain guitar preamp", 0), 0u) << description;
        // In a control field, a line holding a lone space and dot is a blank line inside the
        // extended description, so it shows the text has at least two paragraphs.
        EXPECT_NE(description.find("\n .\n"), std::string::npos) << "a long description in paragraphs";

        // From the binaries (shlibdeps), and what the programs start at run time.
        const std::string depends = field("Depends");
        // Library names ending in " (" require a versioned dependency. The alternatives are
        // matched as whole strings, so their order and spacing in the control file must stay as
        // listed.
        for (const char* needed : { "libc6 (", "libjack", "libsndfile1 (", "libcairo2 (", "libx11-6 (",
                 "jackd2 | pipewire-jack | jackd", "zenity | kdialog" })
            EXPECT_NE(depends.find(needed), std::string::npos) << needed << " is not in " << depends;
    }

    void expectTheInstalledTreeUnderUsrOwnedByRoot() const
    {
        const ProgramRun listing = run({ "dpkg-deb", "--contents", deb });
        ASSERT_EQ(listing.exitCode, 0) << listing.err;
        std::set<std::string> files, lv2;
        std::istringstream lines(listing.out);
        std::string mode, owner, size, date, time, path;
        // Each listing line is read as six whitespace-separated columns: mode, owner/group, size,
        // date, time and path.
        while (lines >> mode >> owner >> size >> date >> time >> path) {
            EXPECT_EQ(owner, "root/root") << path;
            // ASSERT stops at the first entry outside ./usr/, because the substr below assumes
            // that prefix.
            ASSERT_EQ(path.rfind("./usr/", 0), 0u) << path;
            // Directories are checked only for owner and location, so the file sets compare
            // non-directory entries.
            if (mode[0] == 'd')
                continue;
            // Dropping the six characters of "./usr/" leaves paths relative to /usr, which is the
            // form compared with installedFiles.
            const std::string relative = path.substr(6);
            (relative.rfind("lib/lv2/", 0) == 0 ? lv2 : files).insert(relative);
        }
        // LV2 bundle files are kept apart because the bundle exists only in some builds. The
        // remaining set must match installedFiles for whether the standalone program is built.
        EXPECT_EQ(files, installedFiles(TARVEX_HAS_STANDALONE));
#ifdef TARVEX_LV2_BUNDLE_DIR
        EXPECT_FALSE(lv2.empty()) << "the LV2 bundle is packaged";
#else
        EXPECT_TRUE(lv2.empty());
#endif
    }

    void expectItsRendererToRenderUnpacked() const
    {
        const std::string root = logs + "/root";
        // dpkg -x only unpacks the files under root, without installing the package, so the
        // programs run from root/usr/bin.
        ASSERT_EQ(run({ "dpkg", "-x", deb, root }).exitCode, 0);
        const std::string di = logs + "/di.wav", out = logs + "/out.wav";
        ASSERT_EQ(run({ root + "/usr/bin/tarvex-make-di", di, "--seconds", "1" }).exitCode, 0);
        // No --plugin: the unpacked renderer finds the unpacked module.
        const ProgramRun r = run({ root + "/usr/bin/tarvex-render", di, out, "--bank",
            root + "/usr/share/tarvex/banks/Factory.json", "--program", "1" });
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Audio audio = readSound(out);
        EXPECT_EQ(audio.info.channels, 2);
        EXPECT_TRUE(allFinite(audio));
        // An RMS above 1e-3 (about -60 dBFS) shows that sound came out rather than silence.
        EXPECT_GT(rms(audio), 1e-3);
    }

    // Warnings and notes are shown in the log; an error fails.
    void expectNoLintianErrors() const
    {
        const std::string lintian = findProgram("lintian");
        if (lintian.empty()) {
            std::cout << "lintian is not installed: not run\n";
            return;
        }
        // A limit of 0 lifts lintian's cap on repeated tags, so every occurrence reaches the log.
        const ProgramRun r = run({ lintian, "--tag-display-limit", "0", deb });
        std::cout << r.out << r.err;
        // Error lines start with "E: ". Checking the text puts the tags in the failure message,
        // and the exit code check covers lintian failing in other ways.
        EXPECT_EQ(r.out.find("E: "), std::string::npos) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }

    ScratchFolder scratch;
    std::string logs, deb;
};

// The four checks share the one package built in SetUp. An ASSERT failing inside a helper returns
// from that helper only, so the checks after it still run.
TEST_F(Package, IsDescribedHoldsTheTreeRunsUnpackedAndPassesLintian)
{
    expectDebianMetadata();
    expectTheInstalledTreeUnderUsrOwnedByRoot();
    expectItsRendererToRenderUnpacked();
    expectNoLintianErrors();
}

} // namespace
} // namespace tarvex::test
