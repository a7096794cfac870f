// Tarvex.so starts its editor's first-time work (fonts, pictures for a 200 %
// screen, the memory of its back buffer) on threads of its own as an
// instance is made. A host may close the
// instance and unload the module at once, before that work is done and before
// any editor opened: the thread must be stopped and gone before the code is.
// This file also runs in the ThreadSanitizer build.

#include "tests/support/EditorScaleChoice.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SharedSegments.h"
#include "tests/support/VstPlugin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace tarvex;
using namespace tarvex::test;

namespace {

// The user's choice of 200 % and a display named (never connected to): the
// preload then unpacks every picture the window shows whole.
class PluginPreload : public ::testing::Test {
protected:
    PluginPreload()
    {
        environment.set("XDG_CONFIG_HOME", config.getPath());
        writeEditorScaleChoice(config.getPath(), "200");
        environment.set("DISPLAY", ":99");
    }

    ScratchFolder config;
    ScopedEnvironment environment;
};

// The instance goes first, then the module, each time while the preload is
// still at work (the pictures take it tens of milliseconds).
TEST_F(PluginPreload, ClosingTheInstanceAndUnloadingTheModuleRightAfterMakingItIsSafe)
{
    for (int round = 0; round < 4; ++round) {
        {
            PluginModule module;
            ASSERT_TRUE(module.isLoaded()) << module.getError();
            PluginInstance instance(module.getEntry());
            ASSERT_NE(instance.effect, nullptr);
        }
        // Really unloaded, so that a thread left running would run unmapped code.
        void* still = dlopen(TARVEX_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr) << "round " << round;
        if (still != nullptr)
            dlclose(still);
        // Nor is the memory it made ready for a window's back buffer left behind.
        EXPECT_TRUE(sharedSegmentIds().empty()) << "round " << round;
    }
}

} // namespace
