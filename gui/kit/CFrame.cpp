/*
 * Acts as the root container. The frame owns the platform window, a back buffer, a list of dirty
 * rectangles, a tooltip, the focus, modal and popup views, and any running file selectors.
 * Platform events enter through the platform* methods, which record the pointer, detect double
 * clicks and call onMouse*. There a popup, then a modal view, takes input before normal container
 * dispatch. Invalidations collect as disjoint local rectangles. idle runs the editor hook, window
 * events, selectors and the tooltip, then redraws only the dirty areas into the back buffer at the
 * current scale, presents them, and releases views whose release was deferred.
 */
#include "gui/kit/CFrame.h"

#include "gui/kit/CNewFileSelector.h"
#include "gui/kit/PlatformWindow.h"
#include "gui/kit/TooltipView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace tarvex {

namespace {

// A second press counts as a double click within 400 ms and less than 4 pixels from the first on
// each axis.
constexpr uint64_t doubleClickMilliseconds = 400;
constexpr double doubleClickDistance = 4.0;
// Beyond this many separate rectangles one bounding rectangle is cheaper.
constexpr size_t maxDirtyRects = 16;

// A steady clock, so changing the wall clock does not affect double clicks or tooltip delays.
uint64_t steadyMilliseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Shared edges count as touching, so (0, 0, 10, 10) and (10, 0, 20, 10) merge into one rectangle.
bool touches(const CRect& a, const CRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace

// The frame's rectangle always starts at (0, 0). The tooltip starts with the count of 1 that the
// destructor gives back.
CFrame::CFrame(const CRect& frameSize, VSTGUIEditorInterface* editor)
    : CViewContainer(CRect(0.0, 0.0, frameSize.getWidth(), frameSize.getHeight())), editor(editor),
      tooltip(new TooltipView()), clock(steadyMilliseconds)
{
    setBackgroundColour(colours::black);
    // Marks the whole frame dirty, so the first redraw paints everything.
    invalidLocalRect(size);
}

CFrame::~CFrame()
{
    endFileSelectors();
    // Cleared by assignment, so no view is told it lost focus during destruction.
    focusView = nullptr;
    removeAll(true);
    // Runs after removeAll, so views deferred while children are removed are released as well.
    emptyGraveyard();
    dropBackBuffer();
    window.reset();
    tooltip->forget();
}

bool CFrame::open(void* parentWindow)
{
    // A second call creates no new window; it only reports whether the existing one is alive.
    if (window != nullptr)
        return window->isAlive();
    window = PlatformWindow::create(*this, reinterpret_cast<uintptr_t>(parentWindow), windowTitle);
    // Everything is drawn again, into a back buffer the window may provide,
    // made now so that the server takes in its memory while the content is
    // built.
    dropBackBuffer();
    invalidLocalRect(size);
    if (window != nullptr && window->isAlive())
        getBackBuffer();
    // True whenever a window object was created, even if it is no longer alive.
    return window != nullptr;
}

bool CFrame::isWindowOpen() const
{
    return window != nullptr && window->isAlive();
}

void CFrame::close()
{
    endFileSelectors();
    setFocusView(nullptr);
    hideTooltip();
    // The back buffer first: the window passes on what it shares with the server.
    dropBackBuffer();
    window.reset();
    removeAll(true);
    emptyGraveyard();
    // Gives back the creator's reference; the frame may be deleted here, so nothing may follow
    // that touches it.
    forget();
}

void CFrame::idle()
{
    // A nested idle, started from the editor hook or event processing, returns at once.
    if (inIdle)
        return;
    inIdle = true;
    // Events handled below may close the frame, which calls forget.
    SharedReference keep(this);
    if (editor != nullptr)
        editor->onKitIdle();
    if (window != nullptr)
        window->processEvents();
    pollFileSelectors();
    updateTooltip();
    // Runs after updateTooltip, so a tooltip shown now is painted in the same pass; deferred views
    // are released only after drawing.
    redraw();
    emptyGraveyard();
    if (window != nullptr)
        window->flush();
    inIdle = false;
}

bool CFrame::setModalView(View* view)
{
    // A null view removes the current modal view, if there is one.
    if (view == nullptr)
    {
        if (modalView != nullptr)
            removeView(modalView, true);
        return true;
    }
    // Only one modal view at a time; false when one is already up or it cannot be added.
    if (modalView != nullptr || !addView(view))
        return false;
    setPopupView(nullptr);
    hideTooltip();
    modalView = view;
    // Focus goes to the container's focus candidate, or to the view itself if it wants focus.
    View* candidate = view->isContainer() ? static_cast<CViewContainer*>(view)->findFocusCandidate()
                                          : (view->wantsFocus() ? view : nullptr);
    setFocusView(candidate);
    return true;
}

void CFrame::setPopupView(View* view)
{
    // A new popup replaces the previous one.
    if (popupView != nullptr)
        removeView(popupView, true);
    if (view != nullptr && addView(view))
    {
        hideTooltip();
        popupView = view;
    }
    focusKeyboardChanged();
}

void CFrame::setFocusView(View* view)
{
    if (view == focusView)
        return;
    View* old = focusView;
    // Set before looseFocus, so the old view already sees that it has lost focus.
    focusView = view;
    if (old != nullptr)
    {
        SharedReference keep(old);
        old->looseFocus();
    }
    // looseFocus may move focus elsewhere; then the new view is not sent takeFocus.
    if (view != nullptr && focusView == view)
        view->takeFocus();
    focusKeyboardChanged();
}

void CFrame::focusKeyboardChanged()
{
    // An open menu list takes keys too (arrows, Return, Escape).
    const bool wanted = (focusView != nullptr && focusView->wantsKeyboard()) || popupView != nullptr;
    if (window == nullptr)
        return;
    window->setKeyboardWanted(wanted);
    if (wanted)
        window->grabKeyboardFocus();
    else
        window->releaseKeyboardFocus();
}

void CFrame::enableTooltips(bool state, uint32_t delayMilliseconds)
{
    tooltipsEnabled = state;
    tooltipDelay = delayMilliseconds;
    if (!state)
        hideTooltip();
}

void CFrame::setClock(std::function<uint64_t()> newClock)
{
    // An empty function restores the steady clock.
    clock = newClock ? std::move(newClock) : std::function<uint64_t()>(steadyMilliseconds);
}

uint64_t CFrame::now() const
{
    return clock();
}

bool CFrame::getCurrentMouseLocation(CPoint& where)
{
    // Pointer motion is selected on the window, so the last event tells
    // where it is without a round trip to the server.
    if (mouseKnown)
        where = mouse;
    return mouseKnown;
}

View* CFrame::inputTarget() const
{
    return popupView != nullptr ? popupView : modalView;
}

bool CFrame::onKeyDown(const KeyEvent& key)
{
    SharedReference keep(this);
    // Keys go to the popup if there is one, otherwise to the focus view. If that view does not
    // handle them, the modal view gets a turn, unless it was already the target.
    View* target = popupView != nullptr ? popupView : focusView;
    if (target != nullptr)
    {
        SharedReference keepTarget(target);
        if (target->onKeyDown(key))
            return true;
    }
    if (modalView != nullptr && modalView != target)
        return modalView->onKeyDown(key);
    return false;
}

void CFrame::platformMouseDown(CPoint where, int32_t buttons, uint64_t time)
{
    SharedReference keep(this);
    mouse = where;
    mouseKnown = true;
    hideTooltip();
    // Stops the tooltip from coming back for this view until the pointer moves to another view.
    tooltipDismissed = true;
    const int32_t button = buttons & CButtonState::kButtonsMask;
    // Example: a press at 1000 ms at (10, 10), then the same buttons at 1300 ms at (12, 11), is a
    // double click.
    if (lastClickTime != 0 && time - lastClickTime < doubleClickMilliseconds && button == lastClickButtons
        && std::fabs(where.x - lastClickPoint.x) < doubleClickDistance
        && std::fabs(where.y - lastClickPoint.y) < doubleClickDistance)
    {
        buttons |= CButtonState::kDoubleClick;
        lastClickTime = 0; // a third click starts a new pair
    }
    else
    {
        // Zero means there is no earlier click, so a time of 0 is stored as 1.
        lastClickTime = time == 0 ? 1 : time;
    }
    lastClickPoint = where;
    lastClickButtons = button;
    CPoint p = where;
    onMouseDown(p, CButtonState(buttons));
}

void CFrame::platformMouseUp(CPoint where, int32_t buttons)
{
    SharedReference keep(this);
    mouse = where;
    mouseKnown = true;
    CPoint p = where;
    onMouseUp(p, CButtonState(buttons));
}

void CFrame::platformMouseMoved(CPoint where, int32_t buttons)
{
    SharedReference keep(this);
    mouse = where;
    mouseKnown = true;
    if (tooltipsEnabled)
    {
        // With a popup or modal view up, only views inside it can show a tooltip. The search
        // climbs to the nearest ancestor that has tooltip text, and entering a different view
        // restarts the delay.
        View* hit = nullptr;
        View* scope = inputTarget();
        if (scope == nullptr)
            hit = getViewAt(where);
        else if (scope->hitTest(where))
            hit = scope->isContainer() ? static_cast<CViewContainer*>(scope)->getViewAt(where) : scope;
        while (hit != nullptr && hit->getTooltipText().empty())
            hit = hit->getParentView();
        if (hit != hoverView)
        {
            hideTooltip();
            hoverView = hit;
            hoverSince = now();
            tooltipDismissed = false;
        }
    }
    CPoint p = where;
    onMouseMoved(p, CButtonState(buttons));
}

void CFrame::platformMouseWheel(CPoint where, float distance, int32_t buttons)
{
    SharedReference keep(this);
    hideTooltip();
    onWheel(where, distance, CButtonState(buttons));
}

void CFrame::platformMouseExited()
{
    hoverView = nullptr;
    hideTooltip();
    mouseKnown = false;
}

void CFrame::platformFocusLost()
{
    SharedReference keep(this);
    setFocusView(nullptr);
}

void CFrame::platformExpose(const CRect& rect)
{
    if (backBuffer != nullptr && window != nullptr)
    {
        // An expose is answered by presenting pixels that are already drawn. Without a back
        // buffer, the area is drawn at the next idle.
        window->present(backBuffer, {toDevice(rect)});
    }
    else
    {
        invalidLocalRect(rect);
    }
}

void CFrame::platformWindowLost()
{
    // The window went with its parent or its display: nothing to present to any more.
    hoverView = nullptr;
    mouseKnown = false;
}

MouseResult CFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (popupView != nullptr)
    {
        // A click outside the popup closes it and is consumed.
        if (!popupView->hitTest(where))
        {
            setPopupView(nullptr);
            return MouseResult::handled;
        }
        View* popup = popupView;
        const MouseResult result = popup->onMouseDown(where, buttons);
        // The handler may remove the popup, so it is tracked only if it is still a child.
        if (result == MouseResult::handled && isChild(popup))
            mouseDownView = popup;
        return MouseResult::handled;
    }
    // A click anywhere but on the view being edited ends the edit.
    if (focusView != nullptr && getViewAt(where) != focusView)
        setFocusView(nullptr);
    if (modalView != nullptr)
    {
        View* modal = modalView;
        // Clicks outside the modal view are consumed and go nowhere.
        if (!modal->getMouseEnabled() || !modal->hitTest(where))
            return MouseResult::handled;
        SharedReference keep(modal);
        const MouseResult result = modal->onMouseDown(where, buttons);
        if (result == MouseResult::handled && isChild(modal))
            mouseDownView = modal;
        return MouseResult::handled;
    }
    return CViewContainer::onMouseDown(where, buttons);
}

MouseResult CFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    return CViewContainer::onMouseUp(where, buttons);
}

