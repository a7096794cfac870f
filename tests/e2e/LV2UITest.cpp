// The LV2 UI binary loaded as an LV2 host loads it: the processing binary
// instantiated from the bundle, the UI embedded in a host window of an X
// server of the test's own, with and without instance access, and driven
// with xdotool as a user would.

#include "Layout.h"
#include "Processes.h"
#include "X11Host.h"
#include "tests/support/FindProgram.h"
#include "tests/support/LV2State.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/XServer.h"

#include "gui/DefaultGUIWrapper.h"
#include "gui/OptionMenu.h"
#include "gui/TextButton.h"
#include "gui/kit/CFrame.h"
#include "gui/kit/CTextEdit.h"
#include "product/TarvexApplication.h"
#include "framework/AudioApplicationCore.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarvex::e2e {
namespace {

// Handed to the UI descriptor's instantiate as the URI of the plug-in the UI belongs to.
constexpr const char* pluginURI = "urn:corvanerudu:tarvex";
// The host window's origin on the test's screen; sx and sy add it to the window coordinates that
// Layout reports, so a point at window x 50 becomes screen x 1150 for xdotool.
constexpr int hostLeft = 1100;
constexpr int hostTop = 40;
// Ports: 2 audio in, 2 audio out, the twelve controls in core order, latency.
constexpr uint32_t firstControl = 4;
// With 4 audio ports and one latency port, the ports vector has 4 + 12 + 1 = 17 entries, and the
// latency port is at index 16.
constexpr uint32_t numControls = 12;
// Gain is the second control, at port 5; Treble, below it, is at port 9.
constexpr uint32_t gainPort = firstControl + 1;
constexpr uint32_t treblePort = firstControl + 5;
constexpr int gainTag = 1; // the panel's tag of the Gain knob

// The bundle's two binaries, loaded once for the whole test program, as a
// host keeps them.
struct Bundle
{
    // RTLD_NOW makes an unresolved symbol fail at dlopen rather than at a later call. Only
    // descriptor index 0 is taken from each binary. A failed open or a missing entry point leaves
    // its descriptor null, which SetUp turns into a failed assertion that prints dlerror.
    Bundle()
    {
        const std::string dir = TARVEX_LV2_BUNDLE;
        dsp = dlopen((dir + "/Tarvex_dsp.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ui = dlopen((dir + "/Tarvex_ui.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (dsp != nullptr)
            if (auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(dsp, "lv2_descriptor")))
                plugin = entry(0);
        if (ui != nullptr)
            if (auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(ui, "lv2ui_descriptor")))
                editor = entry(0);
    }
    // Bundle has no destructor, so both handles stay open until the process exits.
    void* dsp = nullptr;
    void* ui = nullptr;
    const LV2_Descriptor* plugin = nullptr;
    const LV2UI_Descriptor* editor = nullptr;
};

// A function-local static: built on the first call, then shared by every test in the program.
Bundle& bundle()
{
    static Bundle b;
    return b;
}

// One entry per callback the UI makes into the host; touch entries carry the value 0.
struct HostEvent
{
    enum Kind
    {
        touchOn,
        write,
        touchOff
    } kind;
    uint32_t port;
    float value;
};

// Each test gets its own X server, its own plug-in instance and its own host window; the UI is
// opened and closed inside the test.
class LV2UIHost : public ::testing::Test
{
protected:
    // The order matters: the environment is set before the server starts, the server runs before
    // X11Host connects, and the plug-in instance exists before a UI can be given instance access
    // to it.
    void SetUp() override
    {
        xdotoolPath = test::findProgram("xdotool");
        if (test::findProgram("Xvfb").empty() || xdotoolPath.empty())
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh installs them)";
        ASSERT_NE(bundle().plugin, nullptr) << dlerror();
        ASSERT_NE(bundle().editor, nullptr) << dlerror();
        // The editor's size comes from the host here, not from this machine's
        // desktop or a choice of its user.
        scratch = std::make_unique<test::ScratchFolder>();
        environment.set("XDG_CONFIG_HOME", scratch->getPath());
        environment.unset("GDK_SCALE");
        environment.unset("QT_SCALE_FACTOR");
        server = std::make_unique<test::XServer>(1920, 1000);
        ASSERT_TRUE(server->running());
        x = std::make_unique<X11Host>();
        ASSERT_TRUE(x->isConnected());

