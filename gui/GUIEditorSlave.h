#pragma once

#include "gui/GUIEditor.h"

#include <string>
#include <vector>

namespace tarvex {

class GUIEditorMaster;
class ViewContainer;

// An editor that draws inside a master's window and reports every edit of
// its controls to the master, which alone changes the core. Its x, y, width
// and height place it in the master's content area. User-interface thread
// only.
class GUIEditorSlave : public GUIEditor
{
public:
    GUIEditorSlave(GUIEditorMaster* master, int32_t numControls, ParameterBinder* binder, int32_t id);
    ~GUIEditorSlave() override;

    using GUIEditor::valueChanged;

    // Hooks first, then the master for tags of this editor's table.
    void beginEdit(int32_t tag) override;
    void endEdit(int32_t tag) override;
    void valueChanged(int32_t tag, float value) override;
    // An event this editor's hook took goes on to the master.
    bool handleEvent(const Event& event) override;

    // Asks the master to act on `event` (its slaveMessage).
    virtual void sendToMaster(const Event& event);
    // Builds the views into getContainer(); called by the master as the window opens.
    virtual void createContent() = 0;
    // Adds the shared pictures (Bitmap::getShared names) worth unpacking
    // before the window opens, for the master's preload: those createContent
    // shows whole or nearly (not a filmstrip of many frames). None by default.
    virtual void addPicturesToPreload(std::vector<std::string>& names) const;

    GUIEditorMaster* getMaster() const { return master; }
    void setMaster(GUIEditorMaster* newMaster) { master = newMaster; }
    // The container of this editor's views while the window is open, else null.
    ViewContainer* getContainer() const { return container; }
    void setContainer(ViewContainer* newContainer) { container = newContainer; }
    void setOpen(bool state) { isOpen = state; }

protected:
    virtual void onValueApplied(int32_t tag, float value);

    // A tag the master hears of: a slot of this editor's table.
    bool forwardsTag(int32_t tag) const { return master != nullptr && isTag(tag); }

    GUIEditorMaster* master;
    ViewContainer* container = nullptr;

private:
    // The master calls the metadata hook of the slaves that bind a key.
    friend class GUIEditorMaster;
};

} // namespace tarvex
