// Built only with ThreadSanitizer: the LV2 plug-in's state restored and saved
// on a host thread while run() takes port changes on the audio thread, as a
// host that declares thread-safe restore may do, gives the sanitizer nothing
// to report and the output nothing but finite samples.

#include "core/ScopedPointer.h"
#include "framework/AudioApplicationCore.h"
#include "lv2/LV2PlugIn.h"
#include "product/TarvexApplication.h"
#include "tests/support/TestLength.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvex {
namespace {

// Frames per run call, and the length of all four audio buffers.
constexpr int block = 256;
constexpr long minimumRounds = 40;

// A host's URID map, called from both threads.
struct Urids
{
    std::mutex lock;
    std::map<std::string, LV2_URID> ids;
    // The map's handle points back at this object, so a Urids must stay where it is once feature
    // has been handed out.
    LV2_URID_Map feature{ this, &Urids::map };
    // Gives each new URI the next id in order of first request. The mutex is needed because
    // mapping can happen on the save and restore thread and on the run thread.
    static LV2_URID map(LV2_URID_Map_Handle h, const char* uri)
    {
        auto* self = static_cast<Urids*>(h);
        const std::lock_guard<std::mutex> guard(self->lock);
        auto found = self->ids.find(uri);
        if (found != self->ids.end())
            return found->second;
        // Ids start at 1 because LV2 keeps 0 for no URID: the first URI gets 1, the second gets 2.
        const auto id = static_cast<LV2_URID>(self->ids.size() + 1);
        self->ids[uri] = id;
        return id;
    }
};

// The whole state in one value. store ignores the key, so the last store call of a save wins.
struct Property
{
    std::string value;
    uint32_t type = 0;
};

// Keeps the bytes and type of the call, ignores key and flags, and always reports success.
LV2_State_Status store(LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t type, uint32_t)
{
    auto* p = static_cast<Property*>(h);
    p->value.assign(static_cast<const char*>(value), size);
    p->type = type;
    return LV2_STATE_SUCCESS;
}

// Returns the one kept value for any key, marked plain old data. The pointer is good only until
// the Property is assigned again.
const void* retrieve(LV2_State_Handle h, uint32_t, size_t* size, uint32_t* type, uint32_t* flags)
{
    auto* p = static_cast<Property*>(h);
    *size = p->value.size();
    *type = p->type;
    *flags = LV2_STATE_IS_POD;
    return p->value.data();
}

TEST(LV2StateRace, RestoreAndSaveWhileRunTakesPortChanges)
{
    Urids urids;
    const LV2_Feature mapFeature{ LV2_URID__map, &urids.feature };
    const LV2_Feature* features[] = { &mapFeature, nullptr };
    ScopedPointer<AudioApplicationCore> core(createApplicationCore());
    LV2PlugIn plugIn(core, "urn:corvanerudu:tarvex", 48000.0, features);
    // Ports 0 and 1 get the input sine and ports 2 and 3 are read as output. Each control port p
    // from 4 on holds control p - 4 of the port map.
    std::vector<float> ports(plugIn.getPortMap().getNumPorts(), 0.0f);
    std::vector<std::vector<float>> audio(4, std::vector<float>(block, 0.0f));
    for (uint32_t p = 0; p < 4; ++p)
        plugIn.connectPort(p, audio[p].data());
    for (uint32_t p = 4; p < ports.size(); ++p)
    {
        // Control ports start at their defaults, so the first save holds the default settings.
        ports[p] = plugIn.getPortMap().getControl(static_cast<int>(p - 4)).defaultValue;
        plugIn.connectPort(p, &ports[p]);
    }
    plugIn.activate();

    // Two banks to alternate between: as saved, and with other settings.
    Property first, second;
    ASSERT_EQ(plugIn.save(store, &first, 0), LV2_STATE_SUCCESS);
    ports[5] = 9.0f;  // gain
    ports[14] = 1.0f; // mode
    // A run lets the plug-in read the changed ports before the second save.
    plugIn.run(block);
    ASSERT_EQ(plugIn.save(store, &second, 0), LV2_STATE_SUCCESS);

    std::atomic<bool> stop{ false };
    long blocks = 0, bad = 0;
    std::thread audioThread([&] {
        // At least minimumRounds blocks run even if stop is already set.
        for (; !stop.load(std::memory_order_relaxed) || blocks < minimumRounds; ++blocks)
        {
            for (uint32_t i = 0; i < block; ++i)
                audio[0][i] = audio[1][i] = 0.1f * std::sin(0.05f * static_cast<float>(i + blocks * block));
            // Gain steps through 0 to 10 and port 13 through 0 to 2 on every block, so each
            // restore races with port changes.
            ports[5] = static_cast<float>(blocks % 11);
            ports[13] = static_cast<float>(blocks % 3);
            plugIn.run(block);
            for (uint32_t i = 0; i < block; ++i)
                bad += std::isfinite(audio[2][i]) && std::isfinite(audio[3][i]) ? 0 : 1;
        }
    });
    long rounds = 0;
    const auto until = std::chrono::steady_clock::now() + test::raceDuration(std::chrono::seconds(3));
    // Each round saves into a fresh Property, then restores the first bank on even rounds and the
    // second on odd rounds.
    for (; std::chrono::steady_clock::now() < until || rounds < minimumRounds; ++rounds)
    {
        Property saved;
        EXPECT_EQ(plugIn.save(store, &saved, 0), LV2_STATE_SUCCESS);
        EXPECT_EQ(plugIn.restore(retrieve, rounds % 2 == 0 ? &first : &second, 0), LV2_STATE_SUCCESS);
    }
    stop.store(true);
    audioThread.join();
    // Called only after the audio thread has joined, so run never overlaps deactivation.
    plugIn.deactivate();
    EXPECT_EQ(bad, 0);
    EXPECT_GT(blocks, 0);
}

} // namespace
} // namespace tarvex
