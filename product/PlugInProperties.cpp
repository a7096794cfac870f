/*
 * Fills the shared plug-in descriptor once: identity, version, channel and parameter counts, and
 * an About text built from the descriptor's own getters. getInstance builds it lazily in a
 * function-local static, so every caller gets the same constant object.
 */
#include "product/PlugInProperties.h"

namespace tarvex {

namespace {

// Packs four characters into one 32-bit code with the first character in the top byte, so "ABCD"
// gives 0x41424344. Each char is made unsigned first, so bytes above 0x7F do not sign-extend into
// the higher bits.
constexpr int32_t fourCharacterCode(const char (&code)[5])
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24)
                                | (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16)
                                | (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8)
                                | static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

} // namespace

PlugInProperties::PlugInProperties()
{
    setUniqueId(fourCharacterCode("TRVX"));
    setName("Tarvex");
    setDescription("Tarvex Hi-Gain Preamp");
    setVendor("Corvane Rudu");
    setVersion(1000);
    setNumInputs(2);
    setNumOutputs(2);
    setSupportsDoublePrecision(true);
    setNumParameters(12);

    // The About text has to come after the setters above, because it reads the vendor, name and
    // version back through the getters.
    const String& maker = getVendor();
    const String about = maker + "\n"
                       + "\n"
                       + getName() + " VST/VST3/AU Plug-In\n"
                       + "Version " + getVersionText(false) + "\n"
                       + "\n"
                       + "DSP algorithms and software development by:\n"
                       + maker + "\n"
                       + "\n"
                       + "GUI design by:\n"
                       + maker + "\n"
                       + "\n"
                       + "Circuit design by:\n"
                       + maker + "\n"
                       + "\n" + maker + " is:\n"
                       + "DSP and circuit modelling: " + maker + "\n"
                       + "Software and GUI design: " + maker + "\n"
                       + "\n"
                       + "\n"
                       + "Copyright (c) " + maker + ". All rights reserved.\n"
                       + getVendorURL() + "\n"
                       + getVendorEmail() + "\n"
                       + "\n"
                       + "\\m/\n"
                       + "\n"
                       + "Audio Unit is a trademark of Apple Computers Inc.\n"
                       + "VST and VST3 are trademarks of Steinberg Media Technologies GmbH";
    setAboutText(about);
}

const PlugInProperties& PlugInProperties::getInstance()
{
    // The object is built on the first call; C++11 guarantees that this initialisation runs once,
    // even when several threads call at the same time.
    static const PlugInProperties instance;
    return instance;
}

} // namespace tarvex
