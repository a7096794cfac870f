/*
 * Forwards a slave's control edits, events and messages to its master. Each call runs the slave's
 * own hook first and reaches the master only when a master is set; edits go on only for tags of
 * this editor's table, events only when the hook took them.
 */
#include "gui/GUIEditorSlave.h"

#include "gui/GUIEditorMaster.h"

namespace tarvex {

GUIEditorSlave::GUIEditorSlave(GUIEditorMaster* master, int32_t numControls, ParameterBinder* binder, int32_t id)
    : GUIEditor(numControls, binder, id), master(master)
{
}

GUIEditorSlave::~GUIEditorSlave() = default;

void GUIEditorSlave::addPicturesToPreload(std::vector<std::string>&) const {}

void GUIEditorSlave::beginEdit(int32_t tag)
{
    onBeginEdit(tag);
    if (forwardsTag(tag))
        master->slaveBeginEdit(this, tag);
}

void GUIEditorSlave::endEdit(int32_t tag)
{
    onEndEdit(tag);
    if (forwardsTag(tag))
        master->slaveEndEdit(this, tag);
}

void GUIEditorSlave::valueChanged(int32_t tag, float value)
{
    // The hook sees the value before the master does, and onValueApplied runs after the master has
    // handled it, so an override can react to the applied result.
    onValueChanged(tag, value);
    if (forwardsTag(tag))
        master->slaveValueChanged(this, tag, value);
    onValueApplied(tag, value);
}

bool GUIEditorSlave::handleEvent(const Event& event)
{
    // An event the hook did not take never reaches the master.
    const bool handled = onEvent(Event(event));
    if (master != nullptr && handled)
        master->slaveEvent(this, event);
    return handled;
}

void GUIEditorSlave::sendToMaster(const Event& event)
{
    if (master != nullptr)
        master->slaveMessage(this, event);
}

void GUIEditorSlave::onValueApplied(int32_t, float) {}

} // namespace tarvex
