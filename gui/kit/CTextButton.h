#pragma once

#include "gui/kit/CControl.h"
#include "gui/kit/Colour.h"
#include "gui/kit/Font.h"
#include "gui/kit/Gradient.h"

#include <string>

namespace tarvex {

// A button with a title over a gradient, drawn with its highlighted colours
// while its value is at the top of the range.
class CTextButton : public CControl
{
public:
    enum Style : int32_t
    {
        // The value is 1 while the button is held and returns to 0 on release;
        // the press and the release are one gesture.
        kKickStyle = 0,
        // Each click flips the value, as one gesture.
        kOnOffStyle = 1
    };

    CTextButton(const CRect& size, IControlListener* listener, int32_t tag, const char* title,
                int32_t style = kKickStyle);
    ~CTextButton() override;

    void setTitle(const char* utf8);
    const std::string& getTitle() const { return title; }
    void setFont(const Font& f);
    const Font& getFont() const { return font; }
    void setTextColour(const Colour& c);
    void setTextColourHighlighted(const Colour& c);
    void setFrameColour(const Colour& c);
    void setFrameColourHighlighted(const Colour& c);
    const Colour& getTextColour() const { return textColour; }
    const Colour& getTextColourHighlighted() const { return textColourHighlighted; }
    const Colour& getFrameColour() const { return frameColour; }
    const Colour& getFrameColourHighlighted() const { return frameColourHighlighted; }
    // The button keeps its own reference; null draws no background.
    void setGradient(Gradient* g);
    void setGradientHighlighted(Gradient* g);
    Gradient* getGradient() const { return gradient; }
    Gradient* getGradientHighlighted() const { return gradientHighlighted; }
    void setRoundRadius(double r);
    double getRoundRadius() const { return roundRadius; }
    void setFrameWidth(double w);
    int32_t getStyle() const { return style; }
    bool isHighlighted() const { return value == maxValue; }

    void draw(DrawContext& context) override;
    MouseResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    MouseResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

private:
    std::string title;
    Font font = Font::arial(12);
    Colour textColour = colours::black;
    Colour textColourHighlighted = colours::white;
    Colour frameColour = colours::black;
    Colour frameColourHighlighted = colours::black;
    Gradient* gradient = nullptr;
    Gradient* gradientHighlighted = nullptr;
    double roundRadius = 5.0;
    double frameWidth = 1.0;
    int32_t style;
    bool pressed = false;
};

} // namespace tarvex
