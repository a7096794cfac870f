/*
 * Holds a control's float value and range and reports changes and edit gestures to its listener
 * and to the frame's editor. beginEdit and endEdit move a counter, so nested gestures keep the
 * control marked as being edited until the last one ends.
 */
#include "gui/kit/CControl.h"

#include "gui/kit/CFrame.h"

#include <algorithm>

namespace tarvex {

CControl::CControl(const CRect& size, IControlListener* listener, int32_t tag)
    : View(size), listener(listener), tag(tag)
{
}

void CControl::setValue(float newValue)
{
    // Exact comparison, so setting the same value causes no redraw.
    if (newValue == value)
        return;
    value = newValue;
    invalid();
}

float CControl::getValueNormalized() const
{
    const float range = getRange();
    if (range == 0.0f)
        return 0.0f;
    // The result is not clamped: a value of 1.5 in the range 0 to 1 gives 1.5.
    return (value - minValue) / range;
}

void CControl::setValueNormalized(float normalised)
{
    normalised = std::clamp(normalised, 0.0f, 1.0f);
    // With min 20 and max 20000, an input of 0.5 sets the value to 10010.
    setValue(minValue + normalised * getRange());
}

void CControl::bounceValue()
{
    // The value is written directly, with no redraw and no listener call.
    if (value > maxValue)
        value = maxValue;
    else if (value < minValue)
        value = minValue;
}

void CControl::valueChanged()
{
    if (listener != nullptr)
        listener->valueChanged(this);
}

void CControl::beginEdit()
{
    ++editing;
    if (listener != nullptr)
        listener->controlBeginEdit(this);
    if (CFrame* frame = getFrame())
        if (frame->getEditor() != nullptr)
            frame->getEditor()->beginKitEdit(tag);
}

void CControl::endEdit()
{
    --editing;
    if (listener != nullptr)
        listener->controlEndEdit(this);
    if (CFrame* frame = getFrame())
        if (frame->getEditor() != nullptr)
            frame->getEditor()->endKitEdit(tag);
}

void CControl::performGesture(float newValue)
{
    // A listener may drop the control's other references during the gesture.
    SharedReference keep(this);
    beginEdit();
    // Taking min and max first lets a reversed range work: with min 1 and max 0, an input of 2 is
    // clamped to 1.
    setValue(std::clamp(newValue, std::min(minValue, maxValue), std::max(minValue, maxValue)));
    valueChanged();
    endEdit();
}

} // namespace tarvex
