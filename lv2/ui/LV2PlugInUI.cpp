#include "lv2/ui/LV2PlugInUI.h"

#include "framework/AudioApplicationCore.h"
#include "framework/AudioApplicationParameter.h"
#include "gui/DefaultGUIWrapper.h"
#include "gui/kit/CFrame.h"
#include "product/TarvexApplication.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tarvex {

namespace {

constexpr float none = std::numeric_limits<float>::quiet_NaN();

} // namespace

LV2PlugInUI::LV2PlugInUI(LV2UI_Write_Function write, LV2UI_Controller controller,
                         const LV2_Feature* const* features)
    : writeFunction(write), controller(controller)
{
    void* parent = nullptr;
    void* instance = nullptr;
    LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f)
    {
        const char* uri = (*f)->URI;
        if (uri == nullptr)
            continue;
        if (std::strcmp(uri, LV2_UI__parent) == 0)
            parent = (*f)->data;
        else if (std::strcmp(uri, LV2_UI__resize) == 0)
            resize = static_cast<LV2UI_Resize*>((*f)->data);
        else if (std::strcmp(uri, LV2_UI__touch) == 0)
            touchFeature = static_cast<LV2UI_Touch*>((*f)->data);
        else if (std::strcmp(uri, LV2_INSTANCE_ACCESS_URI) == 0)
            instance = (*f)->data;
        else if (std::strcmp(uri, LV2_URID__map) == 0)
            map = static_cast<LV2_URID_Map*>((*f)->data);
        else if (std::strcmp(uri, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>((*f)->data);
    }

    bridge = LV2InstanceBridge::from(instance);
    if (bridge != nullptr)
    {
        core = bridge->core;
    }
    else
    {
        mirrorCore = createApplicationCore();
        core = mirrorCore.get();
        mirrorHostHandler = std::make_unique<MirrorHostHandler>(*this);
        core->setHostHandler(mirrorHostHandler.get());
    }
    portMap = std::make_unique<LV2PortMap>(*core);
    if (bridge != nullptr && bridge->numControls != portMap->getNumControls())
        throw std::runtime_error("the plug-in's ports differ from the UI's");
    ports.resize(static_cast<size_t>(portMap->getNumControls()));
    for (int c = 0; c < portMap->getNumControls(); ++c)
    {
        PortState& port = ports[static_cast<size_t>(c)];
        port.seen = portMap->toPortValue(c, core->getParameter(portMap->getControl(c).coreIndex)->getNormalisedValue());
        port.written = none;
    }

    editor.reset(createApplicationEditor(core));
    if (bridge == nullptr)
        editor->setProgramFeaturesUnavailable(noInstanceAccessReason);
    else
        bridge->editSink.store(this, std::memory_order_release);
    editor->setHostScale(hostScaleFactor(map, options));
    // The window's first-time work (once per process) on threads of its own
    // while the window is made here; it waits only for the parts it needs,
    // and makes its back buffer itself as it opens.
    editor->preload(false);
    // A new scale while open: our window has already taken the new size; the
    // host is asked to fit its own around it.
    editor->setSizeChangedHandler([this](int width, int height) { askHostForSize(width, height); });
    if (!editor->open(parent))
        return;
    // The whole picture now, not at the host's first idle, and on the screen
    // when the host gets control back (the server may serve the host first,
    // as our window's first picture cost it much time).
    editor->idle();
    editor->getFrame()->waitUntilShown();
    askHostForSize(editor->getDeviceWidth(), editor->getDeviceHeight());
}

double LV2PlugInUI::hostScaleFactor(LV2_URID_Map* map, const LV2_Options_Option* options)
{
    if (map == nullptr || map->map == nullptr || options == nullptr)
        return 0.0;
    const LV2_URID key = map->map(map->handle, LV2_UI__scaleFactor);
    const LV2_URID floatType = map->map(map->handle, LV2_ATOM__Float);
    for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o)
        if (o->key == key && o->type == floatType && o->size == sizeof(float) && o->value != nullptr)
            return static_cast<double>(*static_cast<const float*>(o->value));
    return 0.0;
}

void LV2PlugInUI::askHostForSize(int width, int height)
{
    if (resize != nullptr && resize->ui_resize != nullptr)
        resize->ui_resize(resize->handle, width, height);
}