MouseResult CFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    // While a press is tracked, moves take the base container's path. Otherwise an input target
    // gets moves only while the pointer is over it, and the views behind it get none.
    if (mouseDownView == nullptr)
    {
        if (View* target = inputTarget())
        {
            if (target->hitTest(where))
                target->onMouseMoved(where, buttons);
            return MouseResult::handled;
        }
    }
    return CViewContainer::onMouseMoved(where, buttons);
}

bool CFrame::onWheel(const CPoint& where, float distance, const CButtonState& buttons)
{
    // With a popup or modal view up, only that view gets the wheel, and only while the pointer is
    // over it.
    if (View* target = inputTarget())
        return target->hitTest(where) && target->onWheel(where, distance, buttons);
    return CViewContainer::onWheel(where, distance, buttons);
}

void CFrame::invalidLocalRect(const CRect& rect)
{
    CRect r = rect;
    // Rounded to whole coordinates and bounded to the frame, so an off-frame rectangle adds
    // nothing.
    r.makeIntegral();
    r.bound(CRect(0.0, 0.0, size.getWidth(), size.getHeight()));
    if (r.isEmpty())
        return;
    // Merge with every rectangle it touches, repeatedly, so the list stays disjoint.
    bool merged = true;
    // The merged rectangle has grown, so the scan restarts: dirty (0, 0, 10, 10) plus a new (10,
    // 5, 30, 20) becomes (0, 0, 30, 20), which is then tested against the rest.
    while (merged)
    {
        merged = false;
        for (auto it = dirtyRects.begin(); it != dirtyRects.end(); ++it)
        {
            if (touches(*it, r))
            {
                r.unite(*it);
                dirtyRects.erase(it);
                merged = true;
                break;
            }
        }
    }
    dirtyRects.push_back(r);
    // A 17th rectangle collapses the list into one bounding rectangle.
    if (dirtyRects.size() > maxDirtyRects)
    {
        CRect all;
        for (const CRect& d : dirtyRects)
            all.unite(d);
        dirtyRects.assign(1, all);
    }
}