        // The plug-in gets only urid:map; the UI's further features are added in openUI.
        mapFeature = { LV2_URID__map, &urids.mapFeature };
        const LV2_Feature* features[] = { &mapFeature, nullptr };
        dsp = bundle().plugin->instantiate(bundle().plugin, 48000.0, TARVEX_LV2_BUNDLE, features);
        ASSERT_NE(dsp, nullptr);
        // All 17 ports start at 0 until startAsHost runs.
        ports.assign(firstControl + numControls + 1, 0.0f);
        // Two inputs and two outputs of 256 samples, matching the block size runDsp passes.
        audio.assign(4, std::vector<float>(256, 0.0f));
        test::startAsHost(bundle().plugin, dsp, audio, ports);
        parent = x->createWindow(hostLeft, hostTop, 700, 520);
    }

    // TearDown also runs after a skip or a failed assertion in SetUp, so each step checks for what
    // was never made. The UI goes first because it may hold dsp through instance access; the X
    // connection is closed before its server.
    void TearDown() override
    {
        closeUI();
        if (dsp != nullptr)
        {
            bundle().plugin->deactivate(dsp);
            bundle().plugin->cleanup(dsp);
        }
        x.reset();
        server.reset();
        environment.restore();
    }

    // The host's side of a UI: parent, resize, touch, map, and instance
    // access when asked.
    bool openUI(bool instanceAccess, float hostScale = 0.0f)
    {
        // The option points at this member, and every feature struct is a member too, so the
        // pointers handed to instantiate stay valid after openUI returns; only the array of
        // pointers is local.
        scaleFactor = hostScale;
        options[0] = { LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_UI__scaleFactor), sizeof(float),
                       urids.map(LV2_ATOM__Float), &scaleFactor };
        // An all-zero option ends the options list.
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        optionsFeature = { LV2_OPTIONS__options, options };
        resizeData = { this, &LV2UIHost::resizeUI };
        touchData = { this, &LV2UIHost::touch };
        // ui:parent carries the X window id, cast to a pointer.
        parentFeature = { LV2_UI__parent, reinterpret_cast<void*>(parent) };
        resizeFeature = { LV2_UI__resize, &resizeData };
        touchFeature = { LV2_UI__touch, &touchData };
        instanceFeature = { LV2_INSTANCE_ACCESS_URI, dsp };
        std::vector<const LV2_Feature*> features = { &mapFeature, &parentFeature, &resizeFeature, &touchFeature };
        if (instanceAccess)
            features.push_back(&instanceFeature);
        // A scale of 0 adds no options feature at all, so the UI gets no scale factor from the
        // host.
        if (hostScale != 0.0f)
            features.push_back(&optionsFeature);
        // The feature list ends with a null pointer.
        features.push_back(nullptr);
        // Cleared so the test sees only what this instantiate writes into it.
        widget = nullptr;
        ui = bundle().editor->instantiate(bundle().editor, pluginURI, TARVEX_LV2_BUNDLE, &LV2UIHost::write, this,
                                          &widget, features.data());
        if (ui == nullptr)
            return false;
        // extension_data is asked of the descriptor, not of the instance.
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(bundle().editor->extension_data(LV2_UI__idleInterface));
        // A host sends every control's value once the UI is up.
        for (uint32_t c = 0; c < numControls; ++c)
            portEvent(firstControl + c, ports[firstControl + c]);
        // False also when there is no idle interface, even though ui is then open; closeUI in
        // TearDown cleans it up.
        return idleInterface != nullptr;
    }

    void closeUI()
    {
        // Calling closeUI twice does nothing more, because ui is nulled.
        if (ui != nullptr)
            bundle().editor->cleanup(ui);
        ui = nullptr;
    }

    void portEvent(uint32_t port, float value)
    {
        // Protocol 0 is a plain float control value; the buffer points at the local copy.
        bundle().editor->port_event(ui, port, sizeof(float), 0, &value);
    }

    // The host's audio thread, one block, taking the ports as they are.
    void runDsp() { bundle().plugin->run(dsp, 256); }

    // What a host does with a UI's writes: the port takes the value, and
    // the plug-in sees it at its next block.
    void applyWrites()
    {
        // Writes are applied in the order they arrived, so the last write to a port wins; touches
        // are ignored and the event list is left as it was.
        for (const HostEvent& e : events)
            if (e.kind == HostEvent::write)
                ports[e.port] = e.value;
        runDsp();
    }

    int idle()
    {
        // Passes on the UI's idle result; with no UI it returns 1, the LV2 value for a closed UI.
        return idleInterface != nullptr && ui != nullptr ? idleInterface->idle(ui) : 1;
    }

    void idleFor(int ms)
    {
        // Calls idle about every 5 ms until the deadline, so idleFor(100) gives roughly 20 ticks.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until)
        {
            idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    bool xdotool(const std::vector<std::string>& args)
    {
        // The callback keeps idling the UI while xdotool runs; the result is true only when
        // runProgram returns 0.
        return runProgram(xdotoolPath, args, [this] { idle(); }, 20000) == 0;
    }

    // The cast truncates toward zero, so sx(50.7) gives "1150".
    static std::string sx(double v) { return std::to_string(static_cast<int>(hostLeft + v)); }
    static std::string sy(double v) { return std::to_string(static_cast<int>(hostTop + v)); }

    // dy is in window pixels, negative for upward. The pointer moves halfway before the end point,
    // so the UI sees a position between press and release; only the first move waits with --sync.
    bool drag(const CPoint& from, double dy)
    {
        return xdotool({ "mousemove", "--sync", sx(from.x), sy(from.y), "mousedown", "1", "mousemove", sx(from.x),
                         sy(from.y + dy / 2), "mousemove", sx(from.x), sy(from.y + dy), "mouseup", "1" });
    }

    Image screen()
    {
        // Pending X requests are flushed first; the capture is of the parent's first child, the
        // window the UI embedded.
        x->sync();
        return x->capture(x->firstChild(parent));
    }

    // The plug-in's bank, as its state holds it.
    std::string bankChunk() { return test::savedBank(stateInterface(), dsp); }

    LV2_State_Status restoreBank(const std::string& text)
    {
        // The bank text is restored through the plug-in's own state interface, mapping URIs with
        // the shared table.
        return test::restoreBank(stateInterface(), dsp, urids, text);
    }

    static const LV2_State_Interface* stateInterface()
    {
        // Null when the plug-in offers no state interface.
        return static_cast<const LV2_State_Interface*>(bundle().plugin->extension_data(LV2_STATE__interface));
    }

    std::vector<HostEvent> takeEvents()
    {
        // Swapping hands over every event in arrival order and leaves events empty.
        std::vector<HostEvent> out;
        out.swap(events);
        return out;
    }

    std::unique_ptr<test::XServer> server;
    std::unique_ptr<X11Host> x;
    std::string xdotoolPath;
    LV2_Handle dsp = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    // The host window's X id; openUI passes it as ui:parent.
    uintptr_t parent = 0;
    std::vector<float> ports;
    std::vector<std::vector<float>> audio;
    std::vector<HostEvent> events;
    // The last size the UI asked for through ui:resize; 0 until it asks.
    int resizedWidth = 0, resizedHeight = 0;
    test::UridTable urids;
    std::unique_ptr<test::ScratchFolder> scratch;
    test::ScopedEnvironment environment;
    float scaleFactor = 0.0f;
    LV2_Options_Option options[2]{};
    LV2_Feature optionsFeature{};

private:
    // c is the LV2UIHost passed to instantiate as controller. Only float writes of protocol 0 are
    // recorded; any other protocol or size is dropped.
    static void write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        if (protocol == 0 && size == sizeof(float))
            static_cast<LV2UIHost*>(c)->events.push_back(
                { HostEvent::write, port, *static_cast<const float*>(buffer) });
    }
    // grabbed true records touchOn and false records touchOff, so a drag reads as touchOn, writes,
    // touchOff.
    static void touch(LV2UI_Feature_Handle h, uint32_t port, bool grabbed)
    {
        static_cast<LV2UIHost*>(h)->events.push_back(
            { grabbed ? HostEvent::touchOn : HostEvent::touchOff, port, 0.0f });
    }
    static int resizeUI(LV2UI_Feature_Handle h, int width, int height)
    {
        static_cast<LV2UIHost*>(h)->resizedWidth = width;
        static_cast<LV2UIHost*>(h)->resizedHeight = height;
        // 0 reports success back to the UI.
        return 0;
    }

    // Members, for the same reason as the feature structs: the UI keeps pointers to them.
    LV2UI_Resize resizeData{};
    LV2UI_Touch touchData{};
    LV2_Feature mapFeature{}, parentFeature{}, resizeFeature{}, touchFeature{}, instanceFeature{};
};

