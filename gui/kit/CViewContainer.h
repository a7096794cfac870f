#pragma once

#include "gui/kit/Bitmap.h"
#include "gui/kit/Colour.h"
#include "gui/kit/DrawContext.h"
#include "gui/kit/View.h"

#include <vector>

namespace tarvex {

// A view holding other views in its own coordinates (its top-left corner is
// their origin), drawn over a background colour or bitmap and clipped to it.
// Children are drawn in the order they were added; the mouse goes to the
// topmost child under the pointer.
class CViewContainer : public View
{
public:
    explicit CViewContainer(const CRect& size);
    ~CViewContainer() override;

    // Takes over the caller's reference. False (nothing taken) for null or a
    // view that already has a parent.
    virtual bool addView(View* view);
    // Releases the container's reference; when the view belongs to a frame,
    // the release waits for the end of the frame's idle, so a view may remove
    // itself from inside its own handler. False when `view` is not a child.
    virtual bool removeView(View* view, bool release = true);
    virtual void removeAll(bool release = true);
    int getNbViews() const { return static_cast<int>(children.size()); }
    View* getView(int index) const;
    bool isChild(const View* view) const;

    void setBackgroundColour(const Colour& c);
    const Colour& getBackgroundColour() const { return backgroundColour; }
    // Keeps its own reference; null removes the bitmap.
    void setBackground(Bitmap* bitmap);
    Bitmap* getBackground() const { return background; }
    // How the background colour is drawn: filled, or as a one-pixel frame.
    void setBackgroundDrawStyle(DrawStyle style);

    // The deepest visible, mouse-enabled view under `where` (parent coordinates), or null.
    View* getViewAt(const CPoint& where, bool deep = true) const;
    // The first descendant, in drawing order, that wants the keyboard focus.
    View* findFocusCandidate() const;

    void draw(DrawContext& context) override;
    // Draws the background only; the frame calls draw.
    virtual void drawBackgroundRect(DrawContext& context, const CRect& rect);
    MouseResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    MouseResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    MouseResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, float distance, const CButtonState& buttons) override;
    bool onKeyDown(const KeyEvent& key) override;
    // Asks for a redraw of `rect`, given in this container's coordinates.
    virtual void invalidLocalRect(const CRect& rect);
    bool isContainer() const override { return true; }
    void removed() override;

    // Forgets `view` as the target of a held button (it is being removed).
    void clearMouseDownView(const View* view);

protected:
    // Draws the visible children that meet the clip, each with its alpha.
    void drawChildren(DrawContext& context);

    std::vector<View*> children;
    View* mouseDownView = nullptr;

private:

    Colour backgroundColour = colours::transparent;
    Bitmap* background = nullptr;
    DrawStyle backgroundStyle = DrawStyle::filled;
};

} // namespace tarvex
