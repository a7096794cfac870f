// `cmake --install` into a scratch prefix (through DESTDIR, so that anything
// outside the prefix would show): the tree, the installed programs running
// from there with the installed plug-in and factory bank, the manual pages
// against --help, and the desktop entry.

#include "tests/install/InstallSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace tarvex::test {
namespace {

// The install goes to DESTDIR=root plus this prefix, so every file lands under the scratch root.
// at() joins the parts, for example root + "/opt/tarvex-check/bin/tarvex-render".
constexpr const char* kPrefix = "/opt/tarvex-check";

// Every "--word" or "--two-words" in the text.
std::set<std::string> longOptions(const std::string& text)
{
    std::set<std::string> options;
    // Example: in "use --bank-file, or --x-" the scan gives "--bank-file" (it stops at the comma)
    // and "--x" (the trailing hyphen is dropped). A bare "--" or a "--" followed by an upper-case
    // letter or a digit gives nothing, and the search moves on two characters.
    for (size_t at = 0; (at = text.find("--", at)) != std::string::npos;) {
        size_t end = at + 2;
        while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-'))
            ++end;
        while (end > at + 2 && text[end - 1] == '-')
            --end;
        if (end > at + 2)
            options.insert(text.substr(at, end - at));
        // The search continues past what was read, or past the "--" if nothing was taken, so it
        // never finds the same spot twice.
        at = end > at + 2 ? end : at + 2;
    }
    return options;
}

// roff writes a literal hyphen as "\-". Replacing each one turns "\-\-seconds" into "--seconds",
// which longOptions can then find.
std::string unescapedRoff(std::string text)
{
    for (size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;)
        text.replace(at, 2, "-");
    return text;
}

class Installed : public ::testing::Test {
protected:
    // The install runs once for the whole suite, and every test reads its result and tree through
    // these static members.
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
    // Each test checks the install's exit code itself, so a failed install fails every test, with
    // cmake's output attached.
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
    // filesUnder gives paths relative to root, so the prefix is matched without its leading slash:
    // "opt/tarvex-check/". rfind(prefix, 0) == 0 means the path starts with it.
    const std::string prefix = std::string(kPrefix).substr(1) + "/";
    std::set<std::string> found, lv2;
    for (const auto& [path, mode] : filesUnder(root)) {
        ASSERT_EQ(path.rfind(prefix, 0), 0u) << path << " lies outside the prefix";
        const std::string relative = path.substr(prefix.size());
        // Files in the LV2 bundle are collected apart from the rest. They are compared with the
        // built bundle below rather than with installedFiles, and their modes are not checked.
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
    // The installed factory bank must match the source tree's copy byte for byte.
    EXPECT_EQ(readBytes(at("share/tarvex/banks/Factory.json")),
        readBytes(std::string(TARVEX_SOURCE_DIR) + "/presets/banks/Factory.json"));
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

    // The default-settings render is the level reference. Its RMS must be above 1e-3, so the dB
    // ratios below are not taken against silence.
    const ProgramRun plain = run({ render, di, logs + "/default.wav", "--mono-out" });
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const Audio reference = readSound(logs + "/default.wav");
    ASSERT_TRUE(allFinite(reference));
    const double referenceRms = rms(reference);
    ASSERT_GT(referenceRms, 1e-3);

    const std::string text = readBytes(bank);
    int presets = 0;
    // Presets are counted by how many times the "Model" key occurs in the bank text. The ++at
    // moves the search past each match. The count must be at least 10.
    for (size_t at = 0; (at = text.find("\"Model\"", at)) != std::string::npos; ++at)
        ++presets;
    ASSERT_GE(presets, 10);
    for (int i = 0; i < presets; ++i) {
        const std::string out = logs + "/preset" + std::to_string(i) + ".wav";
        const ProgramRun r = run({ render, di, out, "--mono-out", "--bank", bank, "--program", std::to_string(i) });
        ASSERT_EQ(r.exitCode, 0) << "preset " << i << ": " << r.err;
        const Audio audio = readSound(out);
        ASSERT_EQ(audio.info.frames, reference.info.frames) << "preset " << i;
        EXPECT_TRUE(allFinite(audio)) << "preset " << i;
        // The level is 20·log10 of the RMS ratio. For example, a preset at half the reference RMS
        // is about -6.02 dB and fails; the ±3 dB window allows ratios from about 0.708 to 1.413.
        const double level = 20.0 * std::log10(rms(audio) / referenceRms);
        EXPECT_LE(std::fabs(level), 3.0) << "preset " << i << " is " << level << " dB from the default settings";
    }
}

#ifdef TARVEX_LV2_BUNDLE_DIR
// The installed bundle, found by an LV2 host of Debian's through LV2_PATH,
// plays what the installed VST plug-in plays, and its factory presets load.
TEST_F(Installed, TheInstalledLV2BundleRendersAsThePlugInDoes)
{
    const std::string lv2file = findProgram("lv2file");
    if (lv2file.empty())
        GTEST_SKIP() << "lv2file is needed (scripts/install-deps.sh installs it)";
    const std::string di = logs + "/lv2-di.wav";
    ASSERT_EQ(run({ at("bin/tarvex-make-di"), di, "--seconds", "1" }).exitCode, 0);
    const std::string vstOut = logs + "/lv2-vst.wav";
    ASSERT_EQ(run({ at("bin/tarvex-render"), di, vstOut, "--mono-out" }).exitCode, 0);
    std::vector<std::string> env = { "LV2_PATH=" + at("lib/lv2") };
    // When sanitizerRuntime names a library, lv2file is run with that library preloaded. Leak
    // checks are turned off, and an error aborts the run, so the failure shows in the exit code.
    if (const std::string runtime = sanitizerRuntime(); !runtime.empty())
    {
        env.push_back("LD_PRELOAD=" + runtime);
        env.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1");
    }
    const std::string lv2Out = logs + "/lv2.wav";
    // Input channel 1 is connected to both of the plug-in's inputs, in_l and in_r, to match the
    // mono render of the VST plug-in.
    const ProgramRun r = runProgram({ lv2file, "-i", di, "-o", lv2Out, "-c", "1:in_l", "-c", "1:in_r",
        "urn:corvanerudu:tarvex" }, logs, env);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const Audio vst = readSound(vstOut);
    const Audio lv2 = readSound(lv2Out);
    ASSERT_EQ(lv2.info.frames, vst.info.frames);
    ASSERT_EQ(lv2.info.channels, 2);
    // Both write 24-bit files from the same float samples; their converters
    // may round a sample differently by one step.
    double worst = 0.0;
    for (sf_count_t i = 0; i < vst.info.frames; ++i)
        worst = std::max(worst, std::fabs(lv2.samples[static_cast<size_t>(2 * i)] - vst.samples[static_cast<size_t>(i)]));
    // One step of a 24-bit sample on the ±1 scale is 1/2^23 = 1/8388608. The 1e-12 absorbs
    // rounding in the double arithmetic.
    EXPECT_LE(worst, 1.0 / 8388608.0 + 1e-12);

    const ProgramRun preset = runProgram({ lv2file, "-i", di, "-o", logs + "/lv2-lead.wav", "-c", "1:in_l", "-c",
        "1:in_r", "-P", "Saturated Lead", "urn:corvanerudu:tarvex" }, logs, env);
    ASSERT_EQ(preset.exitCode, 0) << preset.out << preset.err;
    const Audio lead = readSound(logs + "/lv2-lead.wav");
    EXPECT_TRUE(allFinite(lead));
    EXPECT_GT(rms(lead), 1e-3);
}
#endif

// Installed, the module is looked for in ../lib/vst beside the program's own
// folder, not in the build tree: a renderer copied next to a broken module
// names that one.
TEST_F(Installed, TheRendererLooksForThePlugInBesideItsOwnFolder)
{
    const std::string elsewhere = logs + "/elsewhere";
    ASSERT_EQ(run({ "mkdir", "-p", elsewhere + "/bin", elsewhere + "/lib/vst" }).exitCode, 0);
    ASSERT_EQ(run({ "cp", at("bin/tarvex-render"), elsewhere + "/bin/" }).exitCode, 0);
    // The copied renderer finds this file where it expects the module, and loading it must fail.
    std::ofstream(elsewhere + "/lib/vst/Tarvex.so") << "not a module";
    const ProgramRun r = run({ elsewhere + "/bin/tarvex-render", "--list" });
    EXPECT_EQ(r.exitCode, 1);
    // The error has to name the path built from the copied renderer's own folder,
    // elsewhere/bin/../lib/vst/Tarvex.so. That shows the lookup is relative to the program, not to
    // the build tree.
    EXPECT_NE(r.err.find(elsewhere + "/bin/../lib/vst/Tarvex.so"), std::string::npos) << r.err;
}

TEST_F(Installed, ManualPagesDocumentTheOptionsThatHelpLists)
{
    std::vector<std::string> programs = { "tarvex-render", "tarvex-make-di" };
    if (TARVEX_HAS_STANDALONE)
        programs.push_back("tarvex");
    const std::string groff = findProgram("groff");
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const ProgramRun help = run({ at("bin/" + program), "--help" });
        ASSERT_EQ(help.exitCode, 0) << help.err;
        const ProgramRun page = run({ "gzip", "-dc", at("share/man/man1/" + program + ".1.gz") });
        ASSERT_EQ(page.exitCode, 0) << page.err;
        std::string upper = program;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The page must open with a .TH header that gives the program's name in upper case and
        // section 1.
        EXPECT_EQ(page.out.rfind(".TH " + upper + " 1 ", 0), 0u);

        std::set<std::string> documented = longOptions(unescapedRoff(page.out));
        // The page documents --help, but the --help output itself does not list it, so it is
        // removed before the two sets are compared.
        documented.erase("--help");
        EXPECT_EQ(documented, longOptions(help.out));

        if (!groff.empty()) {
            std::ofstream(logs + "/page.1") << page.out;
            // Run with -ww, groff reports every warning, and -z discards the formatted output. A
            // clean page means exit code 0 and nothing on stderr.
            const ProgramRun checked = run({ groff, "-man", "-ww", "-z", logs + "/page.1" });
            EXPECT_EQ(checked.exitCode, 0);
            EXPECT_EQ(checked.err, "") << "groff's warnings";
        }
    }
}

TEST_F(Installed, TheDesktopEntryStartsTheStandaloneWithItsIcon)
{
    if (!TARVEX_HAS_STANDALONE)
        GTEST_SKIP() << "tarvex is not built (no libjack)";
    const std::string entry = readBytes(at("share/applications/tarvex.desktop"));
    std::map<std::string, std::string> keys;
    std::istringstream lines(entry);
    std::string line;
    // The first line must be the group header. The lines after it are split at their first '=',
    // and a repeated key keeps its last value.
    std::getline(lines, line);
    EXPECT_EQ(line, "[Desktop Entry]");
    while (std::getline(lines, line))
        if (const size_t equals = line.find('='); equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Exec"], "tarvex");
    // The Exec command must resolve to an executable in the installed bin folder, and the icon
    // must exist in the 48x48 size that installedFiles lists.
    EXPECT_EQ(access(at("bin/" + keys["Exec"]).c_str(), X_OK), 0);
    EXPECT_EQ(keys["Icon"], "tarvex");
    EXPECT_EQ(access(at("share/icons/hicolor/48x48/apps/" + keys["Icon"] + ".png").c_str(), R_OK), 0);
    EXPECT_EQ(keys["Categories"], "AudioVideo;Audio;");
    EXPECT_FALSE(keys["Name"].empty());
    EXPECT_FALSE(keys["Comment"].empty());
    const std::string validate = findProgram("desktop-file-validate");
    if (!validate.empty()) {
        const ProgramRun r = run({ validate, at("share/applications/tarvex.desktop") });
        EXPECT_EQ(r.exitCode, 0);
        // desktop-file-validate prints nothing for an entry without errors or hints, so any output
        // fails the test.
        EXPECT_EQ(r.out + r.err, "");
    }
}

} // namespace
} // namespace tarvex::test