void CFrame::setViewSize(const CRect& rect, bool invalidate)
{
    const CRect newSize(0.0, 0.0, rect.getWidth(), rect.getHeight());
    // Only width and height matter: the frame stays at the origin, and the editor may refuse the
    // change.
    if (newSize == size)
        return;
    if (editor != nullptr && !editor->beforeSizeChange(newSize, size))
        return;
    size = newSize;
    mouseableArea = newSize;
    restartDrawing(invalidate);
}

void CFrame::setScale(double newScale)
{
    // Accepts scales from 1 to 3; the negated comparison also rejects NaN.
    if (!(newScale >= 1.0 && newScale <= 3.0) || newScale == scale)
        return;
    scale = newScale;
    // Its rectangle is redrawn with everything else.
    hideTooltip();
    restartDrawing(true);
}

void CFrame::restartDrawing(bool invalidate)
{
    // The old buffer has the wrong device size, and the old dirty rectangles are covered by the
    // optional full invalidation.
    dropBackBuffer();
    dirtyRects.clear();
    if (window != nullptr)
        window->setSize(getDeviceWidth(), getDeviceHeight());
    if (invalidate)
        invalidLocalRect(size);
}

int CFrame::getDeviceWidth() const
{
    // Rounded to the nearest pixel: 301 wide at scale 1.5 gives 451.5, which becomes 452.
    return static_cast<int>(std::lround(size.getWidth() * scale));
}

