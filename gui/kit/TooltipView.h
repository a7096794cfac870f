#pragma once

#include "gui/kit/View.h"

#include <string>

namespace tarvex {

// The tooltip box the frame paints over everything after its delay.
class TooltipView : public View
{
public:
    TooltipView();

    // Places the box for `text` near `pointer`, kept inside `bounds`.
    void place(const std::string& text, const CPoint& pointer, const CRect& bounds);
    const std::string& getText() const { return text; }
    void draw(DrawContext& context) override;

private:
    std::string text;
};

} // namespace tarvex
