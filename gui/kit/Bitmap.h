#pragma once

#include "gui/kit/CBaseObject.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>

namespace tarvex {

// One PNG compiled into the binary (see cmake/TarvexResources.cmake).
struct EmbeddedResource
{
    const char* name;
    const unsigned char* data;
    size_t size;
};

// A decoded picture, reference counted and shared. Pictures of compiled-in
// resources are decoded once per process and shared by every editor that
// asks for them; a view that holds one keeps its own reference.
class Bitmap : public CBaseObject
{
public:
    // A new reference to the shared picture of the resource `name`, or null
    // when no resource has that name or its PNG does not decode. Decoding
    // happens on the first request; a failure is remembered too.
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
    // Premultiplied ARGB32.
    cairo_surface_t* getSurface() const { return surface; }

private:
    explicit Bitmap(cairo_surface_t* surface);
    ~Bitmap() override;

    cairo_surface_t* surface;
    int width;
    int height;
};

} // namespace tarvex
