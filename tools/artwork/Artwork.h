// The product's bitmaps. Each function returns a new Cairo image surface (ARGB32) that
// the caller destroys.
#pragma once

#include <cairo.h>

namespace tarvex::artwork {

class PrintFont;

// Pointer angle of filmstrip frame i, in degrees clockwise from 12 o'clock.
double knobFrameAngle(int frame);

cairo_surface_t* drawKnobStrip();
cairo_surface_t* drawMetalSwitch();
cairo_surface_t* drawFootswitch();
// The application icon, size x size pixels.
cairo_surface_t* drawIcon(int size);

struct PanelPictures {
    cairo_surface_t* background = nullptr;
    cairo_surface_t* panel = nullptr;
};
// The wrapper background and the front panel are cut from one scene, so that the
// panel's corners continue the background seamlessly.
PanelPictures drawPanelAndBackground(const PrintFont& font);

} // namespace tarvex::artwork
