#pragma once

#include "core/Event.h"
#include "gui/kit/CBaseObject.h"
#include "gui/kit/CControl.h"
#include "gui/kit/IControlListener.h"
#include "gui/kit/KitGeometry.h"

#include <cstdint>

namespace tarvex {

class ViewContainer;

// Turns the kit's control notifications into operations on control tags.
// Each public operation forwards to a protected hook; editors override the
// operation to route a call elsewhere and the hook to react to it.
// Reference counted as a kit object (count 1 after construction).
// User-interface thread only.
class ControlListener : public IControlListener, public CBaseObject
{
public:
    ControlListener() = default;
    ~ControlListener() override = default;

    // The kit's notifications, by the control's tag. A value that is not a
    // number or infinite arrives as 0.
    void valueChanged(CControl* control) override;
    void controlBeginEdit(CControl* control) override;
    void controlEndEdit(CControl* control) override;

    virtual void beginEdit(int32_t tag);
    virtual void endEdit(int32_t tag);
    virtual void valueChanged(int32_t tag, float value);
    // The hook sees its own copy of the event, holding its own reference to the payload.
    virtual bool handleEvent(const Event& event);
    // Called by view containers that have this listener.
    virtual void mouseDown(ViewContainer* container, CPoint& where, const CButtonState& buttons);
    virtual void mouseUp(ViewContainer* container, CPoint& where, const CButtonState& buttons);
    virtual void mouseMoved(ViewContainer* container, CPoint& where, const CButtonState& buttons);
    virtual void dragStarted(ViewContainer* container, CPoint& where, const CButtonState& buttons);
    virtual void dragMoved(ViewContainer* container, CPoint& where, const CButtonState& buttons);
    virtual void dragEnded(ViewContainer* container, CPoint& where, const CButtonState& buttons);

protected:
    virtual void onValueChanged(int32_t tag, float value);
    virtual void onBeginEdit(int32_t tag);
    virtual void onEndEdit(int32_t tag);
    virtual bool onEvent(const Event& event);
    virtual void onMouseDown(ViewContainer* container, CPoint& where, const CButtonState& buttons);
    virtual void onMouseUp(ViewContainer* container, CPoint& where, const CButtonState& buttons);
    virtual void onMouseMoved(ViewContainer* container, CPoint& where, const CButtonState& buttons);
    virtual void onDragStarted(ViewContainer* container, CPoint& where, const CButtonState& buttons);
    virtual void onDragMoved(ViewContainer* container, CPoint& where, const CButtonState& buttons);
    virtual void onDragEnded(ViewContainer* container, CPoint& where, const CButtonState& buttons);
};

} // namespace tarvex
