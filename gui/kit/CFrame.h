#pragma once

#include "gui/kit/CViewContainer.h"
#include "gui/kit/VSTGUIEditorInterface.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvex {

class CNewFileSelector;
class PlatformWindow;
class TooltipView;

// The root of a window's views. It opens as a child of a host's window, as
// a top-level window (parent 0), or not at all (off-screen: tests render it
// to pixels). Views ask for redraws; the frame's idle does all the work
// (events, file selectors, tooltips, drawing the dirty rectangles into its
// back buffer and copying them to the window, releasing removed views) and
// never blocks. User-interface thread only.
class CFrame : public CViewContainer
{
public:
    // `editor` (not owned, may be null) answers the frame's questions.
    CFrame(const CRect& size, VSTGUIEditorInterface* editor);

    // Opens the window; false, with the frame still usable off-screen, when
    // there is no display or `parentWindow` does not exist.
    bool open(void* parentWindow);
    bool isWindowOpen() const;
    // Title of a top-level window; set before open.
    void setWindowTitle(const std::string& title) { windowTitle = title; }
    // Ends running file selectors, closes the window, removes every view and
    // releases the caller's reference to the frame.
    void close();

    void idle();

    VSTGUIEditorInterface* getEditor() const { return editor; }

    // Device pixels per view pixel (1 to 3; a screen at 200 % is 2). Views,
    // mouse positions and dirty rectangles stay in view pixels; the back
    // buffer and the window have the device size. A change resizes the
    // window and redraws everything.
    void setScale(double scale);
    double getScale() const { return scale; }
    int getDeviceWidth() const;
    int getDeviceHeight() const;
    // The device pixels that cover `rect` (view pixels), within the frame.
    CRect toDevice(const CRect& rect) const;

    // One modal view at a time: it takes the caller's reference and then
    // receives all mouse and key input. False (nothing taken) while another
    // one is shown. Null removes and releases the current one.
    bool setModalView(View* view);
    View* getModalView() const { return modalView; }

    // A transient view above everything (an open menu list): it takes all
    // input until it is closed; null closes the current one. Takes the
    // caller's reference.
    void setPopupView(View* view);
    View* getPopupView() const { return popupView; }

    // The view that receives key events; null ends editing.
    void setFocusView(View* view);
    View* getFocusView() const { return focusView; }
    // The focus view changed whether it wants keys (it began or ended editing).
    void focusKeyboardChanged();

    void enableTooltips(bool state, uint32_t delayMilliseconds = 1000);
    // Milliseconds of a monotonic clock; tests replace it.
    void setClock(std::function<uint64_t()> clock);
    uint64_t now() const;

    // The pointer in frame coordinates as the last mouse event left it (also
    // during a drag outside the window); false once it has left the window.
    bool getCurrentMouseLocation(CPoint& where);

    // Keys a host passes through its own calls; false when unused.
    bool onKeyDown(const KeyEvent& key) override;

    // Input from the window (or from a test).
    void platformMouseDown(CPoint where, int32_t buttons, uint64_t timeMilliseconds);
    void platformMouseUp(CPoint where, int32_t buttons);
    void platformMouseMoved(CPoint where, int32_t buttons);
    void platformMouseWheel(CPoint where, float distance, int32_t buttons);
    void platformMouseExited();
    void platformFocusLost();
    void platformExpose(const CRect& rect);
    void platformCloseRequested() { closeRequested = true; }
    void platformWindowLost();
    bool isCloseRequested() const { return closeRequested; }

    // Draws every dirty rectangle into the back buffer (and the window).
    void redraw();
    // Marks everything dirty and redraws.
    void renderAll();
    // The back buffer (RGB24, the frame's device size); created on first use.
    cairo_surface_t* getBackBuffer();
    // One pixel of the back buffer as it was last drawn, in device pixels.
    Colour getPixel(int x, int y);
    bool writePNG(const char* path);
    // The merged rectangles waiting to be drawn.
    const std::vector<CRect>& getDirtyRects() const { return dirtyRects; }

    // Releases `view` at the end of the current (or next) idle.
    void deferRelease(View* view);
    // The frame forgets every pointer to `view` and its children.
    void viewRemoved(View* view);

    // Running selectors are polled from idle; the frame keeps a reference until they end.
    void addFileSelector(CNewFileSelector* selector);
    uintptr_t getTopLevelWindowId();
    uintptr_t getWindowId() const;

    void invalidLocalRect(const CRect& rect) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    MouseResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    MouseResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    MouseResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, float distance, const CButtonState& buttons) override;
    void draw(DrawContext& context) override;

protected:
    ~CFrame() override;

private:
    void emptyGraveyard();
    void pollFileSelectors();
    void endFileSelectors();
    void updateTooltip();
    void hideTooltip();
    View* inputTarget() const;
    // After a change of size or scale: a new back buffer and no dirty
    // rectangles (all of them, when `invalidate`), the window at the new
    // device size.
    void restartDrawing(bool invalidate);

    VSTGUIEditorInterface* editor;
    std::unique_ptr<PlatformWindow> window;
    std::string windowTitle = "Tarvex";
    double scale = 1.0;
    cairo_surface_t* backBuffer = nullptr;
    std::vector<CRect> dirtyRects;
    std::vector<View*> graveyard;
    std::vector<CNewFileSelector*> selectors;
    View* modalView = nullptr;
    View* popupView = nullptr;
    View* focusView = nullptr;
    View* pressedView = nullptr;

    TooltipView* tooltip = nullptr;
    bool tooltipsEnabled = false;
    uint32_t tooltipDelay = 1000;
    View* hoverView = nullptr;
    uint64_t hoverSince = 0;
    bool tooltipDismissed = false;
    std::function<uint64_t()> clock;

    CPoint mouse;
    bool mouseKnown = false;
    uint64_t lastClickTime = 0;
    CPoint lastClickPoint;
    int32_t lastClickButtons = 0;
    bool closeRequested = false;
    bool inIdle = false;
};

} // namespace tarvex
