#include "gui/kit/Bitmap.h"

#include "gui/kit/PackedPixels.h"
#include "gui/kit/RawBitmap.h"

#include <cmath>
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

// Pictures by name; null for a resource that is no picture. The
// cache keeps one reference until the code is unloaded (a host may load and
// unload a plug-in many times; each unload gives the pictures back).
struct PictureCache
{
    std::map<std::string, Bitmap*> bitmaps;

    ~PictureCache()
    {
        for (auto& entry : bitmaps)
            if (entry.second != nullptr)
                entry.second->forget();
    }
};

std::map<std::string, Bitmap*>& pictures()
{
    static PictureCache cache;
    return cache.bitmaps;
}

} // namespace

Bitmap::Bitmap(cairo_surface_t* surface)
    : surface(surface), width(cairo_image_surface_get_width(surface)), height(cairo_image_surface_get_height(surface))
{
}

Bitmap::~Bitmap()
{
    delete scaled;
    cairo_surface_destroy(surface);
}

void Bitmap::attachScaled(PackedPixels* pixels, double factor)
{
    if (pixels == nullptr)
        return;
    if (pixels->getWidth() != static_cast<int>(width * factor) || pixels->getHeight() != static_cast<int>(height * factor))
    {
        delete pixels;
        return;
    }
    delete scaled;
    scaled = pixels;
    scaledFactor = factor;
}

cairo_surface_t* Bitmap::getSurfaceFor(double scale, double& pixelScale) const
{
    if (scaled != nullptr && scale > 1.0)
    {
        pixelScale = scaledFactor;
        return scaled->getSurface();
    }
    pixelScale = 1.0;
    return surface;
}

void Bitmap::prepareRows(double pixelScale, double top, double bottom) const
{
    if (scaled != nullptr && pixelScale == scaledFactor)
        scaled->prepareRows(static_cast<int>(std::floor(top * pixelScale)) - 1,
                            static_cast<int>(std::ceil(bottom * pixelScale)) + 1);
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

Bitmap* Bitmap::wrapRaw(const unsigned char* raw, size_t size)
{
    if (raw == nullptr || size < sizeof(RawBitmapHeader))
        return nullptr;
    RawBitmapHeader header;
    std::memcpy(&header, raw, sizeof(header));
    // Cairo's PNG loader makes only these two; both are rows of 32-bit pixels,
    // so the blob must be aligned for that.
    if (header.format != CAIRO_FORMAT_ARGB32 && header.format != CAIRO_FORMAT_RGB24)
        return nullptr;
    const auto format = static_cast<cairo_format_t>(header.format);
    if (header.bandRows != 0) // packed: a picture for scaled screens, found through its 100 % picture
        return nullptr;
    if (header.width <= 0 || header.height <= 0 || header.stride <= 0 || reinterpret_cast<uintptr_t>(raw) % 4 != 0
        || header.stride != cairo_format_stride_for_width(format, header.width)
        || (size - sizeof(header)) / static_cast<size_t>(header.stride) != static_cast<size_t>(header.height)
        || (size - sizeof(header)) % static_cast<size_t>(header.stride) != 0)
        return nullptr;
    // Cairo only reads a surface it draws from, so the pixels can stay in the
    // binary's read-only data: no copy, and pages of unseen frames never load.
    cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<unsigned char*>(raw + sizeof(header)), format,
                                                             header.width, header.height, header.stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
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
    auto& cache = pictures();
    auto it = cache.find(name);
    if (it == cache.end())
    {
        const EmbeddedResource* resource = findResource(name);
        if (resource == nullptr)
            return nullptr; // not cached: a table registered later may still bring it
        uint32_t magic = 0;
        if (resource->data != nullptr && resource->size >= sizeof(magic))
            std::memcpy(&magic, resource->data, sizeof(magic));
        Bitmap* picture = magic == RawBitmapHeader::magicValue ? wrapRaw(resource->data, resource->size)
                                                               : decode(resource->data, resource->size);
        // The same picture drawn for screens at 200 %, named Name@2x.ext.
        std::string scaledName = name;
        const size_t dot = scaledName.rfind('.');
        scaledName.insert(dot == std::string::npos ? scaledName.size() : dot, "@2x");
        const EmbeddedResource* scaledResource = findResource(scaledName.c_str());
        if (picture != nullptr && scaledResource != nullptr)
            picture->attachScaled(PackedPixels::wrap(scaledResource->data, scaledResource->size), 2.0);
        it = cache.emplace(name, picture).first;
    }
    if (it->second != nullptr)
        it->second->remember();
    return it->second;
}

} // namespace tarvex
