// The product's bitmaps. Each function returns a new Cairo image surface (ARGB32) that
// the caller destroys, drawn at `scale` device pixels per picture pixel (the sizes in
// Layout.h are the pictures' sizes at 1).
#pragma once

#include <cairo.h>

namespace tarvex::artwork {

class PrintFont;

// Pointer angle of filmstrip frame i, in degrees clockwise from 12 o'clock.
double knobFrameAngle(int frame);

cairo_surface_t* drawKnobStrip(double scale = 1.0);
cairo_surface_t* drawMetalSwitch(double scale = 1.0);
cairo_surface_t* drawFootswitch(double scale = 1.0);
// The application icon, size x size pixels.
cairo_surface_t* drawIcon(int size);

struct PanelPictures {
    cairo_surface_t* background = nullptr;
    cairo_surface_t* panel = nullptr;
};
// The wrapper background and the front panel are cut from one scene, so that the
// panel's corners continue the background seamlessly.
PanelPictures drawPanelAndBackground(const PrintFont& font, double scale = 1.0);

} // namespace tarvex::artwork
