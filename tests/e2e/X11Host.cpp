// The only file of the tests that includes Xlib (its macros clash with
// ordinary names elsewhere).
#include "X11Host.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cairo.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace tarvex::e2e {

namespace {

// A test must see an X error as a failed call, not as the end of the process.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

int64_t Image::countDifferences(const Image& other) const
{
    // Sizes that differ count as the larger pixel count: 10x10 against 10x20 gives 200.
    if (width != other.width || height != other.height)
        return static_cast<int64_t>(std::max(pixels.size(), other.pixels.size()));
    int64_t count = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        if ((pixels[i] & 0xffffff) != (other.pixels[i] & 0xffffff))
            ++count;
    return count;
}

bool Image::writePNG(const char* path) const
{
    // Cairo's RGB24 keeps 32 bits a pixel with an unused top byte, matching the 0x00RRGGBB layout,
    // but its stride can exceed width*4, so rows are copied one at a time.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // Cairo needs a flush before its data is touched directly and a mark as dirty afterwards.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        std::memcpy(data + y * stride, pixels.data() + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

struct X11Host::Connection
{
    Display* display = nullptr;
    std::vector<Window> windows;
    // Captures come through memory shared with the server where it can:
    // the look at the screen then costs little beside what it looks at.
    XShmSegmentInfo capture {};
    size_t captureBytes = 0;

    bool shareCaptureMemory(size_t bytes)
    {
        // A segment that is already big enough is kept: a 300x200 capture needs 240000 bytes, and
        // a later 100x100 one (40000) reuses it, while a larger request replaces it.
        if (captureBytes >= bytes)
            return true;
        releaseCaptureMemory();
        if (!XShmQueryExtension(display))
            return false;
        // A private segment that only this user can read and write.
        capture.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (capture.shmid < 0)
            return false;
        void* address = shmat(capture.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1))
        {
            shmctl(capture.shmid, IPC_RMID, nullptr);
            return false;
        }
        capture.shmaddr = static_cast<char*>(address);
        capture.readOnly = False;
        const bool attached = XShmAttach(display, &capture) != 0;
        // The sync makes the server handle the attach before the attach count is read.
        XSync(display, False);
        shmid_ds status {};
        // The count covers this process and the server; below two, the server did not attach, and
        // captures fall back to XGetImage.
        const bool shared = attached && shmctl(capture.shmid, IPC_STAT, &status) == 0 && status.shm_nattch >= 2;
        // Marked for removal now, so the segment disappears once both sides detach, even if this
        // process ends without releasing it.
        shmctl(capture.shmid, IPC_RMID, nullptr);
        if (!shared)
        {
            shmdt(capture.shmaddr);
            capture.shmaddr = nullptr;
            return false;
        }
        captureBytes = bytes;
        return true;
    }

    void releaseCaptureMemory()
    {
        if (captureBytes == 0)
            return;
        // The server detaches, and the sync waits for that, before this process unmaps the memory
        // the server was using.
        XShmDetach(display, &capture);
        XSync(display, False);
        shmdt(capture.shmaddr);
        capture.shmaddr = nullptr;
        captureBytes = 0;
    }
};

X11Host::X11Host() : x(std::make_unique<Connection>())
{
    x->display = XOpenDisplay(nullptr);
    // Installed even when the connection failed; the handler covers the whole process and turns
    // each later X error into a failed call.
    XSetErrorHandler(ignoreErrors);
}

X11Host::~X11Host()
{
    // Without a display there is nothing to detach or close.
    if (x->display == nullptr)
        return;
    x->releaseCaptureMemory();
    XCloseDisplay(x->display);
}

bool X11Host::isConnected() const
{
    return x->display != nullptr;
}

uintptr_t X11Host::createWindow(int left, int top, int width, int height)
{
    Display* d = x->display;
    const int screen = DefaultScreen(d);
    XSetWindowAttributes a {};
    a.background_pixel = BlackPixel(d, screen);
    // Key presses are counted by takeKeyPresses; structure events arrive too and are dropped
    // there.
    a.event_mask = KeyPressMask | StructureNotifyMask;
    const Window w = XCreateWindow(d, RootWindow(d, screen), left, top, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWBackPixel | CWEventMask, &a);
    XStoreName(d, w, "Tarvex test host");
    XMapWindow(d, w);
    // Synced so the window exists on the server before its id is handed to a plug-in editor.
    XSync(d, False);
    x->windows.push_back(w);
    return w;
}

void X11Host::destroyWindow(uintptr_t window)
{
    XDestroyWindow(x->display, static_cast<Window>(window));
    XSync(x->display, False);
}

uintptr_t X11Host::firstChild(uintptr_t window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x->display, static_cast<Window>(window), &root, &parent, &children, &count) == 0)
        return 0;
    const uintptr_t child = count > 0 ? children[0] : 0;
    // Xlib allocated the children list; the first child's id is read before the list is freed.
    if (children != nullptr)
        XFree(children);
    return child;
}

