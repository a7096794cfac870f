/*
 * Passes the kit's control and mouse notifications on to tag-based virtual operations, and from
 * each operation to a protected hook that does nothing by default. A subclass overrides the
 * operation to reroute a call, or the hook to react to it.
 */
#include "gui/ControlListener.h"

#include <cmath>

namespace tarvex {

void ControlListener::valueChanged(CControl* control)
{
    float v = control->getValueNormalized();
    // A NaN or infinite value from the control is replaced by 0 before any editor sees it.
    if (!std::isfinite(v))
        v = 0.0f;
    valueChanged(control->getTag(), v);
}

void ControlListener::controlBeginEdit(CControl* control)
{
    beginEdit(control->getTag());
}

void ControlListener::controlEndEdit(CControl* control)
{
    endEdit(control->getTag());
}

void ControlListener::beginEdit(int32_t tag)
{
    onBeginEdit(tag);
}

void ControlListener::endEdit(int32_t tag)
{
    onEndEdit(tag);
}

void ControlListener::valueChanged(int32_t tag, float value)
{
    onValueChanged(tag, value);
}

bool ControlListener::handleEvent(const Event& event)
{
    // The copy lives only during the hook; the hook cannot change the caller's event.
    const Event copy(event);
    return onEvent(copy);
}

void ControlListener::mouseDown(ViewContainer* container, CPoint& where, const CButtonState& buttons)
{
    onMouseDown(container, where, buttons);
}

void ControlListener::mouseUp(ViewContainer* container, CPoint& where, const CButtonState& buttons)
{
    onMouseUp(container, where, buttons);
}

void ControlListener::mouseMoved(ViewContainer* container, CPoint& where, const CButtonState& buttons)
{
    onMouseMoved(container, where, buttons);
}

void ControlListener::dragStarted(ViewContainer* container, CPoint& where, const CButtonState& buttons)
{
    onDragStarted(container, where, buttons);
}

void ControlListener::dragMoved(ViewContainer* container, CPoint& where, const CButtonState& buttons)
{
    onDragMoved(container, where, buttons);
}

void ControlListener::dragEnded(ViewContainer* container, CPoint& where, const CButtonState& buttons)
{
    onDragEnded(container, where, buttons);
}

// The default hooks do nothing, so a listener reacts only to what it overrides.
void ControlListener::onValueChanged(int32_t, float) {}
void ControlListener::onBeginEdit(int32_t) {}
void ControlListener::onEndEdit(int32_t) {}

bool ControlListener::onEvent(const Event&)
{
    // By default events are reported as not handled.
    return false;
}

void ControlListener::onMouseDown(ViewContainer*, CPoint&, const CButtonState&) {}
void ControlListener::onMouseUp(ViewContainer*, CPoint&, const CButtonState&) {}
void ControlListener::onMouseMoved(ViewContainer*, CPoint&, const CButtonState&) {}
void ControlListener::onDragStarted(ViewContainer*, CPoint&, const CButtonState&) {}
void ControlListener::onDragMoved(ViewContainer*, CPoint&, const CButtonState&) {}
void ControlListener::onDragEnded(ViewContainer*, CPoint&, const CButtonState&) {}

} // namespace tarvex