// The area of the window the panel fills, below the top bar.
Image panelPart(const Image& whole)
{
    // Pixels are row-major, so skipping 30 rows skips 30 × width pixels, 21000 for a width of 700.
    // The image must be at least 30 rows high.
    Image part;
    part.width = whole.width;
    part.height = whole.height - 30;
    part.pixels.assign(whole.pixels.begin() + static_cast<long>(30 * whole.width), whole.pixels.end());
    return part;
}

TEST_F(LV2UIHost, EmbedsTheWholeEditorInTheHostsParentWithAndWithoutInstanceAccess)
{
    Layout layout;
    // The reference image is drawn by Layout's own editor from the bank the plug-in now holds.
    const Image expected = Layout::render(bankChunk(), false);
    Image withAccess;
    // true comes first, so withAccess is filled before the ports-only pass compares against it.
    for (bool access : { true, false })
    {
        SCOPED_TRACE(access ? "instance access" : "ports only");
        ASSERT_TRUE(openUI(access));
        // The widget handed back must be the window the UI put directly into the parent.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(widget), x->firstChild(parent));
        EXPECT_EQ(resizedWidth, static_cast<int>(layout.width()));
        EXPECT_EQ(resizedHeight, static_cast<int>(layout.height()));
        // Moves the pointer to the far corner of the 1920 × 1000 screen, outside the host window,
        // so no hover state changes the picture.
        xdotool({ "mousemove", "--sync", "1910", "990" });
        idleFor(100);
        const Image shown = screen();
        if (access)
        {
            EXPECT_EQ(shown.countDifferences(expected), 0);
            withAccess = shown;
        }
        else
        {
            // The bank and preset sections are dimmed; the panel is the same.
            EXPECT_GT(shown.countDifferences(withAccess), 0);
            EXPECT_EQ(panelPart(shown).countDifferences(panelPart(withAccess)), 0);
        }
        // Receiving the initial port values must not make the UI write any port.
        EXPECT_TRUE(takeEvents().empty()) << "opening wrote to the host";
        closeUI();
    }
}

