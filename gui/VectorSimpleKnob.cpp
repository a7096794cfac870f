/*
 * Draws a knob as a stroked circle with a pointer line, using no bitmaps.
 */
#include "gui/VectorSimpleKnob.h"

#include "gui/kit/DrawContext.h"

#include <cmath>

namespace tarvex {

VectorSimpleKnob::VectorSimpleKnob(const CRect& size, IControlListener* listener, int32_t tag)
    : CKnob(size, listener, tag, nullptr, nullptr, CPoint(0.0, 0.0))
{
}

void VectorSimpleKnob::setLineWidth(double width)
{
    lineWidth = width;
    invalid();
}

void VectorSimpleKnob::draw(DrawContext& context)
{
    const double left = size.left;
    const double top = size.top;
    const double w = size.getWidth();
    const double h = size.getHeight();
    const double L = lineWidth;
    // The value's share of its range sweeps rangeAngle from startAngle. With min 0, max 1 and a
    // value of 0.5, the angle is startAngle plus half of rangeAngle.
    const double angle = (value - minValue) / (maxValue - minValue) * rangeAngle + startAngle;

    context.setFrameColour(colours::white);
    context.setDrawMode(DrawMode::antiAliased);
    context.setLineWidth(L);
    context.setLineStyle(LineStyle::solid);
    // The ellipse is inset by half the line width, so the stroke stays inside the view's
    // rectangle.
    context.drawEllipse(CRect(left + L / 2, top + L / 2, left + (w - L) + L / 2, top + (h - L) + L / 2),
                        DrawStyle::stroked);

    context.setLineWidth(L);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // The pointer runs from 10 percent of the radius to the rim less half the line width, starting
    // from the centre of the view.
    context.drawLine(CPoint(left + c * (w / 2) * 0.1 + w / 2 - 0.5, top + s * (h / 2) * 0.1 + h / 2 - 0.5),
                     CPoint(left + c * (w / 2 - L / 2) + w / 2 - 0.5, top + s * (h / 2 - L / 2) + h / 2 - 0.5));
    setDirty(false);
}

} // namespace tarvex
