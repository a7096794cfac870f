#pragma once

#include "gui/kit/IControlListener.h"
#include "gui/kit/View.h"

#include <cstdint>

namespace tarvex {

// A view with a value in a range, a default value and a tag, that reports
// to a listener: value changes, and the begin and end of each gesture
// (counted, so a control knows whether it is being edited).
class CControl : public View
{
public:
    CControl(const CRect& size, IControlListener* listener = nullptr, int32_t tag = -1);

    virtual void setValue(float newValue);
    float getValue() const { return value; }
    // (value - min) / (max - min); 0 for an empty range.
    virtual float getValueNormalized() const;
    virtual void setValueNormalized(float normalised);
    virtual void setMin(float v) { minValue = v; }
    virtual void setMax(float v) { maxValue = v; }
    float getMin() const { return minValue; }
    float getMax() const { return maxValue; }
    float getRange() const { return maxValue - minValue; }
    virtual void setDefaultValue(float v) { defaultValue = v; }
    float getDefaultValue() const { return defaultValue; }
    // Keeps the value inside the range.
    void bounceValue();

    void setTag(int32_t newTag) { tag = newTag; }
    int32_t getTag() const { return tag; }
    void setListener(IControlListener* l) { listener = l; }
    IControlListener* getListener() const { return listener; }

    // Tells the listener; the frame's editor hears of gestures too.
    virtual void valueChanged();
    virtual void beginEdit();
    virtual void endEdit();
    // How many gestures are open; above 0 while being edited.
    int32_t getEditing() const { return editing; }
    bool isEditing() const { return editing > 0; }

    // Step of one wheel notch, as a share of the range.
    void setWheelInc(float v) { wheelInc = v; }
    float getWheelInc() const { return wheelInc; }

protected:
    // Sets the value (kept in the range) the way a gesture does: begin, change, end.
    void performGesture(float newValue);

    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float defaultValue = 0.5f;
    float wheelInc = 0.1f;

private:
    IControlListener* listener;
    int32_t tag;
    int32_t editing = 0;
};

} // namespace tarvex
