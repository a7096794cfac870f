#include "gui/kit/Bitmap.h"

#include "gui/kit/PackedPixels.h"
#include "gui/kit/Preload.h"
#include "gui/kit/RawBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

// The compiled-in files and the pictures made of them, by name; a null
// picture for a resource that is no picture. The pictures keep one reference
// until the code is unloaded (a host may load and unload a plug-in many
// times; each unload gives the pictures back). Made as the first table is
// registered, when the module loads, so that it outlives anything started
// later (a preload, which is stopped before it goes).
struct Registry
{
    std::map<std::string, EmbeddedResource> resources;
    std::map<std::string, Bitmap*> pictures;

    ~Registry()
    {
        for (auto& entry : pictures)
            if (entry.second != nullptr)
                entry.second->forget();
    }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

std::map<std::string, EmbeddedResource>& resources()
{
    return registry().resources;
}

std::map<std::string, Bitmap*>& pictures()
{
    return registry().pictures;
}

} // namespace

Bitmap::Bitmap(cairo_surface_t* surface)
    : surface(surface), width(cairo_image_surface_get_width(surface)), height(cairo_image_surface_get_height(surface))
{
}

// A copy at one scale, in bands of device rows made when first drawn.
struct Bitmap::Resampled
{
    static constexpr int bandRows = 32;

    Resampled(double scale, int width, int height, bool opaque) : scale(scale)
    {
        const cairo_format_t format = opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
        const int stride = cairo_format_stride_for_width(format, width);
        // Untouched zero pages until a band is made.
        pixels = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(stride) * static_cast<size_t>(height), 1));
        surface = cairo_image_surface_create_for_data(pixels, format, width, height, stride);
        ready.assign(static_cast<size_t>((height + bandRows - 1) / bandRows), false);
    }
    ~Resampled()
    {
        cairo_surface_destroy(surface);
        std::free(pixels);
    }

    double scale;
    unsigned char* pixels = nullptr;
    cairo_surface_t* surface = nullptr;
    std::vector<bool> ready;
};

Bitmap::~Bitmap()
{
    delete resampled;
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
    if (scale == 1.0 || !(scale > 0.0))
    {
        pixelScale = 1.0;
        return surface;
    }
    if (scaled != nullptr && scale == scaledFactor)
    {
        pixelScale = scaledFactor;
        return scaled->getSurface();
    }
    if (resampled == nullptr || resampled->scale != scale)
    {
        delete resampled;
        resampled = new Resampled(scale, static_cast<int>(std::lround(width * scale)),
                                  static_cast<int>(std::lround(height * scale)),
                                  cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24);
    }
    pixelScale = scale;
    return resampled->surface;
}

void Bitmap::prepareRows(double pixelScale, double top, double bottom) const
{
    const int first = static_cast<int>(std::floor(top * pixelScale)) - 1;
    const int last = static_cast<int>(std::ceil(bottom * pixelScale)) + 1;
    if (scaled != nullptr && pixelScale == scaledFactor)
        scaled->prepareRows(first, last);
    else if (resampled != nullptr && pixelScale == resampled->scale)
        resampleRows(first, last);
}

void Bitmap::resampleRows(int top, int bottom) const
{
    const int rows = cairo_image_surface_get_height(resampled->surface);
    top = std::max(top, 0);
    bottom = std::min(bottom, rows);
    bool changed = false;
    for (int band = top / Resampled::bandRows; band * Resampled::bandRows < bottom; ++band)
    {
        if (resampled->ready[static_cast<size_t>(band)])
            continue;
        resampled->ready[static_cast<size_t>(band)] = true;
        changed = true;
        const int bandTop = band * Resampled::bandRows;
        const int bandBottom = std::min(bandTop + Resampled::bandRows, rows);
        // From the sharpest pixels there are: the picture for scaled screens where there is one.
        const double sourceScale = scaled != nullptr ? scaledFactor : 1.0;
        cairo_surface_t* source = scaled != nullptr ? scaled->getSurface() : surface;
        if (scaled != nullptr)
            scaled->prepareRows(static_cast<int>(std::floor(bandTop / resampled->scale * sourceScale)) - 2,
                                static_cast<int>(std::ceil(bandBottom / resampled->scale * sourceScale)) + 2);
        cairo_surface_flush(resampled->surface);
        cairo_t* cr = cairo_create(resampled->surface);
        cairo_rectangle(cr, 0, bandTop, cairo_image_surface_get_width(resampled->surface), bandBottom - bandTop);
        cairo_clip(cr);
        cairo_scale(cr, resampled->scale / sourceScale, resampled->scale / sourceScale);
        cairo_set_source_surface(cr, source, 0.0, 0.0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    if (changed)
        cairo_surface_mark_dirty(resampled->surface);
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
    Preload::finish();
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
