// The bundle in LV2 hosts from Debian, as a user runs them: found through
// LV2_PATH (a folder holding only a link to the build's bundle), never
// through our own code. lv2file renders a file that must equal
// tarvex-render's through the VST plug-in; jalv.gtk3 shows the editor inside
// its window under an X server and a dummy JACK server of the test's own.

#include "tests/standalone/JackTestSupport.h"
#include "tests/support/FindProgram.h"
#include "tests/support/SanitizerRuntime.h"
#include "tests/support/SoundFile.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tarvex::test {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;
using testing::ChildProcess;

constexpr const char* pluginURI = "urn:corvanerudu:tarvex";
constexpr int rate = 48000;

// A scratch folder with lv2/Tarvex.lv2 linking to the build's bundle, so a
// host given LV2_PATH=<folder>/lv2 sees that bundle and nothing else of the
// build tree.
class HostFolder : public ScratchFolder
{
public:
    HostFolder()
    {
        if (!getPath().empty() && mkdir((*this / "lv2").c_str(), 0755) == 0)
            linked = symlink(TARVEX_LV2_BUNDLE, (*this / "lv2/Tarvex.lv2").c_str()) == 0;
    }
    bool ready() const { return linked; }
    std::string lv2Path() const { return *this / "lv2"; }

    // Runs `arguments` with `environment` added; its output goes to
    // <name>.out and <name>.err here. The exit code, or -1.
    int run(const std::string& name, const std::vector<std::string>& arguments, const Environment& environment = {})
    {
        ChildProcess child(arguments, environment, *this / (name + ".out"), *this / (name + ".err"));
        if (!child.waitForExit(std::chrono::seconds(60)))
            return -1;
        return child.exitCode();
    }
    std::string errors(const std::string& name) const { return readBytes(*this / (name + ".err")); }

private:
    bool linked = false;
};

// Half a second of 32-bit float: a decaying pluck on the left, a chord on the
// right, loud enough to drive the preamp and quiet enough that no output
// reaches full scale (lv2file clips what does).
bool writeInput(const std::string& path, int channels)
{
    const int frames = rate / 2;
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        samples.push_back(static_cast<float>(0.5 * std::exp(-4.0 * t) * std::sin(2.0 * M_PI * 110.0 * t)));
        if (channels == 2)
            samples.push_back(
                static_cast<float>(0.15 * (std::sin(2.0 * M_PI * 196.0 * t) + std::sin(2.0 * M_PI * 247.0 * t))));
    }
    return writeSound(path, rate, channels, samples);
}

// ---- lv2file ----

struct FileCase
{
    const char* label;
    int channels;
    std::vector<std::string> lv2file; // options before the URI
    std::vector<std::string> render;  // tarvex-render's settings
};

void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.label;
}

class LV2File : public ::testing::TestWithParam<FileCase>
{
};

// Values whose normalised form both hosts reach exactly: choices, and numbers
// that are binary fractions of the range. (tarvex-render finds other numbers
// by searching the displayed text, which can land one float step away from
// the port's exact (value - minimum) / range: "Treble=8" gives 0.79999995
// against 0.8, a difference of 3e-8 in the output.)
const FileCase fileCases[] = {
    // A mono file goes to both inputs (-c), as tarvex-render feeds it; Mono is
    // the mode tarvex-render sets for one.
    { "mono_8x", 1, { "-c", "1:in_l", "-c", "1:in_r", "-p", "mode:0", "-p", "oversampling:2", "-p", "gain:2.5" },
      { "--set", "Oversampling=8x", "--set", "Gain=2.5" } },
    { "stereo_file_mono_mode", 2, { "-p", "gain:7.5" }, { "--set", "Gain=7.5" } },
    { "stereo_2x_shape_block_333", 2,
      { "-p", "mode:1", "-p", "oversampling:0", "-p", "treble:7.5", "-p", "shape:1", "-b", "333" },
      { "--set", "Mode=Stereo", "--set", "Oversampling=2x", "--set", "Treble=7.5", "--set", "Shape=On" } },
    // The bundle's presets are the factory bank's programs; a port set after
    // one is applied on top of it.
    { "factory_preset", 2, { "-P", "Singing Lead" },
      { "--bank", TARVEX_SOURCE_DIR "/presets/banks/Factory.json", "--program", "12" } },
    { "factory_preset_and_port", 2, { "-P", "Singing Lead", "-p", "volume:2.5" },
      { "--bank", TARVEX_SOURCE_DIR "/presets/banks/Factory.json", "--program", "12", "--set", "Volume=2.5" } },
};

