#pragma once

#include "gui/kit/Bitmap.h"
#include "gui/kit/CControl.h"
#include "gui/kit/Colour.h"

namespace tarvex {

// A rotary control. The frame's editor chooses how dragging works (linear:
// up and down; circular: the pointer's angle; relative circular: turning
// by the angle moved). Shift gives fine steps from where the pointer is,
// without a jump; the wheel moves by the wheel step; a double-click returns
// to the default value as one gesture.
class CKnob : public CControl
{
public:
    // Either bitmap may be null; both are kept with their own references.
    CKnob(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* background, Bitmap* handle,
          const CPoint& offset = CPoint());
    ~CKnob() override;

    void draw(DrawContext& context) override;
    MouseResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    MouseResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    MouseResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, float distance, const CButtonState& buttons) override;

    // Radians; 0 points right and angles turn clockwise (y points down).
    void setStartAngle(float a) { startAngle = a; }
    float getStartAngle() const { return startAngle; }
    void setRangeAngle(float a) { rangeAngle = a; }
    float getRangeAngle() const { return rangeAngle; }
    // Pixels of vertical drag for the whole range in linear mode.
    void setDragRange(double pixels) { dragRange = pixels; }
    void setHandleColour(const Colour& c) { handleColour = c; }
    Bitmap* getBackground() const { return background; }

    // Shift divides every movement by this.
    static constexpr float fineFactor = 10.0f;
    static constexpr double defaultDragRange = 200.0;

protected:
    // The value whose angle is the pointer's angle around the centre.
    float valueFromPoint(const CPoint& where) const;
    float angleOf(const CPoint& where) const;

    Bitmap* background;
    Bitmap* handle;
    CPoint offset;
    float startAngle;
    float rangeAngle;
    Colour handleColour = colours::white;

private:
    void dragTo(const CPoint& where, const CButtonState& buttons);

    double dragRange = defaultDragRange;
    bool dragging = false;
    int32_t mode = 2;
    CPoint anchor;
    float anchorValue = 0.0f;
    bool anchorFine = false;
    float lastAngle = 0.0f;
};

} // namespace tarvex
