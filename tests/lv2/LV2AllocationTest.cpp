// run() of the LV2 plug-in, port changes included, allocates nothing.

#include "tests/support/AllocationCounter.h"
#include "tests/support/LV2Host.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test {
namespace {

TEST(LV2Allocation, RunAllocatesNothingWhilePortsChange)
{
    LV2World world;
    const int beforeInstance = allocationCount;
    LV2Instance lv2(world, 48000.0, 256);
    // The count sees the plug-in binary's own allocations.
    ASSERT_GT(allocationCount - beforeInstance, 100);
    std::vector<float> a(256, 0.1f), b(256, -0.1f), c(256), d(256);
    const uint32_t ports[] = { 0, 1, 2, 3 };
    float* buffers[] = { a.data(), b.data(), c.data(), d.data() };
    for (int i = 0; i < 4; ++i)
        lilv_instance_connect_port(lv2.instance, ports[i], buffers[i]);
    lilv_instance_run(lv2.instance, 256); // the first block may settle anything lazy

    const int before = allocationCount;
    for (int block = 0; block < 64; ++block)
    {
        lv2.control("gain") = static_cast<float>(block % 10);
        lv2.control("treble") = static_cast<float>((block * 3) % 10);
        if (block % 16 == 0)
        {
            lv2.control("mode") = static_cast<float>((block / 16) % 2);
            lv2.control("oversampling") = static_cast<float>((block / 16) % 3);
            lv2.control("power") = block == 32 ? 0.0f : 1.0f;
        }
        lilv_instance_run(lv2.instance, 256);
    }
    EXPECT_EQ(allocationCount, before);
}

} // namespace
} // namespace tarvex::test
