#include "gui/kit/Preload.h"

#include "gui/kit/Bitmap.h"
#include "gui/kit/DrawContext.h"
#include "gui/kit/Pages.h"
#include "gui/kit/PlatformWindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarvex {

namespace {

// The characters of every caption, field and menu.
constexpr char printable[] = " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                             "abcdefghijklmnopqrstuvwxyz{|}~";

// Constant-initialised and never destroyed: finish() may run at any time,
// before or after the worker exists.
std::atomic<bool> pending {false};
thread_local bool onPreloadThread = false;

struct Worker
{
    std::mutex lock;
    std::vector<std::thread> threads;
    std::atomic<bool> stop {false};
    bool started = false;
    // The back buffer's memory comes first on its thread, and is told of
    // apart from the rest.
    std::mutex memoryLock;
    std::condition_variable memoryMade;
    bool memoryReady = true;

    void joinAll()
    {
        for (std::thread& thread : threads)
            if (thread.joinable())
                thread.join();
        threads.clear();
    }

    void setMemoryReady()
    {
        {
            std::lock_guard<std::mutex> guard(memoryLock);
            memoryReady = true;
        }
        memoryMade.notify_all();
    }

    ~Worker()
    {
        stop = true;
        joinAll();
        pending = false;
    }
};

// Made by the first start(), after the shared pictures' registry, so that it
// goes first as the module is unloaded or the process ends: the threads are
// stopped while everything they use still exists.
Worker& worker()
{
    static Worker instance;
    return instance;
}

// Metrics for each font at `scale` and, when `drawn`, every glyph drawn
// once, so that the scaled fonts Cairo keeps (keyed by face, size, transform
// and options, the same as a window's) hold them. One glyph per draw, wholly
// inside the surface: Cairo skips glyphs outside the clip.
void setUpFontsAt(const std::vector<Font>& fonts, double scale, bool drawn)
{
    constexpr double cell = 32.0;
    const int side = static_cast<int>(std::ceil(cell * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    {
        DrawContext context(surface, scale);
        for (const Font& font : fonts)
        {
            if (worker().stop)
                break;
            context.setFont(font);
            context.getStringWidth(printable);
            for (const char* c = printable; drawn && *c != '\0'; ++c)
                context.drawString(std::string(1, *c), CRect(0.0, 0.0, cell, cell), HoriAlign::left);
        }
    }
    cairo_surface_destroy(surface);
}

// Text is measured at 1 for layout whatever the scale, and drawn at the
// scale (at 1 when it is not known).
void setUpFonts(const std::vector<Font>& fonts, double scale)
{
    const bool scaled = scale > 0.0 && scale != 1.0;
    setUpFontsAt(fonts, 1.0, !scaled);
    if (scaled)
        setUpFontsAt(fonts, scale, true);
}

void unpackPictures(const std::vector<std::string>& names, double scale)
{
    constexpr int rowsPerStep = 16;
    const std::atomic<bool>& stop = worker().stop;
    for (const std::string& name : names)
    {
        if (stop)
            return;
        Bitmap* picture = Bitmap::getShared(name.c_str());
        if (picture == nullptr)
            continue;
        double pixelScale = 1.0;
        cairo_surface_t* pixels = picture->getSurfaceFor(scale, pixelScale);
        // A few rows at a time, so that an unload waits little.
        for (int top = 0; top < picture->getHeight() && !stop; top += rowsPerStep)
            picture->prepareRows(pixelScale, top, std::min(top + rowsPerStep, picture->getHeight()));
        // Pixels drawn straight from the binary's read-only data are paged in
        // (those just unpacked are in already): in one call where the kernel
        // can, else by a read of each page.
        const auto* data = static_cast<const volatile unsigned char*>(cairo_image_surface_get_data(pixels));
        const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(pixels))
                           * static_cast<size_t>(cairo_image_surface_get_height(pixels));
        const size_t pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        if (data != nullptr && !populatePagesForReading(const_cast<const unsigned char*>(data), bytes))
            for (size_t i = 0; i < bytes && !stop; i += pageSize)
                static_cast<void>(data[i]);
        picture->forget();
    }
}

} // namespace

void Preload::start(Order order)
{
    // The registry and the store of spare back buffers first (see worker()).
    Bitmap::findResource("");
    prepareBackBufferMemory(0, 0);
    Worker& w = worker();
    std::lock_guard<std::mutex> guard(w.lock);
    if (w.started)
        return;
    w.started = true;
    const int width = order.deviceWidth;
    const int height = order.deviceHeight;
    const bool unpacking = order.scale > 0.0 && order.scale != 1.0 && !order.pictures.empty();
    const bool second = unpacking || (width > 0 && height > 0);
    // Not ready before anyone may ask.
    if (second)
    {
        std::lock_guard<std::mutex> memoryGuard(w.memoryLock);
        w.memoryReady = false;
    }
    pending = true;
    // Fonts, and memory and pictures, share nothing: one thread each, so that
    // the preload takes the longer of the two rather than their sum. The
    // memory goes first: a window takes it as soon as it is made.
    auto spawn = [&w](auto work) {
        try
        {
            w.threads.emplace_back([work] {
                onPreloadThread = true;
                work();
            });
            return true;
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the window does that part itself.
            return false;
        }
    };
    const double scale = order.scale;
    spawn([fonts = order.fonts, scale] { setUpFonts(fonts, scale); });
    if (second
        && !spawn([&w, pictures = unpacking ? order.pictures : std::vector<std::string>(), scale, width, height] {
               prepareBackBufferMemory(width, height);
               w.setMemoryReady();
               unpackPictures(pictures, scale);
           }))
        w.setMemoryReady();
    if (w.threads.empty())
        pending = false;
}

void Preload::finish()
{
    if (!pending.load(std::memory_order_acquire) || onPreloadThread)
        return;
    Worker& w = worker();
    std::lock_guard<std::mutex> guard(w.lock);
    w.joinAll();
    pending.store(false, std::memory_order_release);
}

void Preload::finishBackBufferMemory()
{
    if (!pending.load(std::memory_order_acquire) || onPreloadThread)
        return;
    Worker& w = worker();
    std::unique_lock<std::mutex> guard(w.memoryLock);
    w.memoryMade.wait(guard, [&w] { return w.memoryReady; });
}

bool Preload::isPending()
{
    return pending.load(std::memory_order_acquire);
}

} // namespace tarvex
