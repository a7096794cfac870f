/*
 * Test helpers shared by the kit tests. OffscreenFrame owns a frame with no window, bound to a
 * TestEditor and to a clock the test controls, and turns clicks and key presses into calls on that
 * frame. The comparison helpers check colours channel by channel and pictures row by row.
 * decodeFile reads a PNG from disk through Bitmap::decode.
 */
#pragma once

#include "gui/kit/Bitmap.h"
#include "gui/kit/CControl.h"
#include "gui/kit/CFrame.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Declared outside the namespace, where the render tests call it.
bool tarvexResources_KitTestBitmaps();

namespace tarvex {
namespace kittest {

// An editor interface with a settable knob mode.
struct TestEditor : VSTGUIEditorInterface
{
    // Tests set knobMode to switch the mode that controls read through the editor.
    int32_t knobMode = kLinearMode;
    CFrame* frame = nullptr;
    int32_t getKnobMode() const override { return knobMode; }
    CFrame* getFrame() const override { return frame; }
};

// Counts a control's notifications.
struct Recorder : IControlListener
{
    std::vector<std::string> calls;
    std::vector<float> values;
    void valueChanged(CControl* c) override
    {
        calls.push_back("change");
        // calls and values line up only for change entries; begin and end add to calls alone.
        values.push_back(c->getValue());
    }
    void controlBeginEdit(CControl*) override { calls.push_back("begin"); }
    void controlEndEdit(CControl*) override { calls.push_back("end"); }
};

// An off-screen frame with a fake clock, closed at the end of the scope.
class OffscreenFrame
{
public:
    OffscreenFrame(double width, double height) : frame(new CFrame(CRect(0, 0, width, height), &editor))
    {
        editor.frame = frame;
        // The clock reads the clock member through this, so the object must not be copied; tests
        // advance clock to move time forward.
        frame->setClock([this] { return clock; });
    }
    ~OffscreenFrame() { frame->close(); }
    OffscreenFrame(const OffscreenFrame&) = delete;
    OffscreenFrame& operator=(const OffscreenFrame&) = delete;

    CFrame* operator->() const { return frame; }
    CFrame* get() const { return frame; }

    void click(double x, double y, int32_t extra = 0)
    {
        // Each click takes a new, higher time stamp. extra adds further button or modifier bits to
        // the left button.
        frame->platformMouseDown(CPoint(x, y), CButtonState::kLButton | extra, ++time);
        frame->platformMouseUp(CPoint(x, y), extra);
    }

    void key(char32_t c)
    {
        KeyEvent k;
        k.character = c;
        frame->onKeyDown(k);
    }

    void key(VirtualKey v)
    {
        KeyEvent k;
        k.virt = v;
        frame->onKeyDown(k);
    }

    void type(const std::u32string& text)
    {
        for (char32_t c : text)
            key(c);
    }

    TestEditor editor;
    CFrame* frame;
    uint64_t clock = 1000;
    uint64_t time = 10000;
};

inline bool sameColour(const Colour& a, const Colour& b, int tolerance = 0)
{
    // Compares red, green and blue within the tolerance either way; alpha is ignored.
    auto near = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return near(a.red, b.red) && near(a.green, b.green) && near(a.blue, b.blue);
}

// The same pixels in the same format, row for row.
inline bool samePicture(Bitmap* a, Bitmap* b)
{
    cairo_surface_t* sa = a->getSurface();
    cairo_surface_t* sb = b->getSurface();
    if (cairo_image_surface_get_format(sa) != cairo_image_surface_get_format(sb) || a->getWidth() != b->getWidth()
        || a->getHeight() != b->getHeight())
        return false;
    // Only width times four bytes per row are compared, so any padding past a row's pixels may
    // differ.
    const size_t rowBytes = static_cast<size_t>(a->getWidth()) * 4;
    for (int y = 0; y < a->getHeight(); ++y)
        if (std::memcmp(cairo_image_surface_get_data(sa) + y * cairo_image_surface_get_stride(sa),
                        cairo_image_surface_get_data(sb) + y * cairo_image_surface_get_stride(sb), rowBytes)
            != 0)
            return false;
    return true;
}

// A PNG file decoded at run time, or null.
inline Bitmap* decodeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Bitmap::decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

} // namespace kittest
} // namespace tarvex