bool X11Host::windowSize(uintptr_t window, int& width, int& height)
{
    XWindowAttributes a;
    if (XGetWindowAttributes(x->display, static_cast<Window>(window), &a) == 0)
        return false;
    width = a.width;
    height = a.height;
    return true;
}

bool X11Host::windowExists(uintptr_t window)
{
    int w = 0;
    int h = 0;
    // A destroyed window makes XGetWindowAttributes fail, which the error handler that ignores
    // errors turns into false here.
    return windowSize(window, w, h);
}

void X11Host::focus(uintptr_t window)
{
    XSetInputFocus(x->display, static_cast<Window>(window), RevertToParent, CurrentTime);
    XSync(x->display, False);
}

int X11Host::takeKeyPresses()
{
    int presses = 0;
    // The sync brings in the events caused by the requests sent so far before the queue is read.
    XSync(x->display, False);
    // Every pending event is consumed; those that are not key presses are dropped.
    while (XPending(x->display) > 0)
    {
        XEvent event;
        XNextEvent(x->display, &event);
        if (event.type == KeyPress)
            ++presses;
    }
    return presses;
}

Image X11Host::capture(uintptr_t window)
{
    Image image;
    capture(window, image);
    return image;
}

void X11Host::capture(uintptr_t window, Image& image)
{
    // Emptied first so any failure leaves a 0x0 image; clear keeps the vector's memory for the
    // resize below.
    image.width = 0;
    image.height = 0;
    image.pixels.clear();
    int width = 0;
    int height = 0;
    if (!windowSize(window, width, height))
        return;
    XImage* shot = nullptr;
    bool shared = false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x->display, static_cast<Window>(window), &attributes) != 0
        && x->shareCaptureMemory(static_cast<size_t>(width) * static_cast<size_t>(height) * 4))
    {
        shot = XShmCreateImage(x->display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                               x->capture.shmaddr, &x->capture, static_cast<unsigned>(width),
                               static_cast<unsigned>(height));
        // Rows may be padded, so bytes_per_line times height must fit in the segment, which was
        // sized for width*4 bytes a row.
        shared = shot != nullptr
              && static_cast<size_t>(shot->bytes_per_line) * static_cast<size_t>(height) <= x->captureBytes
              && XShmGetImage(x->display, static_cast<Window>(window), shot, 0, 0, AllPlanes) != 0;
        if (shot != nullptr && !shared)
        {
            // The image's data is the segment's memory, so it is detached before XDestroyImage
            // frees the image.
            shot->data = nullptr;
            shot->obdata = nullptr;
            XDestroyImage(shot);
            shot = nullptr;
        }
    }
    // When shared memory is missing or the shared read fails, a plain XGetImage over the
    // connection is used.
    if (shot == nullptr)
        shot = XGetImage(x->display, static_cast<Window>(window), 0, 0, static_cast<unsigned>(width),
                         static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // A direct copy needs 32-bit little-endian pixels whose red, green and blue masks already
    // match 0x00RRGGBB; any other format goes pixel by pixel through XGetPixel.
    const bool direct = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst && shot->red_mask == 0xff0000
                     && shot->green_mask == 0xff00 && shot->blue_mask == 0xff;
    for (int py = 0; py < height; ++py)
    {
        uint32_t* row = image.pixels.data() + static_cast<size_t>(py) * width;
        if (direct)
            std::memcpy(row, shot->data + static_cast<size_t>(py) * shot->bytes_per_line, static_cast<size_t>(width) * 4);
        else
            for (int px = 0; px < width; ++px)
                row[px] = static_cast<uint32_t>(XGetPixel(shot, px, py));
        // The top byte is cleared whichever path filled the row.
        for (int px = 0; px < width; ++px)
            row[px] &= 0xffffff;
    }
    if (shared)
    {
        shot->data = nullptr; // the segment's, not the image's
        shot->obdata = nullptr;
    }
    XDestroyImage(shot);
}

void X11Host::sync()
{
    XSync(x->display, False);
}

int X11Host::captureSegment() const
{
    // When no segment is held, because the shared path never succeeded, this gives -1.
    return x->captureBytes > 0 ? x->capture.shmid : -1;
}

} // namespace tarvex::e2e