TEST_F(LV2UIHost, TheHostsScaleFactorSizesTheWindowAndAbsurdOnesAreIgnored)
{
    Layout layout;
    const struct
    {
        float hostScale;
        double expected;
    } cases[] = { { 2.0f, 2.0 }, { 1.5f, 1.5 }, { 0.0f, 1.0 }, { -3.0f, 1.0 }, { 1000.0f, 1.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hostScale);
        ASSERT_TRUE(openUI(true, c.hostScale));
        // lround rounds halves away from zero, so a scale of 1.5 on an odd size lands on the next
        // whole pixel up.
        const int width = static_cast<int>(std::lround(layout.width() * c.expected));
        const int height = static_cast<int>(std::lround(layout.height() * c.expected));
        EXPECT_EQ(resizedWidth, width);
        EXPECT_EQ(resizedHeight, height);
        int shownWidth = 0, shownHeight = 0;
        // The size X reports for the embedded window must match the size requested through
        // ui:resize.
        ASSERT_TRUE(x->windowSize(x->firstChild(parent), shownWidth, shownHeight));
        EXPECT_EQ(shownWidth, width);
        EXPECT_EQ(shownHeight, height);
        closeUI();
    }
}

TEST_F(LV2UIHost, AKnobDragIsATouchedRunOfWritesToItsPortOnly)
{
    Layout layout;
    for (bool access : { true, false })
    {
        SCOPED_TRACE(access ? "instance access" : "ports only");
        ASSERT_TRUE(openUI(access));
        idleFor(50);
        takeEvents();
        // Upward with instance access and downward without, so each pass moves the knob from its
        // starting value.
        ASSERT_TRUE(drag(layout.panelMouseArea(gainTag).getCenter(), access ? -60.0 : 60.0));
        idleFor(100);
        const std::vector<HostEvent> seen = takeEvents();
        // At least three events: touchOn, one or more writes, touchOff.
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen.front().kind, HostEvent::touchOn);
        EXPECT_EQ(seen.back().kind, HostEvent::touchOff);
        // Starts at the port's value, so at least one write must change it for the later check to
        // pass.
        float last = ports[gainPort];
        for (size_t i = 1; i + 1 < seen.size(); ++i)
        {
            EXPECT_EQ(seen[i].kind, HostEvent::write) << i;
            EXPECT_EQ(seen[i].port, gainPort);
            last = seen[i].value;
        }
        for (const HostEvent& e : seen)
            EXPECT_EQ(e.port, gainPort);
        EXPECT_NE(last, ports[gainPort]);
        EXPECT_GE(last, 0.0f);
        EXPECT_LE(last, 10.0f);
        // The host takes the values; nothing is written back afterwards.
        events = seen;
        applyWrites();
        takeEvents();
        if (!access)
            portEvent(gainPort, last);
        idleFor(100);
        EXPECT_TRUE(takeEvents().empty());
        closeUI();
    }
}

