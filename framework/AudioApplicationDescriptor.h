#pragma once

#include "core/String.h"
#include "presets/ApplicationIdentity.h"

#include <cstdint>

namespace tarvex {

// Static description of a product: identity, version, channel and parameter
// counts and About text. A product builds one at start-up and shares it, as a
// constant, among all its instances; the setters serve that construction only.
// It is also the identity of the product's program banks.
class AudioApplicationDescriptor : public ApplicationIdentity
{
public:
    // The maker's addresses, the defaults of every descriptor.
    static constexpr const char* defaultVendorURL = "https://www.corvanerudu.example";
    static constexpr const char* defaultVendorEmail = "support@corvanerudu.example";

    AudioApplicationDescriptor();
    ~AudioApplicationDescriptor() override = default;

    AudioApplicationDescriptor(const AudioApplicationDescriptor&) = delete;
    AudioApplicationDescriptor& operator=(const AudioApplicationDescriptor&) = delete;

    // "major.minor.patch" of version = major * 1000 + minor * 100 + patch * 10
    // + build, with ".build" appended when asked.
    String getVersionText(bool withBuild) const override;
    // "com.<vendor>.<name>" without spaces, lower-cased.
    virtual String getBundleIdentifier() const;
    virtual int32_t getUniqueId() const { return uniqueId; }
    virtual int32_t getVersion() const { return version; }
    const String& getName() const override { return name; }
    virtual const String& getDescription() const { return description; }
    const String& getVendor() const override { return vendor; }
    virtual const String& getVendorURL() const { return vendorURL; }
    virtual const String& getVendorEmail() const { return vendorEmail; }
    // "<name> v<version> <architecture>".
    virtual String getProductString() const;
    virtual int32_t getNumInputs() const { return numInputs; }
    virtual int32_t getNumOutputs() const { return numOutputs; }
    virtual bool supportsDoublePrecision() const { return doublePrecision; }
    virtual const String& getAboutText() const { return aboutText; }
    int32_t getNumParameters() const override { return numParameters; }

    virtual void setUniqueId(int32_t id) { uniqueId = id; }
    virtual void setVersion(int32_t newVersion) { version = newVersion; }
    virtual void setName(const String& text) { name = text; }
    virtual void setDescription(const String& text) { description = text; }
    virtual void setVendor(const String& text) { vendor = text; }
    virtual void setVendorURL(const String& text) { vendorURL = text; }
    virtual void setVendorEmail(const String& text) { vendorEmail = text; }
    virtual void setNumInputs(int32_t n) { numInputs = n; }
    virtual void setNumOutputs(int32_t n) { numOutputs = n; }
    virtual void setSupportsDoublePrecision(bool supported) { doublePrecision = supported; }
    virtual void setAboutText(const String& text) { aboutText = text; }
    virtual void setNumParameters(int32_t n) { numParameters = n; }

private:
    int32_t uniqueId = 0;
    int32_t version = 100;
    int32_t numInputs = 2;
    int32_t numOutputs = 2;
    int32_t numParameters = 0;
    String name;
    String description;
    String vendor;
    String vendorURL;
    String vendorEmail;
    bool doublePrecision = false;
    String aboutText;
    String architecture;
};

} // namespace tarvex