// lv2file writes the input's format with one channel per output port and
// compensates the reported latency, as tarvex-render does: with float files
// the two agree sample for sample.
TEST_P(LV2File, RendersExactlyWhatTarvexRenderRendersThroughTheVST)
{
    const std::string lv2file = findProgram("lv2file");
    if (lv2file.empty())
        GTEST_SKIP() << "lv2file is not installed (scripts/install-deps.sh installs it)";
    const FileCase& c = GetParam();
    HostFolder folder;
    ASSERT_TRUE(folder.ready());
    const std::string in = folder / "in.wav", viaLv2 = folder / "lv2.wav", viaVst = folder / "vst.wav";
    ASSERT_TRUE(writeInput(in, c.channels));

    std::vector<std::string> arguments = { lv2file, "-i", in, "-o", viaLv2 };
    arguments.insert(arguments.end(), c.lv2file.begin(), c.lv2file.end());
    arguments.push_back(pluginURI);
    Environment environment = { { "LV2_PATH", folder.lv2Path() } };
    const std::string runtime = sanitizerRuntime();
    if (!runtime.empty())
    {
        // lv2file's own allocations are not freed at exit; our instance's
        // leaks are the lilv host tests' business.
        environment.push_back({ "LD_PRELOAD", runtime });
        environment.push_back({ "ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1" });
    }
    ASSERT_EQ(folder.run("lv2file", arguments, environment), 0) << folder.errors("lv2file");

    std::vector<std::string> render = { TARVEX_RENDER, in, viaVst, "--plugin", TARVEX_PLUGIN };
    render.insert(render.end(), c.render.begin(), c.render.end());
    ASSERT_EQ(folder.run("render", render), 0) << folder.errors("render");

    const Audio lv2 = readSound(viaLv2), vst = readSound(viaVst);
    ASSERT_EQ(lv2.info.channels, 2);
    ASSERT_EQ(vst.info.channels, 2);
    EXPECT_EQ(lv2.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(lv2.info.samplerate, rate);
    ASSERT_EQ(lv2.info.frames, rate / 2);
    ASSERT_EQ(vst.info.frames, rate / 2);
    float peak = 0.0f;
    for (float s : vst.samples)
        peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.01f);
    EXPECT_LT(peak, 1.0f);
    size_t differing = 0;
    for (size_t i = 0; i < lv2.samples.size(); ++i)
        differing += lv2.samples[i] != vst.samples[i];
    EXPECT_EQ(differing, 0u) << "of " << lv2.samples.size() << " samples";
}

INSTANTIATE_TEST_SUITE_P(Cases, LV2File, ::testing::ValuesIn(fileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.label; });

// ---- jalv ----

// The top-level windows and their descendants, from the host's X server.
class XWindows
{
public:
    XWindows() : display(XOpenDisplay(nullptr)) {}
    ~XWindows()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;

    bool connected() const { return display != nullptr; }

    // A top-level window titled `title`, or 0.
    Window topLevel(const std::string& title)
    {
        for (Window w : children(DefaultRootWindow(display)))
            if (name(w) == title)
                return w;
        return 0;
    }

