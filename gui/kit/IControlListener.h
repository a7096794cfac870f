#pragma once

namespace tarvex {

class CControl;

// Receives a control's value changes and the begin and end of its gestures.
class IControlListener
{
public:
    virtual ~IControlListener() = default;

    virtual void valueChanged(CControl* control) = 0;
    virtual void controlBeginEdit(CControl* control) { (void)control; }
    virtual void controlEndEdit(CControl* control) { (void)control; }
};

} // namespace tarvex