TEST_F(LV2UIHost, AValueTheHostPutsOnAPortMovesTheKnobWithinOneIdleTick)
{
    // The picture of Gain 9 on the panel, drawn by an editor of the test's own.
    ports[gainPort] = 9.0f;
    // The plug-in takes Gain 9 at this block, so the bank that is drawn holds it; the port then
    // goes back to 5.
    runDsp();
    const Image expected = panelPart(Layout::render(bankChunk(), false));
    ports[gainPort] = 5.0f;
    runDsp();
    for (bool access : { true, false })
    {
        SCOPED_TRACE(access ? "instance access" : "ports only");
        ASSERT_TRUE(openUI(access));
        xdotool({ "mousemove", "--sync", "1910", "990" });
        idleFor(50);
        // Before the port event the panel must still differ from the Gain 9 picture.
        EXPECT_GT(panelPart(screen()).countDifferences(expected), 0);
        ports[gainPort] = 9.0f;
        runDsp();
        portEvent(gainPort, 9.0f);
        // One idle tick has to be enough for the knob to be redrawn.
        idle();
        EXPECT_EQ(panelPart(screen()).countDifferences(expected), 0);
        EXPECT_TRUE(takeEvents().empty()) << "the host's own value went back to it";
        closeUI();
        // Back to 5 so the next pass starts from the same state.
        ports[gainPort] = 5.0f;
        runDsp();
    }
}

