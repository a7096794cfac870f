/*
 * Draws a rotary control and turns drags, wheel steps and double-clicks into value changes. A
 * value's fraction of the range maps linearly onto an arc that begins at startAngle and spans
 * rangeAngle; draw and valueFromPoint use that mapping in opposite directions. onMouseDown reads
 * the editor's knob mode, opens an edit and records an anchor, onMouseMoved hands each move to
 * dragTo, and onMouseUp closes the edit. Each wheel step is a complete edit of its own.
 */
#include "gui/kit/CKnob.h"

#include "gui/kit/CFrame.h"
#include "gui/kit/DrawContext.h"

#include <algorithm>
#include <cmath>

namespace tarvex {

namespace {
constexpr float twoPi = static_cast<float>(2.0 * M_PI);
}

// With these defaults the minimum sits at 3π/4 (down-left, since y points down) and the arc sweeps
// 3π/2 clockwise, so the maximum is at π/4 (down-right) and the gap is at the bottom.
CKnob::CKnob(const CRect& size, IControlListener* listener, int32_t tag, Bitmap* background, Bitmap* handle,
             const CPoint& offset)
    : CControl(size, listener, tag), background(background), handle(handle), offset(offset),
      startAngle(static_cast<float>(3.0 * M_PI / 4.0)), rangeAngle(static_cast<float>(3.0 * M_PI / 2.0))
{
    if (background != nullptr)
        background->remember();
    if (handle != nullptr)
        handle->remember();
}

CKnob::~CKnob()
{
    if (background != nullptr)
        background->forget();
    if (handle != nullptr)
        handle->forget();
}

void CKnob::draw(DrawContext& context)
{
    if (background != nullptr)
        context.drawBitmap(*background, size, offset);
    const float range = getRange();
    // A zero range draws at the start angle instead of dividing by zero; with the default angles,
    // a value halfway through gives angle 3π/2, pointing straight up.
    const float t = range != 0.0f ? (value - minValue) / range : 0.0f;
    const double angle = t * rangeAngle + startAngle;
    const CPoint c = size.getCenter();
    const double radius = std::min(size.getWidth(), size.getHeight()) / 2.0 - 1.0;
    if (handle != nullptr)
    {
        const double hx = c.x + std::cos(angle) * radius * 0.7 - handle->getWidth() / 2.0;
        const double hy = c.y + std::sin(angle) * radius * 0.7 - handle->getHeight() / 2.0;
        context.drawBitmap(*handle, CRect(hx, hy, hx + handle->getWidth(), hy + handle->getHeight()));
    }
    else
    {
        context.setDrawMode(DrawMode::antiAliased);
        context.setLineWidth(1.0);
        context.setFrameColour(handleColour);
        context.drawLine(c, CPoint(c.x + std::cos(angle) * radius, c.y + std::sin(angle) * radius));
    }
    setDirty(false);
}

float CKnob::angleOf(const CPoint& where) const
{
    const CPoint c = size.getCenter();
    return static_cast<float>(std::atan2(where.y - c.y, where.x - c.x));
}

float CKnob::valueFromPoint(const CPoint& where) const
{
    // d is how far clockwise the pointer is past the start, wrapped into 0 to 2π.
    float d = std::fmod(angleOf(where) - startAngle, twoPi);
    if (d < 0.0f)
        d += twoPi;
    float t = d / rangeAngle;
    // With the defaults the gap middle is 7π/4, straight down: a pointer slightly left of bottom
    // gets the minimum, slightly right or exactly down gets the maximum.
    if (t > 1.0f)
    {
        // In the gap below the knob: the nearer end.
        const float gapMiddle = rangeAngle + (twoPi - rangeAngle) / 2.0f;
        t = d > gapMiddle ? 0.0f : 1.0f;
    }
    return minValue + t * getRange();
}

MouseResult CKnob::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return MouseResult::notHandled;
    if (buttons.isDoubleClick())
    {
        performGesture(getDefaultValue());
        return MouseResult::handledNoCapture;
    }
    mode = kLinearMode;
    if (CFrame* frame = getFrame())
        if (frame->getEditor() != nullptr)
            mode = frame->getEditor()->getKnobMode();
    // Any other mode from the editor is treated as linear.
    if (mode != kCircularMode && mode != kRelativCircularMode)
        mode = kLinearMode;
    // Holds a reference to the knob while beginEdit and the listener calls run.
    SharedReference keep(this);
    beginEdit();
    dragging = true;
    anchor = where;
    anchorValue = value;
    anchorFine = (buttons & CButtonState::kShift);
    lastAngle = angleOf(where);
    // Plain circular mode jumps to the pointer at once; with Shift it moves only relatively.
    if (mode == kCircularMode && !anchorFine)
    {
        const float v = valueFromPoint(where);
        if (v != value)
        {
            setValue(v);
            valueChanged();
        }
    }
    return MouseResult::handled;
}

void CKnob::dragTo(const CPoint& where, const CButtonState& buttons)
{
    const bool fine = (buttons & CButtonState::kShift);
    if (fine != anchorFine)
    {
        // Changing the step size mid-drag goes on from here: no jump.
        anchor = where;
        anchorValue = value;
        anchorFine = fine;
        lastAngle = angleOf(where);
    }
    const float scale = fine ? 1.0f / fineFactor : 1.0f;
    float v = value;
    if (mode == kLinearMode)
    {
        // Example: range 0 to 1 and dragRange 200, dragging up 50 pixels adds 0.25, or 0.025 with
        // Shift.
        v = anchorValue + static_cast<float>((anchor.y - where.y) / dragRange) * getRange() * scale;
    }
    else if (mode == kCircularMode && !fine)
    {
        v = valueFromPoint(where);
    }
    else
    {
        const float a = angleOf(where);
        // atan2 jumps between π and -π on the left side; folding delta into ±π makes a move from
        // 3.1 to -3.1 count as about +0.08 instead of almost a full turn back.
        float delta = a - lastAngle;
        if (delta > static_cast<float>(M_PI))
            delta -= twoPi;
        else if (delta < static_cast<float>(-M_PI))
            delta += twoPi;
        lastAngle = a;
        v = value + delta / rangeAngle * getRange() * scale;
    }
    // Clamped with the bounds taken in either order, so a minimum above the maximum still works.
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    if (v != value)
    {
        setValue(v);
        valueChanged();
    }
}

MouseResult CKnob::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!dragging)
        return MouseResult::notHandled;
    dragTo(where, buttons);
    return MouseResult::handled;
}

MouseResult CKnob::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    (void)where;
    (void)buttons;
    if (!dragging)
        return MouseResult::notHandled;
    dragging = false;
    endEdit();
    return MouseResult::handled;
}

bool CKnob::onWheel(const CPoint& where, float distance, const CButtonState& buttons)
{
    (void)where;
    const float scale = (buttons & CButtonState::kShift) ? 1.0f / fineFactor : 1.0f;
    float v = value + distance * wheelInc * getRange() * scale;
    v = std::clamp(v, std::min(minValue, maxValue), std::max(minValue, maxValue));
    // An unchanged value still consumes the wheel event, without opening an empty edit.
    if (v == value)
        return true;
    SharedReference keep(this);
    beginEdit();
    setValue(v);
    valueChanged();
    endEdit();
    return true;
}

} // namespace tarvex
