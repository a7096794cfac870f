// The LV2 UI binary starts its window's first-time work (fonts, pictures for
// a 200 % screen, the back buffer's memory) on threads of its own as its
// first instantiate begins, and the window takes each part as it needs it
// while the rest still runs. The first picture must be the one drawn without
// any of that; a host that unloads the module right after a failed
// instantiate, the work still running, must find nothing left behind.
// Each "first" needs the UI binary not yet loaded in the process: the suite
// runs in a process of its own.

#include "Layout.h"
#include "X11Host.h"
#include "tests/support/FindProgram.h"
#include "tests/support/LV2State.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SharedSegments.h"
#include "tests/support/XServer.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tarvex::e2e {
namespace {

constexpr const char* pluginURI = "urn:corvanerudu:tarvex";
const std::string uiBinary = std::string(TARVEX_LV2_BUNDLE) + "/Tarvex_ui.so";
const std::string dspBinary = std::string(TARVEX_LV2_BUNDLE) + "/Tarvex_dsp.so";

bool loaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

int threadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
    return count;
}

// A host's view of the UI binary: loaded, asked for its descriptor, unloaded.
struct UIModule
{
    UIModule()
    {
        handle = dlopen(uiBinary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle != nullptr)
            if (auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(handle, "lv2ui_descriptor")))
                descriptor = entry(0);
    }
    ~UIModule()
    {
        if (handle != nullptr)
            dlclose(handle);
    }
    UIModule(const UIModule&) = delete;
    UIModule& operator=(const UIModule&) = delete;

    void* handle = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
};

class LV2UIPreload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (test::findProgram("Xvfb").empty())
            GTEST_SKIP() << "Xvfb is needed (scripts/install-deps.sh installs it)";
        if (loaded(uiBinary))
            GTEST_SKIP() << "the UI binary is loaded in this process already: run the suite alone";
        // The scale comes from the host here, not from this machine's
        // desktop or a choice of its user.
        environment.set("XDG_CONFIG_HOME", scratch.getPath());
        environment.unset("GDK_SCALE");
        environment.unset("QT_SCALE_FACTOR");
        // The pointer starts at the screen's centre, outside the window.
        server = std::make_unique<test::XServer>(3000, 1200);
        ASSERT_TRUE(server->running());
        x = std::make_unique<X11Host>();
        ASSERT_TRUE(x->isConnected());
        parent = x->createWindow(0, 0, 1400, 1200);
        options[0] = {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_UI__scaleFactor), sizeof(float),
                      urids.map(LV2_ATOM__Float), &scaleFactor};
        options[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    }

    void TearDown() override
    {
        if (dsp != nullptr)
        {
            plugin->deactivate(dsp);
            plugin->cleanup(dsp);
        }
        if (dspModule != nullptr)
            dlclose(dspModule);
        x.reset();
        server.reset();
        environment.restore();
    }

    // The processing binary instantiated, for the UI's instance access.
    void instantiatePlugin()
    {
        dspModule = dlopen(dspBinary.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(dspModule, nullptr) << dlerror();
        auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(dspModule, "lv2_descriptor"));
        ASSERT_NE(entry, nullptr);
        plugin = entry(0);
        const LV2_Feature* features[] = {&mapFeature, nullptr};
        dsp = plugin->instantiate(plugin, 48000.0, TARVEX_LV2_BUNDLE, features);
        ASSERT_NE(dsp, nullptr);
        test::startAsHost(plugin, dsp, audio, ports);
    }

    LV2UI_Handle instantiateUI(const UIModule& module, uintptr_t parentWindow)
    {
        parentFeature = {LV2_UI__parent, reinterpret_cast<void*>(parentWindow)};
        instanceFeature = {LV2_INSTANCE_ACCESS_URI, dsp};
        optionsFeature = {LV2_OPTIONS__options, options};
        std::vector<const LV2_Feature*> features = {&mapFeature, &parentFeature, &optionsFeature};
        if (dsp != nullptr)
            features.push_back(&instanceFeature);
        features.push_back(nullptr);
        LV2UI_Widget widget = nullptr;
        return module.descriptor->instantiate(module.descriptor, pluginURI, TARVEX_LV2_BUNDLE, nullptr, this,
                                              &widget, features.data());
    }

    std::string bankChunk() const
    {
        return test::savedBank(static_cast<const LV2_State_Interface*>(plugin->extension_data(LV2_STATE__interface)),
                               dsp);
    }

    test::ScratchFolder scratch;
    test::ScopedEnvironment environment;
    std::unique_ptr<test::XServer> server;
    std::unique_ptr<X11Host> x;
    uintptr_t parent = 0;
    test::UridTable urids;
    LV2_Feature mapFeature {LV2_URID__map, &urids.mapFeature};
    LV2_Feature parentFeature {}, instanceFeature {}, optionsFeature {};
    float scaleFactor = 2.0f;
    LV2_Options_Option options[2] {};
    void* dspModule = nullptr;
    const LV2_Descriptor* plugin = nullptr;
    LV2_Handle dsp = nullptr;
    std::vector<float> ports = std::vector<float>(17, 0.0f);
    std::vector<std::vector<float>> audio = std::vector<std::vector<float>>(4, std::vector<float>(256, 0.0f));
};

// What the screen shows the moment instantiate returns is the whole picture
// at 200 %, pixel for pixel the one an editor of the test's own draws
// without a preload (rendered only afterwards, so that the UI binary meets
// fontconfig and the pictures untouched).
TEST_F(LV2UIPreload, TheFirstOpenAt200PercentShowsTheWholePictureAtOnce)
{
    instantiatePlugin();
    UIModule module;
    ASSERT_NE(module.descriptor, nullptr) << dlerror();
    LV2UI_Handle ui = instantiateUI(module, parent);
    ASSERT_NE(ui, nullptr);
    x->sync();
    const Image first = x->capture(x->firstChild(parent));
    module.descriptor->cleanup(ui);

    const Image expected = Layout::render(bankChunk(), false, false, 2.0);
    ASSERT_EQ(first.width, expected.width);
    ASSERT_EQ(first.height, expected.height);
    EXPECT_EQ(first.countDifferences(expected), 0);
    if (first.countDifferences(expected) != 0)
    {
        first.writePNG("actual-lv2-first-open@2x.png");
        expected.writePNG("expected-lv2-first-open@2x.png");
    }
}

// The window cannot be made (no such parent) after the preload has started:
// instantiate fails and the host unloads the module at once, the preload
// still at work. Its threads must be stopped and gone before the code is,
// and the memory it made for a back buffer with them.
TEST_F(LV2UIPreload, UnloadingTheModuleRightAfterAFailedInstantiateLeavesNothingRunning)
{
    const int threadsBefore = threadCount();
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        {
            UIModule module;
            ASSERT_NE(module.descriptor, nullptr) << dlerror();
            EXPECT_EQ(instantiateUI(module, 0x3fffffe), nullptr);
        }
        EXPECT_FALSE(loaded(uiBinary)) << "the module stayed loaded";
        EXPECT_EQ(threadCount(), threadsBefore);
        EXPECT_TRUE(test::sharedSegmentIds().empty());
    }
}

} // namespace
} // namespace tarvex::e2e
