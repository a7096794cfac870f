#pragma once

#include "core/Uncopyable.h"
#include "gui/kit/CViewContainer.h"

namespace tarvex {

class ControlListener;

// The container editors build their views in. It tells its listener (an
// editor, not owned, may be null) of every mouse event that reaches it and
// can turn a press inside its drag area into a drag. The drag area is kept
// in the parent's coordinates, like the container's own rectangle, and
// moves with it. User-interface thread only.
class ViewContainer : public CViewContainer, private Uncopyable
{
public:
    // Transparent background.
    ViewContainer(double left, double top, double right, double bottom, ControlListener* listener);

    void setDragEnabled(bool state) { dragEnabled = state; }
    bool isDragEnabled() const { return dragEnabled; }
    bool isDragging() const { return dragging; }
    // `area` in the container's own coordinates.
    void setDragArea(const CRect& area);
    const CRect& getDragArea() const { return dragArea; }
    ControlListener* getListener() const { return listener; }

    void setViewSize(const CRect& rect, bool invalidate = true) override;
    MouseResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    MouseResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    MouseResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;

private:
    bool dragEnabled = false;
    bool dragging = false;
    CRect dragArea;
    ControlListener* listener;
};

} // namespace tarvex
