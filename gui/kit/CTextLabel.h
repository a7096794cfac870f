#pragma once

#include "gui/kit/CControl.h"
#include "gui/kit/Colour.h"
#include "gui/kit/DrawContext.h"
#include "gui/kit/Font.h"

#include <string>

namespace tarvex {

// One line of text over an optional background and frame. Text that does
// not fit is cut and ends (or, with truncateHead, starts) with an ellipsis.
class CTextLabel : public CControl
{
public:
    enum Style : int32_t
    {
        // The frame is not drawn, whatever its colour.
        kNoFrame = 1
    };

    enum class Truncate
    {
        tail,
        head
    };

    CTextLabel(const CRect& size, const char* text = nullptr, Bitmap* background = nullptr, int32_t style = 0);
    ~CTextLabel() override;

    virtual void setText(const char* utf8);
    const std::string& getText() const { return text; }

    void setFont(const Font& f);
    const Font& getFont() const { return font; }
    void setFontColour(const Colour& c);
    const Colour& getFontColour() const { return fontColour; }
    void setBackColour(const Colour& c);
    const Colour& getBackColour() const { return backColour; }
    void setFrameColour(const Colour& c);
    const Colour& getFrameColour() const { return frameColour; }
    void setHoriAlign(HoriAlign a);
    HoriAlign getHoriAlign() const { return horiAlign; }
    void setStyle(int32_t s);
    int32_t getStyle() const { return style; }
    // Space kept free left and right of the text (x) and above it (y).
    void setTextInset(const CPoint& inset);
    const CPoint& getTextInset() const { return textInset; }
    void setAntialias(bool state) { antialias = state; }
    void setTruncateMode(Truncate mode);
    void setViewSize(const CRect& rect, bool invalidate = true) override;

    void draw(DrawContext& context) override;

    // `text` cut with an ellipsis to fit `width` pixels in `font`.
    static std::string truncated(const std::string& text, const Font& font, double width, Truncate mode);

protected:
    void drawBack(DrawContext& context);
    CRect textRect() const;

    std::string text;
    Font font = Font::arial(12);
    Colour fontColour = colours::white;
    Colour backColour = colours::black;
    Colour frameColour = colours::black;
    HoriAlign horiAlign = HoriAlign::centre;
    CPoint textInset;
    Bitmap* background;
    int32_t style;
    bool antialias = true;
    Truncate truncateMode = Truncate::tail;

private:
    // The cut text, valid while the text, font and width stay the same.
    std::string shown;
    bool shownValid = false;
};

} // namespace tarvex
