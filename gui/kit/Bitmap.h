#pragma once

#include "gui/kit/CBaseObject.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>

namespace tarvex {

// One file compiled into the binary (see cmake/TarvexResources.cmake): a
// picture's ready pixels (gui/kit/RawBitmap.h), or the file's own bytes.
struct EmbeddedResource
{
    const char* name;
    const unsigned char* data;
    size_t size;
};

// A picture, reference counted and shared. Compiled-in pictures are drawn
// straight from the binary's read-only pixels, wrapped once per process and
// shared by every editor that asks for them; a view that holds one keeps its
// own reference.
class PackedPixels;

// A picture compiled in also for scaled screens (Name@2x.png beside Name.png)
// carries both; sizes are always those of the 100 % picture, and a draw
// context picks the one that suits its scale.
class Bitmap : public CBaseObject
{
public:
    // A new reference to the shared picture of the resource `name`, or null
    // when no resource has that name or it is no picture (neither ready
    // pixels nor a PNG that decodes). The picture is made on the first
    // request; a failure is remembered too.
    static Bitmap* getShared(const char* name);
    // Decodes PNG bytes into a new picture (count 1), or null.
    static Bitmap* decode(const unsigned char* png, size_t size);
    // Adds a table of resources to the lookup. The generated resource sources
    // call it from a static initialiser; a name already known keeps its first
    // bytes. Returns true so it can initialise a constant.
    static bool registerResources(const EmbeddedResource* table, size_t count);
    // The compiled-in bytes of `name`, or null.
    static const EmbeddedResource* findResource(const char* name);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // Premultiplied ARGB32 (RGB24 for a picture without alpha). A source
    // only: a shared picture's pixels are read-only memory, never draw into it.
    cairo_surface_t* getSurface() const { return surface; }

    // The pixels to draw at `scale` device pixels per picture pixel: the
    // picture's own at 1, the picture for scaled screens at its scale, and at
    // any other scale a copy resampled once to exactly that scale (from the
    // picture for scaled screens where there is one), made band by band as
    // it is drawn and kept for the scale last asked for. `pixelScale` tells
    // how many of the surface's pixels make one picture pixel.
    cairo_surface_t* getSurfaceFor(double scale, double& pixelScale) const;
    // Makes rows top to bottom - 1 (picture pixels) of the surface for
    // `pixelScale` ready to draw.
    void prepareRows(double pixelScale, double top, double bottom) const;
    // The pixel scale of the picture for scaled screens, 0 without one.
    double getScaledPixelScale() const { return scaled != nullptr ? scaledFactor : 0.0; }
    const PackedPixels* getScaledPixels() const { return scaled; }

private:
    explicit Bitmap(cairo_surface_t* surface);
    // Adds the packed picture drawn at `factor` (its size must be this one's times `factor`).
    void attachScaled(PackedPixels* pixels, double factor);
    // The picture of ready pixels (gui/kit/RawBitmap.h), drawn from in place;
    // null when the header does not describe exactly `size` bytes.
    static Bitmap* wrapRaw(const unsigned char* raw, size_t size);
    ~Bitmap() override;

    cairo_surface_t* surface;
    int width;
    int height;
    PackedPixels* scaled = nullptr;
    double scaledFactor = 0.0;

    struct Resampled;
    void resampleRows(int top, int bottom) const;
    mutable Resampled* resampled = nullptr;
};

} // namespace tarvex
