/*
 * Checks the properties singleton: that repeated calls return one object, its fixed identity and
 * channel counts, the short and long version texts, and the order of the about text's sections.
 * Each String getter is converted to std::string through text() so it can be compared with
 * literals.
 */
#include "product/PlugInProperties.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvex {
namespace {

std::string text(const String& s)
{
    return s.toStdString();
}

TEST(PlugInProperties, Identity)
{
    const PlugInProperties& properties = PlugInProperties::getInstance();
    // Equal addresses show that both calls return the same object.
    EXPECT_EQ(&properties, &PlugInProperties::getInstance());
    EXPECT_EQ(properties.getUniqueId(), 0x54525658); // "TRVX"
    EXPECT_EQ(text(properties.getName()), "Tarvex");
    EXPECT_EQ(text(properties.getDescription()), "Tarvex Hi-Gain Preamp");
    EXPECT_EQ(text(properties.getVendor()), "Corvane Rudu");
    EXPECT_EQ(properties.getVersion(), 1000);
    EXPECT_EQ(properties.getNumInputs(), 2);
    EXPECT_EQ(properties.getNumOutputs(), 2);
    EXPECT_EQ(properties.getNumParameters(), 12);
    EXPECT_TRUE(properties.supportsDoublePrecision());
}

TEST(PlugInProperties, Texts)
{
    const PlugInProperties& properties = PlugInProperties::getInstance();
    // False gives three version components; true adds a fourth.
    EXPECT_EQ(text(properties.getVersionText(false)), "1.0.0");
    EXPECT_EQ(text(properties.getVersionText(true)), "1.0.0.0");
    EXPECT_EQ(text(properties.getProductString()), "Tarvex v1.0.0 x64");
    EXPECT_EQ(text(properties.getBundleIdentifier()), "com.corvanerudu.tarvex");
}

TEST(PlugInProperties, AboutTextKeepsItsSectionsInOrder)
{
    const std::string about = text(PlugInProperties::getInstance().getAboutText());
    const char* sections[] = {
        "Corvane Rudu\n\nTarvex VST/VST3/AU Plug-In\nVersion 1.0.0\n\n",
        "DSP algorithms and software development by:\n",
        "\n\nGUI design by:\n",
        "\n\nCircuit design by:\n",
        "\n\nCorvane Rudu is:\n",
        "All rights reserved.",
        AudioApplicationDescriptor::defaultVendorURL,
        AudioApplicationDescriptor::defaultVendorEmail,
        "\n\n\\m/\n\n",
        "Audio Unit is a trademark of Apple Computers Inc.\n",
        "VST and VST3 are trademarks of Steinberg Media Technologies GmbH",
    };
    std::size_t position = 0;
    // Each section is searched for from the end of the previous match. A section that is missing
    // or out of order therefore fails, and text already matched cannot be matched again.
    for (const char* section : sections)
    {
        const std::size_t found = about.find(section, position);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << section;
        position = found + std::string(section).size();
    }
    // rfind starting at position 0 can only match at offset 0, so this requires the text to begin
    // with the first section's opening line.
    EXPECT_EQ(about.rfind("Corvane Rudu\n", 0), 0u);
    // After the last section the position equals the length, so nothing follows it.
    EXPECT_EQ(position, about.size()); // no final newline
}

} // namespace
} // namespace tarvex
