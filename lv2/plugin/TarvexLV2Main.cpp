// The processing binary's entry: lv2_descriptor, its only exported symbol. It
// links no drawing or windowing library, so hosts without a display load it.

#include "framework/AudioApplicationCore.h"
#include "lv2/LV2PlugIn.h"
#include "lv2/LV2URIs.h"
#include "product/PlugInProperties.h"
#include "product/TarvexApplication.h"

#include <lv2/core/lv2.h>

#include <string>

namespace tarvex {
namespace {

const std::string& pluginURI()
{
    static const std::string uri = lv2PluginURI(PlugInProperties::getInstance());
    return uri;
}

// No exception may leave an entry into the host.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    if (!(rate > 0.0))
        return nullptr;
    try
    {
        ScopedPointer<AudioApplicationCore> core(createApplicationCore());
        return (new LV2PlugIn(core, pluginURI(), rate, features))->getHandle();
    }
    catch (...)
    {
        return nullptr;
    }
}

void connectPort(LV2_Handle instance, uint32_t port, void* data)
{
    LV2PlugIn::fromHandle(instance).connectPort(port, data);
}

void activate(LV2_Handle instance)
{
    LV2PlugIn::fromHandle(instance).activate();
}

void run(LV2_Handle instance, uint32_t frames)
{
    LV2PlugIn::fromHandle(instance).run(frames);
}

void deactivate(LV2_Handle instance)
{
    LV2PlugIn::fromHandle(instance).deactivate();
}

void cleanup(LV2_Handle instance)
{
    delete &LV2PlugIn::fromHandle(instance);
}

const LV2_Descriptor* descriptor()
{
    static const LV2_Descriptor d = { pluginURI().c_str(), instantiate, connectPort, activate, run,
                                      deactivate, cleanup, LV2PlugIn::extensionData };
    return &d;
}

} // namespace
} // namespace tarvex

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? tarvex::descriptor() : nullptr;
}