    // A viewable descendant of `ancestor` of that size that is no toolkit
    // window (GTK names and classes every window of its own) and belongs to
    // another X client than `ancestor`, or 0.
    Window foreignDescendant(Window ancestor, int width, int height)
    {
        for (Window w : children(ancestor))
        {
            XWindowAttributes a{};
            XClassHint hint{};
            const bool classed = XGetClassHint(display, w, &hint) != 0;
            if (classed)
            {
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            if (XGetWindowAttributes(display, w, &a) && a.width == width && a.height == height
                && a.map_state == IsViewable && !classed && clientOf(w) != clientOf(ancestor))
                return w;
            if (Window found = foreignDescendant(w, width, height))
                return found;
        }
        return 0;
    }

    // What a window manager sends when the user closes the window.
    void close(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }

private:
    std::vector<Window> children(Window parent)
    {
        Window root = 0, up = 0;
        Window* list = nullptr;
        unsigned count = 0;
        std::vector<Window> out;
        if (XQueryTree(display, parent, &root, &up, &list, &count))
            out.assign(list, list + count);
        if (list != nullptr)
            XFree(list);
        return out;
    }

    std::string name(Window w)
    {
        char* text = nullptr;
        std::string out;
        if (XFetchName(display, w, &text) && text != nullptr)
            out = text;
        if (text != nullptr)
            XFree(text);
        return out;
    }

    // X servers hand each client the ids under one base: the bits above the
    // resource mask (Xvfb's default mask is 0x1fffff).
    static unsigned long clientOf(Window w) { return w & ~0x1fffffUL; }

    Display* display;
};

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The editor's window: the wrapper bar and the panel.
constexpr int editorWidth = 636;
constexpr int editorHeight = 488;

TEST(Jalv, ShowsTheEditorInItsWindowAndQuitsCleanly)
{
    if (findProgram("jalv.gtk3").empty() || findProgram("jackd").empty() || findProgram("Xvfb").empty())
        GTEST_SKIP() << "jalv.gtk3, jackd and Xvfb are needed (scripts/install-deps.sh installs them)";
    HostFolder folder;
    ASSERT_TRUE(folder.ready());
    XServer x(1280, 800);
    ASSERT_TRUE(x.running());
    testing::JackServer jack(folder / "jackd.log", rate, 256);
    ASSERT_TRUE(jack.waitUntilReady(std::chrono::seconds(10))) << readBytes(folder / "jackd.log.err");

    Environment environment = { { "LV2_PATH", folder.lv2Path() },
                                { "JACK_DEFAULT_SERVER", jack.getName() },
                                { "HOME", folder.getPath() },
                                { "NO_AT_BRIDGE", "1" } };
    if (!sanitizerRuntime().empty())
    {
        // jalv.gtk3 hangs in gtk_init when the runtime is preloaded (before
        // any plug-in is loaded), so the runtime comes with the bundle's
        // binaries instead, and checks what was allocated after it.
        environment.push_back({ "ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0:abort_on_error=1" });
    }
    ChildProcess jalv({ "jalv.gtk3", pluginURI }, environment, folder / "jalv.out", folder / "jalv.err");

    XWindows windows;
    ASSERT_TRUE(windows.connected());
    Window host = 0, editor = 0;
    const bool shown = waitFor(
        [&] {
            if (jalv.waitForExit(std::chrono::milliseconds(0)))
                return true;
            host = windows.topLevel("Tarvex");
            editor = host != 0 ? windows.foreignDescendant(host, editorWidth, editorHeight) : 0;
            return editor != 0;
        },
        std::chrono::seconds(20));
    ASSERT_FALSE(jalv.hasExited()) << jalv.exitCode() << "\n" << readBytes(folder / "jalv.err");
    ASSERT_TRUE(shown) << "no window \"Tarvex\" holding a " << editorWidth << "x" << editorHeight
                       << " window of another client\n"
                       << readBytes(folder / "jalv.err");

    windows.close(host);
    ASSERT_TRUE(jalv.waitForExit(std::chrono::seconds(10))) << readBytes(folder / "jalv.err");
    EXPECT_EQ(jalv.exitCode(), 0) << readBytes(folder / "jalv.err");
}

} // namespace
} // namespace tarvex::test