LV2PlugInUI::~LV2PlugInUI()
{
    if (editor != nullptr)
        editor->setSizeChangedHandler(nullptr);
    if (bridge != nullptr)
        bridge->editSink.store(nullptr, std::memory_order_release);
    if (editor != nullptr)
        editor->close();
    editor.reset();
    if (mirrorCore.get() != nullptr)
        mirrorCore->setHostHandler(nullptr);
}

bool LV2PlugInUI::isOpen() const
{
    return editor != nullptr && editor->getIsOpen() && editor->getFrame() != nullptr;
}

LV2UI_Widget LV2PlugInUI::getWidget() const
{
    if (!isOpen())
        return nullptr;
    return reinterpret_cast<LV2UI_Widget>(editor->getFrame()->getWindowId());
}

float LV2PlugInUI::portValueSeen(int control) const
{
    if (bridge != nullptr)
        return bridge->portValuesTaken[control].load(std::memory_order_acquire);
    return ports[static_cast<size_t>(control)].seen;
}

void LV2PlugInUI::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    const int control = portMap->controlOfPort(port);
    if (control < 0 || format != 0 || size != sizeof(float) || buffer == nullptr)
        return;
    const float value = *static_cast<const float*>(buffer);
    if (std::isnan(value))
        return;
    ports[static_cast<size_t>(control)].seen = value;
    // With the plug-in's own core, run() takes the port's value into it; a
    // second path from here could only race with that one.
    if (bridge != nullptr)
        return;
    const LV2PortMap::Control& c = portMap->getControl(control);
    const float shown = portMap->toPortValue(control, core->getParameter(c.coreIndex)->getNormalisedValue());
    if (!portMap->sameSetting(control, value, shown))
        core->setParameterValueFromHost(c.coreIndex, portMap->toNormalised(control, value));
}

int LV2PlugInUI::idle()
{
    if (!isOpen())
        return 1;
    editor->idle();
    writeCoreChangesToHost();
    return 0;
}

void LV2PlugInUI::write(int control, float value)
{
    PortState& port = ports[static_cast<size_t>(control)];
    port.seenAtWrite = portValueSeen(control);
    port.written = value;
    if (bridge == nullptr)
        port.seen = value;
    if (writeFunction != nullptr)
        writeFunction(controller, portMap->getControlPort(control), sizeof(float), 0, &value);
}

void LV2PlugInUI::touch(int control, bool grabbed)
{
    if (touchFeature != nullptr && touchFeature->touch != nullptr)
        touchFeature->touch(touchFeature->handle, portMap->getControlPort(control), grabbed);
}

void LV2PlugInUI::writeCoreChangesToHost()
{
    for (int c = 0; c < portMap->getNumControls(); ++c)
    {
        PortState& port = ports[static_cast<size_t>(c)];
        if (port.inGesture)
            continue;
        // The host's value first: the plug-in publishes a port's value only
        // after its core holds it, so this order never mistakes a value on
        // its way in for a change of the core's own.
        const float seen = portValueSeen(c);
        const float value =
            portMap->toPortValue(c, core->getParameter(portMap->getControl(c).coreIndex)->getNormalisedValue());
        if (!std::isnan(port.written) && seen != port.seenAtWrite)
            port.written = none; // the host has taken it, or moved on
        if (portMap->sameSetting(c, value, seen))
            continue;
        if (!std::isnan(port.written) && portMap->sameSetting(c, value, port.written))
            continue; // asked for already
        touch(c, true);
        write(c, value);
        touch(c, false);
    }
}

void LV2PlugInUI::beginEdit(int coreIndex)
{
    const int control = portMap->controlOfCoreIndex(coreIndex);
    if (control < 0)
        return;
    ports[static_cast<size_t>(control)].inGesture = true;
    touch(control, true);
}

void LV2PlugInUI::automate(int coreIndex, float normalised)
{
    const int control = portMap->controlOfCoreIndex(coreIndex);
    if (control >= 0)
        write(control, portMap->toPortValue(control, normalised));
}

void LV2PlugInUI::endEdit(int coreIndex)
{
    const int control = portMap->controlOfCoreIndex(coreIndex);
    if (control < 0)
        return;
    touch(control, false);
    ports[static_cast<size_t>(control)].inGesture = false;
}

} // namespace tarvex
