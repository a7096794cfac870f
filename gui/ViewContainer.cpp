/*
 * Forwards every mouse press, release and move that reaches the container to its listener, then
 * either runs a drag or lets the base container pass the event to its children. A press inside the
 * drag area, with dragging enabled, reports dragStarted and sets the dragging flag. Later moves
 * report dragMoved, and the release reports dragEnded and clears the flag. The drag area is stored
 * offset by the container's position, and setViewSize shifts it by the same amount the container
 * moves.
 */
#include "gui/ViewContainer.h"

#include "gui/ControlListener.h"

namespace tarvex {

ViewContainer::ViewContainer(double left, double top, double right, double bottom, ControlListener* listener)
    : CViewContainer(CRect(left, top, right, bottom)), listener(listener)
{
    setBackgroundColour(colours::transparent);
}

void ViewContainer::setDragArea(const CRect& area)
{
    dragArea = area;
    // Shifts the area by the container's current position: an area (0, 0, 100, 20) in a container
    // whose rectangle starts at (50, 30) is stored as (50, 30, 150, 50).
    dragArea.offset(size.left, size.top);
}

void ViewContainer::setViewSize(const CRect& rect, bool invalidate)
{
    // The offsets are taken before the base call, because that call replaces `size`. Moving left
    // from 50 to 80 shifts the drag area 30 to the right.
    const double dx = rect.left - size.left;
    const double dy = rect.top - size.top;
    CViewContainer::setViewSize(rect, invalidate);
    dragArea.offset(dx, dy);
}

MouseResult ViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // The listener may remove this container (closing a dialog).
    SharedReference keep(this);
    if (listener != nullptr)
        listener->mouseDown(this, where, buttons);
    if (dragEnabled && dragArea.pointInside(where))
    {
        if (listener != nullptr)
            listener->dragStarted(this, where, buttons);
        dragging = true;
        // The press is consumed here, so no child sees a press that starts a drag.
        return MouseResult::handled;
    }
    return CViewContainer::onMouseDown(where, buttons);
}

MouseResult ViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    SharedReference keep(this);
    if (listener != nullptr)
        listener->mouseUp(this, where, buttons);
    if (dragEnabled && dragging)
    {
        if (listener != nullptr)
            listener->dragEnded(this, where, buttons);
        dragging = false;
        return MouseResult::handled;
    }
    return CViewContainer::onMouseUp(where, buttons);
}

MouseResult ViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    SharedReference keep(this);
    if (listener != nullptr)
        listener->mouseMoved(this, where, buttons);
    if (dragEnabled && dragging)
    {
        if (listener != nullptr)
            listener->dragMoved(this, where, buttons);
    }
    else
    {
        CViewContainer::onMouseMoved(where, buttons);
    }
    // Moves are reported as handled whether or not the base container ran.
    return MouseResult::handled;
}

} // namespace tarvex
