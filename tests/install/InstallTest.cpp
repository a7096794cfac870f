// `cmake --install` into a scratch prefix (through DESTDIR, so that anything
// outside the prefix would show): the tree, and the installed programs
// running from there with the installed plug-in and factory bank.

#include "tests/install/InstallSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarvex::test {
namespace {

constexpr const char* kPrefix = "/opt/tarvex-check";

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scratch = new ScratchFolder();
        root = scratch->getPath() + "/root";
        logs = scratch->getPath();
        install = runProgram({ TARVEX_CMAKE, "--install", TARVEX_BUILD_DIR, "--prefix", kPrefix }, logs,
            { "DESTDIR=" + root });
    }
    static void TearDownTestSuite()
    {
        delete scratch;
        scratch = nullptr;
    }
    void SetUp() override { ASSERT_EQ(install.exitCode, 0) << install.out << install.err; }

    static std::string at(const std::string& relative) { return root + kPrefix + "/" + relative; }
    ProgramRun run(const std::vector<std::string>& arguments) const { return runProgram(arguments, logs); }

    static ScratchFolder* scratch;
    static std::string root, logs;
    static ProgramRun install;
};

ScratchFolder* Installed::scratch = nullptr;
std::string Installed::root, Installed::logs;
ProgramRun Installed::install;

TEST_F(Installed, EveryFileLandsUnderThePrefixAndNothingElseIsWritten)
{
    const std::string prefix = std::string(kPrefix).substr(1) + "/";
    std::set<std::string> found, lv2;
    for (const auto& [path, mode] : filesUnder(root)) {
        ASSERT_EQ(path.rfind(prefix, 0), 0u) << path << " lies outside the prefix";
        const std::string relative = path.substr(prefix.size());
        if (relative.rfind("lib/lv2/", 0) == 0) {
            lv2.insert(relative);
            continue;
        }
        found.insert(relative);
        // A plug-in module is a shared library: not executable, as Debian wants.
        EXPECT_EQ(mode & 07777, relative.rfind("bin/", 0) == 0 ? 0755u : 0644u) << relative;
    }
    EXPECT_EQ(found, installedFiles(TARVEX_HAS_STANDALONE));
#ifdef TARVEX_LV2_BUNDLE_DIR
    std::set<std::string> bundle;
    for (const auto& entry : filesUnder(TARVEX_LV2_BUNDLE_DIR))
        bundle.insert("lib/lv2/Tarvex.lv2/" + entry.first);
    EXPECT_EQ(lv2, bundle);
#else
    EXPECT_TRUE(lv2.empty());
#endif
    EXPECT_EQ(readFile(at("share/tarvex/banks/Factory.json")),
        readFile(std::string(TARVEX_SOURCE_DIR) + "/presets/banks/Factory.json"));
}

// The installed tools alone: the renderer finds the installed plug-in beside
// its own folder, and every preset of the installed factory bank gives finite
// sound within 3 dB of the default settings' level.
TEST_F(Installed, TheFactoryBankRendersThroughTheInstalledPlugInWithinTheLevelWindow)
{
    const std::string di = logs + "/di.wav";
    ASSERT_EQ(run({ at("bin/tarvex-make-di"), di, "--seconds", "2" }).exitCode, 0);
    const std::string render = at("bin/tarvex-render");
    const std::string bank = at("share/tarvex/banks/Factory.json");

    const ProgramRun plain = run({ render, di, logs + "/default.wav", "--mono-out" });
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const Audio reference = readAudio(logs + "/default.wav");
    ASSERT_TRUE(allFinite(reference));
    const double referenceRms = rms(reference);
    ASSERT_GT(referenceRms, 1e-3);

    const std::string text = readFile(bank);
    int presets = 0;
    for (size_t at = 0; (at = text.find("\"Model\"", at)) != std::string::npos; ++at)
        ++presets;
    ASSERT_GE(presets, 10);
    for (int i = 0; i < presets; ++i) {
        const std::string out = logs + "/preset" + std::to_string(i) + ".wav";
        const ProgramRun r = run({ render, di, out, "--mono-out", "--bank", bank, "--program", std::to_string(i) });
        ASSERT_EQ(r.exitCode, 0) << "preset " << i << ": " << r.err;
        const Audio audio = readAudio(out);
        ASSERT_EQ(audio.info.frames, reference.info.frames) << "preset " << i;
        EXPECT_TRUE(allFinite(audio)) << "preset " << i;
        const double level = 20.0 * std::log10(rms(audio) / referenceRms);
        EXPECT_LE(std::fabs(level), 3.0) << "preset " << i << " is " << level << " dB from the default settings";
    }
}

// Installed, the module is looked for in ../lib/vst beside the program's own
// folder, not in the build tree: a renderer copied next to a broken module
// names that one.
TEST_F(Installed, TheRendererLooksForThePlugInBesideItsOwnFolder)
{
    const std::string elsewhere = logs + "/elsewhere";
    ASSERT_EQ(run({ "mkdir", "-p", elsewhere + "/bin", elsewhere + "/lib/vst" }).exitCode, 0);
    ASSERT_EQ(run({ "cp", at("bin/tarvex-render"), elsewhere + "/bin/" }).exitCode, 0);
    std::ofstream(elsewhere + "/lib/vst/Tarvex.so") << "not a module";
    const ProgramRun r = run({ elsewhere + "/bin/tarvex-render", "--list" });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(elsewhere + "/bin/../lib/vst/Tarvex.so"), std::string::npos) << r.err;
}

} // namespace
} // namespace tarvex::test
