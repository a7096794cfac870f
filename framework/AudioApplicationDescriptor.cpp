/*
 * Sets the descriptor's default field values and builds its text forms (version, bundle identifier
 * and product string) from the stored fields.
 */
#include "framework/AudioApplicationDescriptor.h"

namespace tarvex {

AudioApplicationDescriptor::AudioApplicationDescriptor()
    : name("MyAudioApp"),
      description("MyAudioApp Description"),
      vendor("Corvane Rudu"),
      vendorURL(defaultVendorURL),
      vendorEmail(defaultVendorEmail),
      aboutText(""),
      architecture("x64")
{
}

String AudioApplicationDescriptor::getVersionText(bool withBuild) const
{
    const String dot(".");
    String text = String(version / 1000, "%i") + dot + String((version % 1000) / 100, "%i") + dot
                + String((version % 100) / 10, "%i");
    if (withBuild)
        text = text + dot + String(version % 10, "%i");
    return text;
}

String AudioApplicationDescriptor::getBundleIdentifier() const
{
    const String identifier = String("com.") + vendor + "." + name;
    // Example: vendor "Big Sound" and name "My Amp" give "com.bigsound.myamp".
    return identifier.replaceAll(String(" "), String("")).toLowerCase();
}

String AudioApplicationDescriptor::getProductString() const
{
    return name + " v" + getVersionText(false) + " " + architecture;
}

} // namespace tarvex
