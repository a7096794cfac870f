/*
 * Holds child views in a vector whose order is both drawing order and reverse hit order. Events
 * arrive in parent coordinates and are shifted by the container's top-left before reaching
 * children. A child that returns `handled` from onMouseDown is captured in mouseDownView and
 * receives every move and the release until the button comes up. Removal clears that capture and
 * hands the release to the frame when there is one.
 */
#include "gui/kit/CViewContainer.h"

#include "gui/kit/CFrame.h"

#include <algorithm>

namespace tarvex {

CViewContainer::CViewContainer(const CRect& size) : View(size)
{
}

CViewContainer::~CViewContainer()
{
    // Each child is told it was removed before the container's reference is dropped.
    for (View* child : children)
    {
        child->removed();
        child->forget();
    }
    children.clear();
    if (background != nullptr)
        background->forget();
}

bool CViewContainer::addView(View* view)
{
    // Rejects null, already-parented views and the container itself, leaving the reference with
    // the caller.
    if (view == nullptr || view->getParentView() != nullptr || view == this)
        return false;
    children.push_back(view);
    view->attached(this);
    view->invalid();
    return true;
}

bool CViewContainer::removeView(View* view, bool release)
{
    auto it = std::find(children.begin(), children.end(), view);
    if (it == children.end())
        return false;
    // Invalidated while still attached, so the redraw goes to the area it occupied.
    view->invalid();
    CFrame* frame = getFrame();
    if (frame != nullptr)
        frame->viewRemoved(view);
    // Stops mouse-up and move events from reaching a view that is leaving.
    clearMouseDownView(view);
    children.erase(it);
    view->removed();
    if (release)
    {
        if (frame != nullptr)
            frame->deferRelease(view);
        else
            view->forget();
    }
    return true;
}

void CViewContainer::removeAll(bool release)
{
    // Each call erases one child, so the loop ends. Taking from the back avoids shifting the rest.
    while (!children.empty())
        removeView(children.back(), release);
}

View* CViewContainer::getView(int index) const
{
    // Any index outside 0 to getNbViews()-1, for example -1, gives null.
    return index >= 0 && index < getNbViews() ? children[static_cast<size_t>(index)] : nullptr;
}

bool CViewContainer::isChild(const View* view) const
{
    return std::find(children.begin(), children.end(), view) != children.end();
}

void CViewContainer::setBackgroundColour(const Colour& c)
{
    if (backgroundColour == c)
        return;
    backgroundColour = c;
    invalid();
}

void CViewContainer::setBackground(Bitmap* bitmap)
{
    if (bitmap == background)
        return;
    if (bitmap != nullptr)
        bitmap->remember();
    if (background != nullptr)
        background->forget();
    background = bitmap;
    invalid();
}

void CViewContainer::setBackgroundDrawStyle(DrawStyle style)
{
    backgroundStyle = style;
    invalid();
}

View* CViewContainer::getViewAt(const CPoint& where, bool deep) const
{
    const CPoint local(where.x - size.left, where.y - size.top);
    // Walks from the last child, which is drawn on top, so the topmost hit wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        View* v = *it;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local))
            continue;
        if (deep && v->isContainer())
        {
            View* inner = static_cast<CViewContainer*>(v)->getViewAt(local, true);
            // A hit container with no hit child underneath is itself the result.
            return inner != nullptr ? inner : v;
        }
        return v;
    }
    return nullptr;
}

View* CViewContainer::findFocusCandidate() const
{
    // Depth first in drawing order, skipping invisible subtrees. A container is never a candidate
    // itself, only its children are.
    for (View* v : children)
    {
        if (!v->isVisible())
            continue;
        if (!v->isContainer() && v->wantsFocus())
            return v;
        if (v->isContainer())
            if (View* inner = static_cast<CViewContainer*>(v)->findFocusCandidate())
                return inner;
    }
    return nullptr;
}

void CViewContainer::drawBackgroundRect(DrawContext& context, const CRect& rect)
{
    if (background != nullptr)
    {
        context.drawBitmap(*background, rect);
    }
    else if (!backgroundColour.isTransparent())
    {
        context.setLineWidth(1.0);
        context.setDrawMode(DrawMode::aliased);
        context.setFillColour(backgroundColour);
        context.setFrameColour(backgroundColour);
        // Any style other than stroked fills.
        context.drawRect(rect, backgroundStyle == DrawStyle::stroked ? DrawStyle::stroked : DrawStyle::filled);
    }
}