int CFrame::getDeviceHeight() const
{
    return static_cast<int>(std::lround(size.getHeight() * scale));
}

CRect CFrame::toDevice(const CRect& rect) const
{
    // Rounded outward: (10.3, 0, 20.2, 5) at scale 1.5 becomes (15, 0, 31, 8).
    CRect r(std::floor(rect.left * scale), std::floor(rect.top * scale), std::ceil(rect.right * scale),
            std::ceil(rect.bottom * scale));
    r.bound(CRect(0.0, 0.0, getDeviceWidth(), getDeviceHeight()));
    return r;
}

cairo_surface_t* CFrame::getBackBuffer()
{
    // A buffer from the window comes first; otherwise an RGB24 image surface of device size is
    // made.
    if (backBuffer == nullptr && window != nullptr && window->isAlive())
        backBuffer = window->createBackBuffer(getDeviceWidth(), getDeviceHeight());
    if (backBuffer == nullptr)
        backBuffer = cairo_image_surface_create(CAIRO_FORMAT_RGB24, getDeviceWidth(), getDeviceHeight());
    return backBuffer;
}

void CFrame::dropBackBuffer()
{
    if (backBuffer == nullptr)
        return;
    cairo_surface_destroy(backBuffer);
    backBuffer = nullptr;
}

void CFrame::draw(DrawContext& context)
{
    const Colour& bg = getBackgroundColour();
    // Alpha is forced to 255, so earlier pixels in the buffer never show through.
    context.setFillColour(Colour(bg.red, bg.green, bg.blue, 255));
    context.drawRect(size, DrawStyle::filled);
    if (getBackground() != nullptr)
        context.drawBitmap(*getBackground(), size);
    // The frame's origin is the surface's, so its children draw without an offset.
    drawChildren(context);
    if (tooltip->isVisible() && !tooltip->getText().empty())
        tooltip->draw(context);
    setDirty(false);
}

void CFrame::redraw()
{
    if (dirtyRects.empty())
        return;
    cairo_surface_t* surface = getBackBuffer();
    // If the surface failed, the rectangles are dropped instead of kept for the next idle.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        dirtyRects.clear();
        return;
    }
    // Drawing may ask for more; that waits for the next idle.
    std::vector<CRect> rects;
    // Rectangles invalidated while drawing collect in the emptied list.
    rects.swap(dirtyRects);
    if (window != nullptr)
        window->waitUntilPresented();
    // Clipped to whole device pixels, so that a rectangle redrawn alone gives
    // the pixels a full redraw gives, at any scale.
    for (CRect& r : rects)
        r = toDevice(r);
    {
        DrawContext context(surface, scale);
        cairo_t* cr = context.getCairo();
        // The rectangles are in device pixels, so they are added under the identity matrix.
        // Cairo's path is not part of the saved state, so it survives the restore, and the clip
        // uses the context's own scale.
        cairo_save(cr);
        cairo_identity_matrix(cr);
        for (const CRect& r : rects)
            cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
        cairo_restore(cr);
        cairo_clip(cr);
        draw(context);
    }
    // Flushed so the window sees the finished pixels.
    cairo_surface_flush(surface);
    if (window != nullptr && window->isAlive())
        window->present(surface, rects);
}

