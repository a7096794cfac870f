/*
 * Owns the kit frame of a top-level editor and routes calls between that frame, the host side and
 * the slave editors. build makes the frame at the editor's size and scale, opens it into the
 * parent window when asked, then calls createContent. close shuts every slave, clears the control
 * slots and closes the frame last. Parameter and metadata changes go to the master's own binder
 * first, and otherwise to each slave whose binder knows them. Slave callbacks are passed on to the
 * on... hooks, which do nothing here.
 */
#include "gui/GUIEditorMaster.h"

#include "gui/ViewContainer.h"
#include "gui/kit/CFrame.h"

#include <cmath>

namespace tarvex {

GUIEditorMaster::GUIEditorMaster(AudioApplicationCore* core, int32_t numControls, ParameterBinder* binder, int32_t id)
    : GUIEditor(numControls, binder, id), core(core)
{
}

GUIEditorMaster::GUIEditorMaster(int32_t numControls, ParameterBinder* binder, int32_t id)
    : GUIEditorMaster(nullptr, numControls, binder, id)
{
}

GUIEditorMaster::~GUIEditorMaster()
{
    // Derived editors close themselves while their hooks still exist; this
    // only catches a master destroyed open without one.
    if (frame != nullptr)
        GUIEditorMaster::close();
}

int32_t GUIEditorMaster::getKnobMode() const
{
    // 1 and 2 pick the circular modes; any other index, negative ones included, gives linear.
    switch (knobModeIndex)
    {
    case 1:
        return kCircularMode;
    case 2:
        return kRelativCircularMode;
    default:
        return kLinearMode;
    }
}

bool GUIEditorMaster::open(void* parentWindow)
{
    return build(parentWindow, true);
}

bool GUIEditorMaster::openOffscreen()
{
    return build(nullptr, false);
}

bool GUIEditorMaster::build(void* parentWindow, bool withWindow)
{
    // Opening again first closes the previous frame and its slaves.
    if (frame != nullptr)
        close();
    frame = new CFrame(CRect(0.0, 0.0, width, height), this);
    // The scale is set before the window is opened.
    frame->setScale(scale);
    if (withWindow && !frame->open(parentWindow))
    {
        // A window that cannot be made leaves nothing behind to close later.
        CFrame* failed = frame;
        frame = nullptr;
        failed->close();
        return false;
    }
    // Content is built only once the window exists, or with no window at all for openOffscreen;
    // only then is the editor marked open.
    createContent(frame);
    isOpen = true;
    return true;
}

void GUIEditorMaster::setScale(double newScale)
{
    // Only 1 to 3 is accepted, and a NaN fails both comparisons. An unchanged scale touches
    // neither the frame nor the size callback.
    if (!(newScale >= 1.0 && newScale <= 3.0) || newScale == scale)
        return;
    scale = newScale;
    if (frame != nullptr)
        frame->setScale(scale);
    // Reports the device size: 400 by 300 at scale 1.5 gives 600 by 450.
    if (sizeChanged)
        sizeChanged(getDeviceWidth(), getDeviceHeight());
}

int GUIEditorMaster::getDeviceWidth() const
{
    // Rounded to the nearest pixel: a width of 333 at 1.25 is 416.25, reported as 416.
    return static_cast<int>(std::lround(width * scale));
}

int GUIEditorMaster::getDeviceHeight() const
{
    return static_cast<int>(std::lround(height * scale));
}

void GUIEditorMaster::close()
{
    // Each slave closes and loses its container before the master's own hooks run and its slots
    // are cleared.
    for (int32_t i = 0; i < slaves.size(); ++i)
    {
        slaves[i]->close();
        slaves[i]->setContainer(nullptr);
    }
    GUIEditor::close();
    if (frame != nullptr)
    {
        // frame is cleared before the old frame closes, so a call back into close during that
        // finds no frame and does not close it twice.
        CFrame* closing = frame;
        frame = nullptr;
        closing->close();
    }
}

void GUIEditorMaster::idle()
{
    onIdle();
    // The master's idle hook runs before the slaves' idle calls, and the frame idles last, after
    // every editor has updated its views.
    for (int32_t i = 0; i < slaves.size(); ++i)
        slaves[i]->idle();
    idleFrame();
}

void GUIEditorMaster::idleFrame()
{
    if (frame != nullptr)
        frame->idle();
}

void GUIEditorMaster::slaveValueChanged(GUIEditorSlave* slave, int32_t tag, float value)
{
    onSlaveValueChanged(slave, tag, value);
}

void GUIEditorMaster::slaveBeginEdit(GUIEditorSlave* slave, int32_t tag)
{
    onSlaveBeginEdit(slave, tag);
}

void GUIEditorMaster::slaveEndEdit(GUIEditorSlave* slave, int32_t tag)
{
    onSlaveEndEdit(slave, tag);
}

void GUIEditorMaster::slaveEvent(GUIEditorSlave* slave, const Event& event)
{
    // The hook receives a copy of the event.
    onSlaveEvent(slave, Event(event));
}

void GUIEditorMaster::slaveMessage(GUIEditorSlave* slave, const Event& event)
{
    onSlaveMessage(slave, Event(event));
}

void GUIEditorMaster::parameterChanged(int32_t parameterIndex, float value)
{
    // A parameter that the master's binder knows goes only to the master. Otherwise every slave
    // whose binder knows it gets the tag from its own binder.
    if (binder != nullptr && binder->isParameterBound(parameterIndex))
    {
        const int32_t tag = binder->getTag(parameterIndex);
        setControlValue(tag, value);
        onControlUpdated(tag, value);
        return;
    }
    for (int32_t i = 0; i < slaves.size(); ++i)
    {
        GUIEditorSlave* slave = slaves[i];
        ParameterBinder* b = slave->getBinder();
        if (b != nullptr && b->isParameterBound(parameterIndex))
            slave->parameterChanged(b->getTag(parameterIndex), value);
    }
}

void GUIEditorMaster::addSlave(int32_t slaveId, GUIEditorSlave* slave, ParameterBinder* slaveBinder)
{
    // The id is set before the slave joins, so indexOfSlave finds it under slaveId at once.
    slave->setId(slaveId);
    addSlave(slave, slaveBinder);
}

void GUIEditorMaster::addSlave(GUIEditorSlave* slave, ParameterBinder* slaveBinder)
{
    slave->setMaster(this);
    slave->setBinder(slaveBinder);
    slaves.add(slave);
}

int32_t GUIEditorMaster::indexOfSlave(int32_t slaveId) const
{
    for (int32_t i = 0; i < slaves.size(); ++i)
        if (slaves[i]->getId() == slaveId)
            return i;
    return -1;
}

void GUIEditorMaster::takeOutOfWindow(GUIEditorSlave* slave)
{
    ViewContainer* container = slave->getContainer();
    // A slave with no container is not in the window, so there is nothing to close or remove.
    if (container == nullptr)
        return;
    slave->close();
    slave->setContainer(nullptr);
    // Its controls report to the slave; none may outlive it in the window.
    if (CViewContainer* parent = container->getParentView())
        parent->removeView(container, true);
}

bool GUIEditorMaster::removeSlave(int32_t slaveId)
{
    const int32_t i = indexOfSlave(slaveId);
    if (i < 0)
        return false;
    takeOutOfWindow(slaves[i]);
    slaves.removeAt(i);
    return true;
}

GUIEditorSlave* GUIEditorMaster::detachSlave(int32_t slaveId)
{
    const int32_t i = indexOfSlave(slaveId);
    if (i < 0)
        return nullptr;
    // The slave is taken out of the window and out of the list, then handed to the caller; null
    // means no slave has that id.
    GUIEditorSlave* slave = slaves[i];
    takeOutOfWindow(slave);
    // The plain array removal: the list lets go without deleting.
    slaves.Array<GUIEditorSlave*>::removeAt(i);
    return slave;
}

void GUIEditorMaster::removeAllSlaves()
{
    // Every slave leaves the window before the list is cleared.
    for (int32_t i = 0; i < slaves.size(); ++i)
        takeOutOfWindow(slaves[i]);
    slaves.clear();
}

GUIEditorSlave* GUIEditorMaster::getSlave(int32_t slaveId) const
{
    const int32_t i = indexOfSlave(slaveId);
    return i >= 0 ? slaves[i] : nullptr;
}

GUIEditorSlave* GUIEditorMaster::getSlaveForContainer(const ViewContainer* container) const
{
    for (int32_t i = 0; i < slaves.size(); ++i)
        if (slaves[i]->getContainer() == container)
            return slaves[i];
    return nullptr;
}

void GUIEditorMaster::attachSlaves(CViewContainer* parent)
{
    for (int32_t i = 0; i < slaves.size(); ++i)
        attachSlave(slaves[i], parent);
}

void GUIEditorMaster::attachSlave(GUIEditorSlave* slave, CViewContainer* parent)
{
    // The container's rectangle is the slave's place and size: x 10 with width 200 gives left 10
    // and right 210.
    ViewContainer* container = new ViewContainer(slave->getX(), slave->getY(), slave->getX() + slave->getWidth(),
                                                 slave->getY() + slave->getHeight(), slave->getMaster());
    // The container is set before createContent builds the slave's views into it. It joins the
    // parent afterwards, and only then is the slave marked open.
    slave->setContainer(container);
    slave->createContent();
    parent->addView(container);
    slave->setOpen(true);
}

void GUIEditorMaster::metadataChanged(const String& key, const Variant& value)
{
    // Same order as parameterChanged: a key bound by the master's binder reaches no slave.
    if (binder != nullptr && binder->isMetadataBound(key))
    {
        onMetadataChanged(key, value);
        return;
    }
    for (int32_t i = 0; i < slaves.size(); ++i)
    {
        ParameterBinder* b = slaves[i]->getBinder();
        if (b != nullptr && b->isMetadataBound(key))
            slaves[i]->onMetadataChanged(key, value);
    }
}

void GUIEditorMaster::onSlaveValueChanged(GUIEditorSlave*, int32_t, float) {}
void GUIEditorMaster::onSlaveValueApplied(GUIEditorSlave*, int32_t, float) {}
void GUIEditorMaster::onSlaveBeginEdit(GUIEditorSlave*, int32_t) {}
void GUIEditorMaster::onSlaveEndEdit(GUIEditorSlave*, int32_t) {}
void GUIEditorMaster::onSlaveEvent(GUIEditorSlave*, const Event&) {}
void GUIEditorMaster::onSlaveMessage(GUIEditorSlave*, const Event&) {}

} // namespace tarvex
