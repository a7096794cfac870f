/*
 * Holds the default behaviour of every view. The base draws nothing and declines every mouse,
 * wheel and key event. It keeps the rectangle, the mouse area, visibility and alpha, and turns
 * each change into a redraw request passed up through the parent containers. Coordinates are
 * converted by adding or subtracting each enclosing container's offset, up to the topmost
 * container, which is left out. Containers call attached() and removed() to set the parent pointer
 * that all of this walks.
 */
#include "gui/kit/View.h"

#include "gui/kit/CFrame.h"
#include "gui/kit/CViewContainer.h"

namespace tarvex {

View::View(const CRect& size) : size(size), mouseableArea(size)
{
}

View::~View() = default;

void View::draw(DrawContext& context)
{
    (void)context;
    setDirty(false);
}

MouseResult View::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    return MouseResult::notHandled;
}

MouseResult View::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    return MouseResult::notHandled;
}

MouseResult View::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    return MouseResult::notHandled;
}

bool View::onWheel(const CPoint& where, float distance, const CButtonState& buttons)
{
    (void)where;
    (void)distance;
    (void)buttons;
    return false;
}

bool View::onKeyDown(const KeyEvent& key)
{
    (void)key;
    return false;
}

bool View::hitTest(const CPoint& where) const
{
    return mouseableArea.pointInside(where);
}

void View::setViewSize(const CRect& rect, bool invalidate)
{
    if (rect == size)
        return;
    // Invalidating both before and after the change redraws the old area and the new one.
    if (invalidate)
        invalid();
    // An area that covered the whole view keeps covering it; a smaller one moves along.
    if (mouseableArea == size)
        mouseableArea = rect;
    else
        mouseableArea.offset(rect.left - size.left, rect.top - size.top);
    size = rect;
    if (invalidate)
        invalid();
}

void View::setVisible(bool state)
{
    if (visible == state)
        return;
    // The area is invalidated while the view is still visible when hiding, and once it is visible
    // again when showing.
    if (!state)
        invalid();
    visible = state;
    if (state)
        invalid();
}

void View::setAlphaValue(float value)
{
    if (alpha == value)
        return;
    alpha = value;
    invalid();
}

void View::invalid()
{
    invalidRect(size);
}

void View::invalidRect(const CRect& rect)
{
    // Without a parent, the request reaches a redraw only when this view is the frame; any other
    // view that is not attached drops it.
    if (parent != nullptr)
        parent->invalidLocalRect(rect);
    else if (auto* frame = dynamic_cast<CFrame*>(this))
        frame->invalidLocalRect(rect); // the frame's origin is its own

}

void View::setDirty(bool state)
{
    dirty = state;
    if (state)
        invalid();
}

CFrame* View::getFrame() const
{
    const View* v = this;
    while (v->parent != nullptr)
        v = v->parent;
    // Returns null when the root is not a CFrame, for example in a tree that is not attached.
    return const_cast<CFrame*>(dynamic_cast<const CFrame*>(v));
}

CPoint View::localToFrame(const CPoint& point) const
{
    CPoint p = point;
    // The topmost container (one with no parent) adds nothing. A view in a container at (10,20)
    // under the frame maps (5,5) to (15,25).
    for (const CViewContainer* c = parent; c != nullptr && c->getParentView() != nullptr; c = c->getParentView())
        p.offset(c->getViewSize().left, c->getViewSize().top);
    return p;
}

CPoint View::frameToLocal(const CPoint& point) const
{
    CPoint p = point;
    for (const CViewContainer* c = parent; c != nullptr && c->getParentView() != nullptr; c = c->getParentView())
        p.offset(-c->getViewSize().left, -c->getViewSize().top);
    return p;
}

CRect View::localToFrame(const CRect& rect) const
{
    const CPoint tl = localToFrame(rect.getTopLeft());
    return CRect(tl.x, tl.y, tl.x + rect.getWidth(), tl.y + rect.getHeight());
}

bool View::isDescendantOf(const View* ancestor) const
{
    // A view counts as its own descendant.
    for (const View* v = this; v != nullptr; v = v->parent)
        if (v == ancestor)
            return true;
    return false;
}

void View::attached(CViewContainer* newParent)
{
    parent = newParent;
}

void View::removed()
{
    parent = nullptr;
}

} // namespace tarvex
