#include "gui/kit/Bitmap.h"

#include <cstring>
#include <map>
#include <string>

namespace tarvex {

namespace {

struct PngReader
{
    const unsigned char* data;
    size_t size;
    size_t position;
};

cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    if (reader->size - reader->position < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
    return CAIRO_STATUS_SUCCESS;
}

std::map<std::string, EmbeddedResource>& resources()
{
    static std::map<std::string, EmbeddedResource> table;
    return table;
}

// Decoded pictures by name; null for a resource that failed to decode. The
// cache keeps one reference until the code is unloaded (a host may load and
// unload a plug-in many times; each unload gives the pictures back).
struct DecodedCache
{
    std::map<std::string, Bitmap*> bitmaps;

    ~DecodedCache()
    {
        for (auto& entry : bitmaps)
            if (entry.second != nullptr)
                entry.second->forget();
    }
};

std::map<std::string, Bitmap*>& decoded()
{
    static DecodedCache cache;
    return cache.bitmaps;
}

} // namespace

Bitmap::Bitmap(cairo_surface_t* surface)
    : surface(surface), width(cairo_image_surface_get_width(surface)), height(cairo_image_surface_get_height(surface))
{
}

Bitmap::~Bitmap()
{
    cairo_surface_destroy(surface);
}

Bitmap* Bitmap::decode(const unsigned char* png, size_t size)
{
    if (png == nullptr || size == 0)
        return nullptr;
    PngReader reader {png, size, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &reader);
    // Cairo never returns null; a failed decode is an error surface.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(s) <= 0
        || cairo_image_surface_get_height(s) <= 0)
    {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return new Bitmap(s);
}

bool Bitmap::registerResources(const EmbeddedResource* table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        resources().emplace(table[i].name, table[i]);
    return true;
}

const EmbeddedResource* Bitmap::findResource(const char* name)
{
    if (name == nullptr)
        return nullptr;
    auto it = resources().find(name);
    return it == resources().end() ? nullptr : &it->second;
}

Bitmap* Bitmap::getShared(const char* name)
{
    if (name == nullptr)
        return nullptr;
    auto& cache = decoded();
    auto it = cache.find(name);
    if (it == cache.end())
    {
        const EmbeddedResource* resource = findResource(name);
        if (resource == nullptr)
            return nullptr; // not cached: a table registered later may still bring it
        it = cache.emplace(name, decode(resource->data, resource->size)).first;
    }
    if (it->second != nullptr)
        it->second->remember();
    return it->second;
}

} // namespace tarvex