void CFrame::waitUntilShown()
{
    if (window != nullptr)
        window->waitUntilPresented();
}

void CFrame::renderAll()
{
    invalidLocalRect(size);
    // Draws the whole frame synchronously.
    redraw();
}

Colour CFrame::getPixel(int x, int y)
{
    cairo_surface_t* surface = getBackBuffer();
    cairo_surface_flush(surface);
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(surface) || y >= cairo_image_surface_get_height(surface))
        return colours::transparent;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t pixel;
    // Reads one 32-bit word at x * 4 bytes into the row. Red, green and blue come from bits 16, 8
    // and 0, and alpha is reported as 255.
    std::memcpy(&pixel, data + y * stride + x * 4, sizeof(pixel));
    return Colour(static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel),
                  255);
}

bool CFrame::writePNG(const char* path)
{
    cairo_surface_t* surface = getBackBuffer();
    cairo_surface_flush(surface);
    return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
}

void CFrame::deferRelease(View* view)
{
    // The reference is given up at the next emptyGraveyard, after the current event or drawing
    // pass.
    graveyard.push_back(view);
}

void CFrame::emptyGraveyard()
{
    // Releasing a view may defer more views, so the loop runs until the list stays empty.
    while (!graveyard.empty())
    {
        std::vector<View*> dead;
        dead.swap(graveyard);
        for (View* v : dead)
            v->forget();
    }
}

void CFrame::viewRemoved(View* view)
{
    // Clears each pointer that refers to the removed view or to any view inside it.
    if (modalView != nullptr && modalView->isDescendantOf(view))
        modalView = nullptr;
    if (popupView != nullptr && popupView->isDescendantOf(view))
        popupView = nullptr;
    if (hoverView != nullptr && hoverView->isDescendantOf(view))
    {
        hoverView = nullptr;
        hideTooltip();
    }
    if (focusView != nullptr && focusView->isDescendantOf(view))
        setFocusView(nullptr);
}

void CFrame::updateTooltip()
{
    // A tooltip appears once per visit after the delay, and never while a popup is open.
    if (!tooltipsEnabled || hoverView == nullptr || tooltipDismissed || popupView != nullptr)
        return;
    if (tooltip->isVisible() && !tooltip->getText().empty())
        return;
    if (now() - hoverSince < tooltipDelay)
        return;
    tooltip->place(hoverView->getTooltipText(), mouse, size);
    tooltip->setVisible(true);
    invalidLocalRect(tooltip->getViewSize());
    tooltipDismissed = true; // shown once per visit of a view
}

void CFrame::hideTooltip()
{
    // Empty text means the tooltip is hidden.
    if (tooltip->getText().empty())
        return;
    // The rectangle it was drawn in, wherever the pointer is now.
    invalidLocalRect(tooltip->getViewSize());
    tooltip->place("", CPoint(), CRect());
}

void CFrame::addFileSelector(CNewFileSelector* selector)
{
    // The frame keeps its own reference until poll reports that the selector is done.
    selector->remember();
    selectors.push_back(selector);
}

void CFrame::pollFileSelectors()
{
    if (selectors.empty())
        return;
    // Iterates over a copy, so erasing finished selectors from the list does not disturb the loop.
    std::vector<CNewFileSelector*> running = selectors;
    for (CNewFileSelector* s : running)
    {
        if (s->poll())
        {
            selectors.erase(std::find(selectors.begin(), selectors.end(), s));
            s->forget();
        }
    }
}

void CFrame::endFileSelectors()
{
    std::vector<CNewFileSelector*> running;
    // The list is emptied before any selector is terminated.
    running.swap(selectors);
    for (CNewFileSelector* s : running)
    {
        s->terminate();
        s->forget();
    }
}

uintptr_t CFrame::getTopLevelWindowId()
{
    // 0 when there is no live window.
    return window != nullptr && window->isAlive() ? window->getTopLevelId() : 0;
}

uintptr_t CFrame::getWindowId() const
{
    return window != nullptr && window->isAlive() ? window->getWindowId() : 0;
}

} // namespace tarvex
