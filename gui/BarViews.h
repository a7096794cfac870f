#pragma once

#include "gui/kit/CTextLabel.h"
#include "gui/kit/Colour.h"

#include <cstdint>

namespace tarvex {

class IControlListener;
class OptionMenu;

// The pieces the window's bars are made of, for every bar drawn in their
// style (the editor's own, and a bar a program adds under them). User-interface
// thread only.
namespace BarViews {

constexpr Colour grey(127, 127, 127, 255);
// The inside of a bar over the frame's black.
constexpr Colour tint(255, 255, 255, 16);
// A bar is 24 pixels high: a black edge around a tinted inside 22 high.
constexpr double height = 24.0;

// A caption: 10-pixel Arial, white, centred, no background and no frame.
CTextLabel* caption(const CRect& r, const char* text);

// The bars' "|": a glyph a little wider than its 3-pixel label, drawn whole
// rather than cut to an ellipsis.
class Separator : public CTextLabel
{
public:
    explicit Separator(const CRect& r);
    void draw(DrawContext& context) override;
};

// A menu of the bars: black, grey frame, 10-pixel Arial, the current entry checked.
OptionMenu* menu(const CRect& r, IControlListener* listener, int32_t tag);

// The pop-up that shows a knob's value while it is turned (above the bar),
// hidden until then.
CTextLabel* valueDisplay(const CRect& r);
// Idle: shows the pop-up at once while it is being edited (with `mayShow`),
// else fades it out a step.
void followEditing(CTextLabel* display, bool mayShow);

} // namespace BarViews

} // namespace tarvex
