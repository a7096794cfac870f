// The UI binary's entry: lv2ui_descriptor, its only exported symbol.

#include "gui/kit/DrawingLibraries.h"
#include "lv2/LV2URIs.h"
#include "lv2/ui/LV2PlugInUI.h"
#include "product/PlugInProperties.h"

#include <lv2/ui/ui.h>

#include <cstring>
#include <string>

namespace tarvex {
namespace {

// A namespace-scope object, so it is constructed when the binary is loaded and destroyed when it
// is unloaded.
KeepDrawingLibrariesLoaded keepDrawingLibrariesLoaded;

const std::string& uiURI()
{
    // Built once on first use; the descriptor keeps a pointer to its characters, which stay valid
    // for as long as the binary is loaded.
    static const std::string uri = lv2UIURI(PlugInProperties::getInstance());
    return uri;
}

// No exception may leave an entry into the host; a UI without a window is
// no UI.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginURI, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // The UI attaches only to this plug-in's own URI, which is built afresh for each comparison.
    if (pluginURI == nullptr || lv2PluginURI(PlugInProperties::getInstance()) != pluginURI)
        return nullptr;
    try
    {
        auto* ui = new LV2PlugInUI(write, controller, features);
        // An instance whose window did not open is deleted here, so the host never receives a
        // handle without a widget.
        if (!ui->isOpen())
        {
            delete ui;
            return nullptr;
        }
        // The widget is written only when the host gave a place to put it.
        if (widget != nullptr)
            *widget = ui->getWidget();
        return ui;
    }
    catch (...)
    {
        return nullptr;
    }
}

void cleanup(LV2UI_Handle handle)
{
    delete static_cast<LV2PlugInUI*>(handle);
}

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    static_cast<LV2PlugInUI*>(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle)
{
    return static_cast<LV2PlugInUI*>(handle)->idle();
}

const LV2UI_Idle_Interface idleInterface = { idle };

const void* extensionData(const char* uri)
{
    // Only the idle interface is offered, through which the host calls idle() on the UI; any other
    // URI gives null.
    if (uri != nullptr && std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    return nullptr;
}

const LV2UI_Descriptor* descriptor()
{
    static const LV2UI_Descriptor d = { uiURI().c_str(), instantiate, cleanup, portEvent, extensionData };
    return &d;
}

} // namespace
} // namespace tarvex

// Only index 0 names a UI, and every other index gives null.
extern "C" __attribute__((visibility("default"))) const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    return index == 0 ? tarvex::descriptor() : nullptr;
}