TEST_F(LV2UIHost, AProgramLoadedInsideThePlugInReachesTheHostsPorts)
{
    // A bank whose program has Gain 2 and Treble 9, from the plug-in itself.
    ports[gainPort] = 2.0f;
    ports[treblePort] = 9.0f;
    runDsp();
    const std::string bank = bankChunk();
    // After the bank is captured the ports go back to 5, so restoring it changes both values
    // inside the plug-in.
    ports[gainPort] = 5.0f;
    ports[treblePort] = 5.0f;
    runDsp();

    ASSERT_TRUE(openUI(true));
    idleFor(50);
    takeEvents();
    ASSERT_EQ(restoreBank(bank), LV2_STATE_SUCCESS);
    // One block after the restore, then one idle tick, in which the UI has to report the new
    // values to the host.
    runDsp();
    idle();
    std::map<uint32_t, float> written;
    int touches = 0;
    for (const HostEvent& e : takeEvents())
    {
        if (e.kind == HostEvent::write)
            written[e.port] = e.value;
        else
            ++touches;
    }
    EXPECT_EQ(written.size(), 2u);
    EXPECT_FLOAT_EQ(written[gainPort], 2.0f);
    EXPECT_FLOAT_EQ(written[treblePort], 9.0f);
    // Four non-write events, one touch on and one off for each of the two written ports.
    EXPECT_EQ(touches, 4);
    // Until the host has taken them nothing is written twice, and after it
    // nothing at all; the plug-in keeps the loaded program.
    idleFor(50);
    EXPECT_TRUE(takeEvents().empty());
    // The host takes the values by putting them on the ports; from then on there must be no
    // events, and the bank must be unchanged.
    ports[gainPort] = 2.0f;
    ports[treblePort] = 9.0f;
    runDsp();
    idleFor(50);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(bankChunk(), bank);
}

TEST_F(LV2UIHost, OpenAndCloseThirtyTimesLeavesNothingBehind)
{
    // One open and close before counting, so whatever the first opening keeps for the process is
    // in the baseline.
    ASSERT_TRUE(openUI(true));
    closeUI();
    const int descriptors = openDescriptors();
    for (int i = 0; i < 30; ++i)
    {
        // Alternates instance access, and between opening and closing idles 0 to 3 times (i % 4).
        ASSERT_TRUE(openUI(i % 2 == 0)) << i;
        for (int tick = 0; tick < i % 4; ++tick)
            idle();
        closeUI();
    }
    EXPECT_EQ(openDescriptors(), descriptors);
    // Every UI window must be gone from the parent.
    EXPECT_EQ(x->firstChild(parent), 0u);
    EXPECT_TRUE(takeEvents().empty());
}

TEST(LV2UIPortsOnly, BankAndPresetControlsAreDimmedUnderACoverThatSaysWhy)
{
    // No host here: the product's editor is built directly and put into the ports-only state.
    std::unique_ptr<AudioApplicationCore> core(createApplicationCore());
    std::unique_ptr<DefaultGUIWrapper> editor(createApplicationEditor(core.get()));
    const String reason("Needs the plug-in itself.");
    editor->setProgramFeaturesUnavailable(reason);
    ASSERT_TRUE(editor->openOffscreen());
    editor->idle();
    EXPECT_FALSE(editor->areProgramFeaturesAvailable());
    EXPECT_FALSE(editor->getBankNameField()->getMouseEnabled());
    EXPECT_FALSE(editor->getPresetMenu()->getMouseEnabled());
    for (int32_t tag : { DefaultGUIWrapper::loadTag, DefaultGUIWrapper::saveTag, DefaultGUIWrapper::addTag,
                         DefaultGUIWrapper::removeTag, DefaultGUIWrapper::revertTag, DefaultGUIWrapper::storeTag })
    {
        EXPECT_FALSE(editor->getCommandButton(tag)->getMouseEnabled()) << tag;
        // getViewAt with deep true finds the topmost view at the button's centre, so the view that
        // is hit must be the one carrying the reason, covering the button.
        const CRect r = editor->getCommandButton(tag)->localToFrame(editor->getCommandButton(tag)->getViewSize());
        View* hit = editor->getFrame()->getViewAt(r.getCenter(), true);
        ASSERT_NE(hit, nullptr) << tag;
        EXPECT_EQ(hit->getTooltipText(), reason.toRawUTF8()) << tag;
    }
    // The settings clipboard works on the port values, so it stays.
    EXPECT_TRUE(editor->getCommandButton(DefaultGUIWrapper::copyTag)->getMouseEnabled());
    // Closed explicitly before the editor and core are destroyed.
    editor->close();
}

} // namespace
} // namespace tarvex::e2e
