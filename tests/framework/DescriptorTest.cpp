/*
 * Checks the descriptor's defaults and the texts derived from its fields: version strings, the
 * bundle identifier and the product string.
 */
#include "framework/AudioApplicationDescriptor.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvex {
namespace {

std::string text(const String& s)
{
    return s.toStdString();
}

TEST(AudioApplicationDescriptor, Defaults)
{
    const AudioApplicationDescriptor descriptor;
    EXPECT_EQ(descriptor.getUniqueId(), 0);
    // The default version of 100 appears as "0.1.0" in the texts below.
    EXPECT_EQ(descriptor.getVersion(), 100);
    EXPECT_EQ(text(descriptor.getVersionText(false)), "0.1.0");
    EXPECT_EQ(text(descriptor.getProductString()), "MyAudioApp v0.1.0 x64");
    EXPECT_EQ(descriptor.getNumInputs(), 2);
    EXPECT_EQ(descriptor.getNumOutputs(), 2);
    EXPECT_EQ(descriptor.getNumParameters(), 0);
    EXPECT_FALSE(descriptor.supportsDoublePrecision());
    EXPECT_EQ(text(descriptor.getName()), "MyAudioApp");
    EXPECT_EQ(text(descriptor.getDescription()), "MyAudioApp Description");
    EXPECT_EQ(text(descriptor.getVendor()), "Corvane Rudu");
    EXPECT_EQ(text(descriptor.getVendorURL()), AudioApplicationDescriptor::defaultVendorURL);
    EXPECT_EQ(text(descriptor.getVendorEmail()), AudioApplicationDescriptor::defaultVendorEmail);
    EXPECT_TRUE(descriptor.getAboutText().isEmpty());
}

TEST(AudioApplicationDescriptor, VersionTexts)
{
    const struct
    {
        int32_t version;
        const char* plain;
        const char* withBuild;
    } cases[] = {
        {1000, "1.0.0", "1.0.0.0"}, {1234, "1.2.3", "1.2.3.4"}, {100, "0.1.0", "0.1.0.0"},
        {0, "0.0.0", "0.0.0.0"},    {12999, "12.9.9", "12.9.9.9"},
    };
    // One descriptor is reused, and each setVersion replaces the previous value before both texts
    // are read.
    AudioApplicationDescriptor descriptor;
    for (const auto& c : cases)
    {
        descriptor.setVersion(c.version);
        EXPECT_EQ(text(descriptor.getVersionText(false)), c.plain) << c.version;
        EXPECT_EQ(text(descriptor.getVersionText(true)), c.withBuild) << c.version;
    }
}

TEST(AudioApplicationDescriptor, BundleIdentifierDropsEverySpaceAndLowerCases)
{
    AudioApplicationDescriptor descriptor;
    descriptor.setVendor(" Big  Vendor ");
    descriptor.setName("My Plug IN");
    // Leading, trailing and doubled spaces are all removed, and both parts are lowercased under
    // "com.".
    EXPECT_EQ(text(descriptor.getBundleIdentifier()), "com.bigvendor.myplugin");
}

TEST(AudioApplicationDescriptor, ProductStringFollowsNameAndVersion)
{
    AudioApplicationDescriptor descriptor;
    descriptor.setName("Thing");
    descriptor.setVersion(2310);
    // 2310 yields "v2.3.1" because the plain form drops the build digit, and the " x64" suffix
    // matches the default product string.
    EXPECT_EQ(text(descriptor.getProductString()), "Thing v2.3.1 x64");
}

} // namespace
} // namespace tarvex
