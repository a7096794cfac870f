#pragma once

#include "gui/kit/CBaseObject.h"
#include "gui/kit/KeyEvent.h"
#include "gui/kit/KitGeometry.h"

#include <string>

namespace tarvex {

class CFrame;
class CViewContainer;
class DrawContext;

enum class MouseResult
{
    notHandled,
    // Handled; moves and the release go to this view until the button is up.
    handled,
    // Handled; nothing more of this press is wanted.
    handledNoCapture
};

// A rectangle of the window that draws itself and may take the mouse.
// Its rectangle, its mouse-sensitive area and the points of its mouse
// events are in its parent's coordinates. Views are reference counted: a
// container keeps the creator's reference of each view added to it.
// User-interface thread only.
class View : public CBaseObject
{
public:
    explicit View(const CRect& size);
    ~View() override;

    virtual void draw(DrawContext& context);

    virtual MouseResult onMouseDown(CPoint& where, const CButtonState& buttons);
    virtual MouseResult onMouseUp(CPoint& where, const CButtonState& buttons);
    virtual MouseResult onMouseMoved(CPoint& where, const CButtonState& buttons);
    // `distance` is positive for the wheel turned away from the user.
    virtual bool onWheel(const CPoint& where, float distance, const CButtonState& buttons);
    // False when the key is not used, so the host may have it.
    virtual bool onKeyDown(const KeyEvent& key);

    // The point may take the mouse: inside the mouse-sensitive area.
    virtual bool hitTest(const CPoint& where) const;

    const CRect& getViewSize() const { return size; }
    // Moves or resizes the view; the mouse-sensitive area moves with it.
    virtual void setViewSize(const CRect& rect, bool invalidate = true);
    const CRect& getMouseableArea() const { return mouseableArea; }
    void setMouseableArea(const CRect& rect) { mouseableArea = rect; }

    virtual void setVisible(bool state);
    bool isVisible() const { return visible; }
    virtual void setAlphaValue(float alpha);
    float getAlphaValue() const { return alpha; }
    void setMouseEnabled(bool state) { mouseEnabled = state; }
    bool getMouseEnabled() const { return mouseEnabled; }
    void setWantsFocus(bool state) { focusWanted = state; }
    bool wantsFocus() const { return focusWanted; }

    // The tooltip attribute: UTF-8 text, shown by the frame after its delay.
    void setTooltipText(const char* utf8) { tooltip = utf8 != nullptr ? utf8 : ""; }
    const std::string& getTooltipText() const { return tooltip; }

    // Asks for a redraw of the whole view at the next idle.
    void invalid();
    // `rect` is in the parent's coordinates.
    void invalidRect(const CRect& rect);
    // true asks for a redraw; false only records that the view is drawn.
    void setDirty(bool state);
    bool isDirty() const { return dirty; }

    CViewContainer* getParentView() const { return parent; }
    CFrame* getFrame() const;
    // Between the parent's coordinates and the frame's.
    CPoint localToFrame(const CPoint& point) const;
    CPoint frameToLocal(const CPoint& point) const;
    CRect localToFrame(const CRect& rect) const;
    bool isDescendantOf(const View* ancestor) const;

    virtual bool isContainer() const { return false; }
    // Keyboard focus given by the frame; a text field starts or ends editing.
    virtual void takeFocus() {}
    virtual void looseFocus() {}
    // True while the view wants key events (the frame then takes the keyboard).
    virtual bool wantsKeyboard() const { return false; }

    // Called by containers.
    virtual void attached(CViewContainer* newParent);
    virtual void removed();

protected:
    CRect size;
    CRect mouseableArea;

private:
    CViewContainer* parent = nullptr;
    std::string tooltip;
    float alpha = 1.0f;
    bool visible = true;
    bool mouseEnabled = true;
    bool focusWanted = false;
    bool dirty = false;
};

} // namespace tarvex