void CViewContainer::draw(DrawContext& context)
{
    // The background is drawn in parent coordinates. Children are then drawn with the origin at
    // the top-left corner and clipped to the container's bounds.
    drawBackgroundRect(context, size);
    context.pushOffset(size.getTopLeft());
    context.pushClip(CRect(0.0, 0.0, size.getWidth(), size.getHeight()));
    drawChildren(context);
    context.popClip();
    context.popOffset();
    setDirty(false);
}

void CViewContainer::drawChildren(DrawContext& context)
{
    const CRect clip = context.getClipRect();
    for (View* child : children)
    {
        const float alpha = child->getAlphaValue();
        // `!(alpha > 0)` also skips a NaN alpha. The clip rect is in the same translated
        // coordinates as the child rects.
        if (!child->isVisible() || !(alpha > 0.0f) || !child->getViewSize().intersects(clip))
            continue;
        if (alpha < 1.0f)
        {
            // A translucent child is drawn into a group and then painted once at its alpha, so its
            // own overlapping parts do not add up.
            context.beginGroup();
            child->draw(context);
            context.endGroup(alpha);
        }
        else
        {
            child->draw(context);
        }
    }
}

MouseResult CViewContainer::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    const CPoint local(where.x - size.left, where.y - size.top);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        View* v = *it;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local))
            continue;
        // Each child gets its own copy, since a handler may change the point.
        CPoint p = local;
        const MouseResult result = v->onMouseDown(p, buttons);
        if (result == MouseResult::notHandled)
            continue;
        // The handler may have removed the view (a dialog's button closing its dialog).
        if (result == MouseResult::handled && isChild(v))
            mouseDownView = v;
        return result;
    }
    return MouseResult::notHandled;
}

MouseResult CViewContainer::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    View* v = mouseDownView;
    // Cleared before the call, so a re-entrant event during onMouseUp finds no capture.
    mouseDownView = nullptr;
    if (v == nullptr)
        return MouseResult::notHandled;
    CPoint p(where.x - size.left, where.y - size.top);
    v->onMouseUp(p, buttons);
    return MouseResult::handled;
}

MouseResult CViewContainer::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    CPoint local(where.x - size.left, where.y - size.top);
    // While a button is held, every move goes to the captured child, wherever the pointer is.
    if (mouseDownView != nullptr)
    {
        mouseDownView->onMouseMoved(local, buttons);
        return MouseResult::handled;
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        View* v = *it;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local))
            continue;
        CPoint p = local;
        if (v->onMouseMoved(p, buttons) != MouseResult::notHandled)
            return MouseResult::handled;
    }
    return MouseResult::notHandled;
}

bool CViewContainer::onWheel(const CPoint& where, float distance, const CButtonState& buttons)
{
    const CPoint local(where.x - size.left, where.y - size.top);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        View* v = *it;
        if (!v->isVisible() || !v->getMouseEnabled() || !v->hitTest(local))
            continue;
        if (v->onWheel(local, distance, buttons))
            return true;
    }
    return false;
}

bool CViewContainer::onKeyDown(const KeyEvent& key)
{
    (void)key;
    return false;
}

void CViewContainer::invalidLocalRect(const CRect& rect)
{
    if (!isVisible())
        return;
    CRect r = rect;
    // Clipped to the container's bounds, then moved to parent coordinates. For example, a
    // container at (100,50) sized 200x100 turns (-10,0,30,20) into (100,50,130,70).
    r.bound(CRect(0.0, 0.0, size.getWidth(), size.getHeight()));
    if (r.isEmpty())
        return;
    r.offset(size.left, size.top);
    invalidRect(r);
}

void CViewContainer::removed()
{
    mouseDownView = nullptr;
    View::removed();
}

void CViewContainer::clearMouseDownView(const View* view)
{
    // Clears the capture when isDescendantOf reports the held view lies under `view`.
    if (mouseDownView != nullptr && mouseDownView->isDescendantOf(view))
        mouseDownView = nullptr;
}

} // namespace tarvex
