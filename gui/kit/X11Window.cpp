// The only file that includes Xlib: its macros (None, Bool, Status,
// Success) would collide with ordinary names anywhere else.
#include "gui/kit/PlatformWindow.h"

#include "gui/kit/CFrame.h"
#include "gui/kit/Pages.h"
#include "gui/kit/Preload.h"
#include "gui/kit/Utf8.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace tarvex {

namespace {

// Connections of ours; an I/O error on any other is not our business.
std::set<Display*>& ourDisplays()
{
    static std::set<Display*> displays;
    return displays;
}

std::set<Display*>& deadDisplays()
{
    static std::set<Display*> displays;
    return displays;
}

// Xlib's default handlers end the process. While one of our requests runs,
// errors on our connection are counted here; errors of other connections
// go to whichever handler was installed before, and it is restored at once.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : display(display)
    {
        if (current != nullptr)
            return; // the outer trap already covers this connection
        outer = true;
        previous = XSetErrorHandler(onError);
        previousIO = XSetIOErrorHandler(onIOError);
        current = this;
    }

    ~ErrorTrap()
    {
        if (!outer)
            return;
        current = nullptr;
        XSetErrorHandler(previous);
        XSetIOErrorHandler(previousIO);
    }

    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server's answers; true when any request failed.
    bool failedAfterSync()
    {
        if (deadDisplays().count(display) == 0)
            XSync(display, False);
        return errorCount() > 0;
    }

    int errorCount() const { return current != nullptr ? current->errors : errors; }

private:
    static int onError(Display* d, XErrorEvent* event)
    {
        // A trap inside another one (for another of our connections) counts in the outer one.
        if (current != nullptr && (d == current->display || ourDisplays().count(d) != 0))
        {
            ++current->errors;
            return 0;
        }
        if (current != nullptr && current->previous != nullptr)
            return current->previous(d, event);
        return 0;
    }

    static int onIOError(Display* d)
    {
        if (ourDisplays().count(d) != 0)
        {
            deadDisplays().insert(d);
            return 0;
        }
        if (current != nullptr && current->previousIO != nullptr)
            return current->previousIO(d);
        return 0;
    }

    static ErrorTrap* current;

    Display* display;
    XErrorHandler previous = nullptr;
    XIOErrorHandler previousIO = nullptr;
    int errors = 0;
    bool outer = false;
};

ErrorTrap* ErrorTrap::current = nullptr;

// Called by Xlib when our server connection breaks; returning (instead of
// exiting, Xlib's default) keeps the host alive. The window is then gone.
void onConnectionLost(Display* display, void* userData)
{
    (void)userData;
    deadDisplays().insert(display);
}

constexpr long baseEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask
                             | EnterWindowMask | LeaveWindowMask | StructureNotifyMask | FocusChangeMask;

int32_t buttonsFromState(unsigned int state)
{
    int32_t b = 0;
    if ((state & Button1Mask) != 0)
        b |= CButtonState::kLButton;
    if ((state & Button2Mask) != 0)
        b |= CButtonState::kMButton;
    if ((state & Button3Mask) != 0)
        b |= CButtonState::kRButton;
    if ((state & ShiftMask) != 0)
        b |= CButtonState::kShift;
    if ((state & ControlMask) != 0)
        b |= CButtonState::kControl;
    if ((state & Mod1Mask) != 0)
        b |= CButtonState::kAlt;
    return b;
}

int32_t buttonBit(unsigned int button)
{
    switch (button)
    {
    case Button1:
        return CButtonState::kLButton;
    case Button2:
        return CButtonState::kMButton;
    case Button3:
        return CButtonState::kRButton;
    default:
        return 0;
    }
}

KeyEvent translateKey(XKeyEvent& event)
{
    KeyEvent key;
    char latin1[16];
    KeySym sym = NoSymbol;
    const int n = XLookupString(&event, latin1, sizeof(latin1), &sym, nullptr);
    if ((event.state & ShiftMask) != 0)
        key.modifiers |= KeyEvent::shift;
    if ((event.state & ControlMask) != 0)
        key.modifiers |= KeyEvent::control;
    if ((event.state & Mod1Mask) != 0)
        key.modifiers |= KeyEvent::alt;
    switch (sym)
    {
    case XK_BackSpace:
        key.virt = VirtualKey::back;
        return key;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        key.virt = VirtualKey::tab;
        return key;
    case XK_Return:
    case XK_KP_Enter:
        key.virt = VirtualKey::enter;
        return key;
    case XK_Escape:
        key.virt = VirtualKey::escape;
        return key;
    case XK_Left:
    case XK_KP_Left:
        key.virt = VirtualKey::left;
        return key;
    case XK_Right:
    case XK_KP_Right:
        key.virt = VirtualKey::right;
        return key;
    case XK_Up:
    case XK_KP_Up:
        key.virt = VirtualKey::up;
        return key;
    case XK_Down:
    case XK_KP_Down:
        key.virt = VirtualKey::down;
        return key;
    case XK_Home:
    case XK_KP_Home:
        key.virt = VirtualKey::home;
        return key;
    case XK_End:
    case XK_KP_End:
        key.virt = VirtualKey::end;
        return key;
    case XK_Page_Up:
        key.virt = VirtualKey::pageUp;
        return key;
    case XK_Page_Down:
        key.virt = VirtualKey::pageDown;
        return key;
    case XK_Delete:
    case XK_KP_Delete:
        key.virt = VirtualKey::deleteKey;
        return key;
    case XK_space:
        key.virt = VirtualKey::space;
        key.character = U' ';
        return key;
    default:
        break;
    }
    // XLookupString gives Latin-1, whose bytes are the first 256 code points.
    if (n == 1)
        key.character = static_cast<unsigned char>(latin1[0]);
    return key;
}

// A Unix-domain connection: the server runs on this machine, so it can map
// memory we share with it. A TCP connection, even to this machine, may be a
// tunnel to another one (ssh's forwarding).
bool isLocalConnection(Display* display)
{
    sockaddr_storage address {};
    socklen_t length = sizeof(address);
    return getsockname(ConnectionNumber(display), reinterpret_cast<sockaddr*>(&address), &length) == 0
        && address.ss_family == AF_UNIX;
}

class X11Window;

// A back buffer in memory the X server maps too: a frame is shown by
// telling the server which rectangles to copy, not by sending its pixels.
// The Cairo surface over it owns it; the window it was made for detaches it
// from the server when the surface goes first.
struct SharedSegment
{
    XShmSegmentInfo info {};
    size_t bytes = 0;
    XImage* image = nullptr;
    X11Window* owner = nullptr;
};

cairo_user_data_key_t sharedSegmentKey;

// The memory of the last back buffer let go, kept for the next window of
// the same size (an editor closed and opened again), as the heap keeps a
// freed buffer: its pages are there already, where fresh ones cost a fault
// each as they are first drawn. A connection of its own keeps it attached in
// the server meanwhile, so that the server's mapping of it survives too (a
// new one costs the server the same faults as it first reads). Marked
// removed since its first attachment, so nothing outlives the process;
// let go of when the code is unloaded.
class SpareSegment
{
public:
    // The sets of connections its keeper's closing uses exist before it, so
    // they are gone only after it (a preload may make it before any window).
    SpareSegment()
    {
        ourDisplays();
        deadDisplays();
    }
    ~SpareSegment() { forget(); }

    // The spare's id and address when it has exactly `bytes`; it is then no
    // longer the spare. Its keeper holds on until letKeeperGo(); `held` says
    // whether there is one (the server has the segment mapped already).
    bool take(size_t bytes, int& id, void*& address, bool& held)
    {
        if (this->address == nullptr || this->bytes != bytes)
            return false;
        id = this->id;
        address = this->address;
        held = keeper != nullptr;
        this->address = nullptr;
        return true;
    }

    // Takes a segment of ours that no server has attached yet, made ahead of
    // a first window; false (nothing taken) when there is a spare already.
    bool offer(int id, void* address, size_t bytes)
    {
        if (this->address != nullptr)
            return false;
        closeKeeper();
        this->id = id;
        this->address = address;
        this->bytes = bytes;
        return true;
    }

    // Lets go of a spare that no server holds (one made ahead of a window).
    void forgetUnattached()
    {
        if (keeper == nullptr)
            forget();
    }

    // Once the new window has attached the segment taken (or failed to).
    void letKeeperGo()
    {
        if (keeper == nullptr || address != nullptr)
            return;
        closeKeeper();
    }

    // Takes over a segment `display` still has attached.
    void keep(int id, void* address, size_t bytes, Display* display)
    {
        forget();
        this->id = id;
        this->address = address;
        this->bytes = bytes;
        if (display == nullptr || deadDisplays().count(display) != 0)
            return;
        keeper = XOpenDisplay(DisplayString(display));
        if (keeper == nullptr)
            return;
        ourDisplays().insert(keeper);
        XSetIOErrorExitHandler(keeper, onConnectionLost, nullptr);
        ErrorTrap trap(keeper);
        info = XShmSegmentInfo {};
        info.shmid = id;
        info.shmaddr = static_cast<char*>(address);
        info.readOnly = True;
        if (XShmAttach(keeper, &info) == 0 || trap.failedAfterSync())
            closeKeeper();
    }

private:
    void forget()
    {
        closeKeeper();
        if (address != nullptr)
            shmdt(address);
        address = nullptr;
    }

    void closeKeeper()
    {
        if (keeper == nullptr)
            return;
        {
            ErrorTrap trap(keeper);
            XCloseDisplay(keeper);
        }
        ourDisplays().erase(keeper);
        deadDisplays().erase(keeper);
        keeper = nullptr;
    }

    int id = -1;
    void* address = nullptr;
    size_t bytes = 0;
    Display* keeper = nullptr;
    XShmSegmentInfo info {};
};

SpareSegment& spareSegment()
{
    static SpareSegment spare;
    return spare;
}

void releaseSharedSegment(void* data);

class X11Window final : public PlatformWindow
{
public:
    X11Window(CFrame& frame, Display* display) : frame(frame), display(display)
    {
        ourDisplays().insert(display);
        XSetIOErrorExitHandler(display, onConnectionLost, nullptr);
    }

    ~X11Window() override
    {
        // The server lets go of our segments with the connection; their
        // surfaces unmap them when they go.
        for (SharedSegment* segment : segments)
            segment->owner = nullptr;
        if (alive())
        {
            ErrorTrap trap(display);
            releaseKeyboardFocus();
        }
        if (gc != nullptr)
        {
            // Also on a broken connection: Xlib then only frees its own copy.
            ErrorTrap trap(display);
            XFreeGC(display, gc);
        }
        if (alive() && window != 0)
        {
            ErrorTrap trap(display);
            XSync(display, False);
            // The host may have destroyed its window, and ours with it, already.
            XEvent event;
            while (!windowDestroyed && alive() && XCheckTypedWindowEvent(display, window, DestroyNotify, &event))
                windowDestroyed = true;
            if (!windowDestroyed)
            {
                XDestroyWindow(display, window);
                XSync(display, False);
            }
        }
        {
            ErrorTrap trap(display);
            XCloseDisplay(display);
        }
        ourDisplays().erase(display);
        deadDisplays().erase(display);
    }

    bool create(uintptr_t parent, const std::string& title, int width, int height)
    {
        ErrorTrap trap(display);
        const int screen = DefaultScreen(display);
        const Window root = RootWindow(display, screen);
        if (parent != 0)
        {
            XWindowAttributes attributes;
            const int ok = XGetWindowAttributes(display, static_cast<Window>(parent), &attributes);
            if (ok == 0 || trap.failedAfterSync())
                return false;
        }
        Visual* visual = DefaultVisual(display, screen);
        XSetWindowAttributes a {};
        a.background_pixmap = None;
        a.border_pixel = 0;
        a.colormap = DefaultColormap(display, screen);
        a.event_mask = baseEventMask;
        window = XCreateWindow(display, parent != 0 ? static_cast<Window>(parent) : root, 0, 0,
                               static_cast<unsigned int>(width), static_cast<unsigned int>(height), 0,
                               DefaultDepth(display, screen), InputOutput, visual,
                               CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &a);
        if (trap.failedAfterSync() || window == 0)
        {
            window = 0;
            return false;
        }
        topLevel = parent == 0;
        if (topLevel)
        {
            XStoreName(display, window, title.c_str());
            Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
            XSetWMProtocols(display, window, &deleteWindow, 1);
            setSizeHints(width, height);
        }
        XMapWindow(display, window);
        if (trap.failedAfterSync())
            return false;
        gc = XCreateGC(display, window, 0, nullptr);
        this->visual = visual;
        depth = DefaultDepth(display, screen);
        // The back buffer's pixels (32 bits, 0x00RRGGBB) go to the window as
        // they are when the screen has that format; otherwise pixel by pixel.
        int formats = 0;
        XPixmapFormatValues* list = XListPixmapFormats(display, &formats);
        for (int i = 0; i < formats; ++i)
            if (list[i].depth == depth)
                bitsPerPixel = list[i].bits_per_pixel;
        if (list != nullptr)
            XFree(list);
        directCopy = depth == 24 && bitsPerPixel == 32 && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00
                  && visual->blue_mask == 0xff;
        if (directCopy && isLocalConnection(display) && XShmQueryExtension(display))
            completionEvent = XShmGetEventBase(display) + ShmCompletion;
        return !trap.failedAfterSync();
    }

    cairo_surface_t* createBackBuffer(int width, int height) override
    {
        // The spare may be a preload's.
        Preload::finishBackBufferMemory();
        // Made ahead for a server that shares no memory, it would only wait for the unload.
        if (completionEvent < 0)
            spareSegment().forgetUnattached();
        if (completionEvent < 0 || !isAlive() || width <= 0 || height <= 0)
            return nullptr;
        auto* segment = new SharedSegment();
        segment->image = XShmCreateImage(display, visual, static_cast<unsigned int>(depth), ZPixmap, nullptr,
                                         &segment->info, static_cast<unsigned int>(width),
                                         static_cast<unsigned int>(height));
        if (segment->image == nullptr
            || segment->image->bytes_per_line != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width))
        {
            abandon(segment);
            return nullptr;
        }
        segment->bytes = static_cast<size_t>(segment->image->bytes_per_line) * static_cast<size_t>(height);
        void* address = nullptr;
        bool attached = false;
        bool ours = false;
        bool mappedInServer = false;
        bool madeNow = false;
        // The spare first; should the server not take it again, a new segment.
        for (bool fresh : {false, true})
        {
            if (!fresh && !spareSegment().take(segment->bytes, segment->info.shmid, address, mappedInServer))
                continue;
            if (fresh)
                mappedInServer = false;
            madeNow = fresh;
            if (fresh && !makeSegment(segment->bytes, segment->info.shmid, address))
                break;
            segment->info.shmaddr = segment->image->data = static_cast<char*>(address);
            segment->info.readOnly = True;
            {
                ErrorTrap trap(display);
                attached = XShmAttach(display, &segment->info) != 0 && !trap.failedAfterSync();
            }
            // A server in another IPC namespace (a container sharing only the
            // socket) may have found some other segment under our id: ours is
            // mapped twice only if the server really has it.
            shmid_ds status {};
            ours = shmctl(segment->info.shmid, IPC_STAT, &status) == 0 && status.shm_nattch >= 2;
            // From here the segment lives only as long as the mappings: nothing is
            // left behind, however either side ends.
            if (fresh)
                shmctl(segment->info.shmid, IPC_RMID, nullptr);
            else
                spareSegment().letKeeperGo();
            if ((attached && ours) || fresh)
                break;
            if (attached)
                detachFromServer(segment->info);
            shmdt(address);
            segment->info.shmaddr = segment->image->data = nullptr;
            attached = false;
        }
        if (segment->info.shmaddr == nullptr)
        {
            abandon(segment);
            return nullptr;
        }
        cairo_surface_t* surface = nullptr;
        if (attached && ours)
        {
            surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(address),
                                                          CAIRO_FORMAT_RGB24, width, height,
                                                          segment->image->bytes_per_line);
            if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS
                || cairo_surface_set_user_data(surface, &sharedSegmentKey, segment, releaseSharedSegment)
                       != CAIRO_STATUS_SUCCESS)
            {
                cairo_surface_destroy(surface);
                surface = nullptr;
            }
        }
        if (surface == nullptr)
        {
            if (attached)
                detachFromServer(segment->info);
            // A server that cannot share memory with us gets the pixels through the connection from now on.
            if (!attached || !ours)
                completionEvent = -1;
            abandon(segment);
            return nullptr;
        }
        segment->owner = this;
        segments.push_back(segment);
        // A segment the server has not mapped costs it a fault per page as it
        // first reads them, tens of milliseconds at 200 %: a window that has
        // shown nothing yet shows it now (a new one is black), so that the
        // server does that while the frame builds and draws.
        if (!mappedInServer && !presentedOnce)
        {
            presentShared(*segment, width, height, {CRect(0.0, 0.0, width, height)});
            XFlush(display);
        }
        // Meanwhile its pages are made ours all the way down (see
        // writeEveryPage), which the first draw would pay for otherwise.
        if (madeNow)
            writeEveryPage(address, segment->bytes);
        return surface;
    }

    // A new segment of `bytes`, marked removed once the server has it; false when there is none.
    static bool makeSegment(size_t bytes, int& id, void*& address)
    {
        id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        address = shmat(id, nullptr, 0);
        if (address != reinterpret_cast<void*>(-1))
        {
            // Drawn whole before it is shown.
            populatePagesForWriting(address, bytes);
            return true;
        }
        shmctl(id, IPC_RMID, nullptr);
        address = nullptr;
        return false;
    }

    void detachFromServer(XShmSegmentInfo& info)
    {
        ErrorTrap trap(display);
        XShmDetach(display, &info);
        trap.failedAfterSync();
    }

    // Called by the segment's surface as it goes.
    void detach(SharedSegment* segment)
    {
        segments.erase(std::remove(segments.begin(), segments.end(), segment), segments.end());
        if (!alive())
            return;
        ErrorTrap trap(display);
        // Behind any copy still queued from it; the server keeps its own mapping until then.
        XShmDetach(display, &segment->info);
    }

    void waitUntilPresented() override
    {
        if (!awaitingCompletion)
            return;
        awaitingCompletion = false;
        if (!alive())
            return;
        ErrorTrap trap(display);
        // Usually the server is long done and its event is here already.
        bool done = false;
        XEvent event;
        while (XCheckTypedEvent(display, completionEvent, &event))
            done = done || event.xany.serial >= lastCopy;
        if (done)
            return;
        // Once the server answers, it has handled the copy before.
        XSync(display, False);
        while (XCheckTypedEvent(display, completionEvent, &event))
        {
        }
    }

    void setSizeHints(int width, int height)
    {
        XSizeHints* hints = XAllocSizeHints();
        if (hints == nullptr)
            return;
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }

    void setSize(int width, int height) override
    {
        if (!isAlive() || width <= 0 || height <= 0)
            return;
        ErrorTrap trap(display);
        // A window manager keeps a fixed-size window at its old size unless the hints allow the new one first.
        if (topLevel)
            setSizeHints(width, height);
        XResizeWindow(display, window, static_cast<unsigned int>(width), static_cast<unsigned int>(height));
        XFlush(display);
    }

    // Event positions are device pixels; the frame works in view pixels.
    CPoint toView(int x, int y) const
    {
        const double k = frame.getScale();
        return CPoint(x / k, y / k);
    }

    void processEvents() override
    {
        if (!alive())
            return;
        ErrorTrap trap(display);
        // Never a bare XNextEvent: it would block the host's thread.
        while (alive() && XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            dispatch(event);
        }
    }

    void present(cairo_surface_t* backBuffer, const std::vector<CRect>& rects) override
    {
        if (!isAlive() || gc == nullptr)
            return;
        ErrorTrap trap(display);
        const int width = cairo_image_surface_get_width(backBuffer);
        const int height = cairo_image_surface_get_height(backBuffer);
        auto* segment = static_cast<SharedSegment*>(cairo_surface_get_user_data(backBuffer, &sharedSegmentKey));
        if (segment != nullptr && segment->owner == this)
        {
            presentShared(*segment, width, height, rects);
            return;
        }
        const int stride = cairo_image_surface_get_stride(backBuffer);
        auto* data = reinterpret_cast<char*>(cairo_image_surface_get_data(backBuffer));
        XImage* image = nullptr;
        if (directCopy)
        {
            image = XCreateImage(display, visual, static_cast<unsigned int>(depth), ZPixmap, 0, data,
                                 static_cast<unsigned int>(width), static_cast<unsigned int>(height), 32, stride);
            if (image != nullptr)
                image->byte_order = LSBFirst; // our own memory, whatever the server's order
        }
        for (const CRect& r : rects)
        {
            const int x = std::max(0, static_cast<int>(r.left));
            const int y = std::max(0, static_cast<int>(r.top));
            const int w = std::min(width, static_cast<int>(r.right)) - x;
            const int h = std::min(height, static_cast<int>(r.bottom)) - y;
            if (w <= 0 || h <= 0)
                continue;
            if (image != nullptr)
            {
                XPutImage(display, window, gc, image, x, y, x, y, static_cast<unsigned int>(w),
                          static_cast<unsigned int>(h));
                continue;
            }
            XImage* part = XCreateImage(display, visual, static_cast<unsigned int>(depth), ZPixmap, 0, nullptr,
                                        static_cast<unsigned int>(w), static_cast<unsigned int>(h), 32, 0);
            if (part == nullptr)
                continue;
            part->data = static_cast<char*>(std::malloc(static_cast<size_t>(part->bytes_per_line) * h));
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                {
                    uint32_t p;
                    std::memcpy(&p, data + (y + j) * stride + (x + i) * 4, 4);
                    XPutPixel(part, i, j, toPixel(p));
                }
            XPutImage(display, window, gc, part, 0, 0, x, y, static_cast<unsigned int>(w), static_cast<unsigned int>(h));
            XDestroyImage(part); // frees the pixels too
        }
        if (image != nullptr)
        {
            image->data = nullptr; // the back buffer's, not the image's
            XDestroyImage(image);
        }
    }

    // The server copies the rectangles from the segment; the last copy
    // reports when it is done, and the frame waits for that before it draws
    // into the segment again (a frame half drawn never shows).
    void presentShared(SharedSegment& segment, int width, int height, const std::vector<CRect>& rects)
    {
        std::vector<CRect> parts;
        for (const CRect& r : rects)
        {
            const int x = std::max(0, static_cast<int>(r.left));
            const int y = std::max(0, static_cast<int>(r.top));
            const int w = std::min(width, static_cast<int>(r.right)) - x;
            const int h = std::min(height, static_cast<int>(r.bottom)) - y;
            if (w > 0 && h > 0)
                parts.push_back(CRect(x, y, x + w, y + h));
        }
        for (size_t i = 0; i < parts.size(); ++i)
        {
            const CRect& r = parts[i];
            const bool last = i + 1 == parts.size();
            if (last)
                lastCopy = NextRequest(display);
            const int x = static_cast<int>(r.left);
            const int y = static_cast<int>(r.top);
            XShmPutImage(display, window, gc, segment.image, x, y, x, y, static_cast<unsigned int>(r.getWidth()),
                         static_cast<unsigned int>(r.getHeight()), last ? True : False);
        }
        if (!parts.empty())
            awaitingCompletion = true;
        presentedOnce = true;
    }

    void flush() override
    {
        if (!alive())
            return;
        ErrorTrap trap(display);
        XFlush(display);
    }

    void setKeyboardWanted(bool wanted) override
    {
        if (!isAlive() || wanted == keysSelected)
            return;
        ErrorTrap trap(display);
        keysSelected = wanted;
        XSelectInput(display, window, baseEventMask | (wanted ? KeyPressMask : 0));
    }

    void grabKeyboardFocus() override
    {
        if (!isAlive())
            return;
        ErrorTrap trap(display);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus != window)
            previousFocus = focus;
        // The time of the click that asked for it: a CurrentTime request can
        // lose against a newer focus change.
        XSetInputFocus(display, window, RevertToParent, lastEventTime != 0 ? lastEventTime : CurrentTime);
        holdingFocus = true;
    }

    void releaseKeyboardFocus() override
    {
        if (!isAlive() || !holdingFocus)
            return;
        ErrorTrap trap(display);
        holdingFocus = false;
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        // Only if nobody took it from us meanwhile.
        if (focus == window && previousFocus != 0 && previousFocus != PointerRoot)
            XSetInputFocus(display, previousFocus, RevertToParent, CurrentTime);
        previousFocus = 0;
    }

    uintptr_t getTopLevelId() override
    {
        if (!isAlive())
            return 0;
        ErrorTrap trap(display);
        const Atom wmState = XInternAtom(display, "WM_STATE", True);
        Window w = window;
        for (int depth = 0; depth < 64; ++depth)
        {
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, w, &root, &parent, &children, &count) == 0)
                return 0;
            if (children != nullptr)
                XFree(children);
            if (wmState != None)
            {
                Atom type = None;
                int format = 0;
                unsigned long items = 0;
                unsigned long after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(display, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &items,
                                       &after, &data)
                        == Success
                    && type != None)
                {
                    if (data != nullptr)
                        XFree(data);
                    return w;
                }
                if (data != nullptr)
                    XFree(data);
            }
            // Without a window manager: the root's child.
            if (parent == root || parent == 0)
                return w;
            w = parent;
        }
        return 0;
    }

    uintptr_t getWindowId() const override { return window; }
    Display* getDisplay() const { return display; }

    bool isAlive() const override { return alive() && window != 0 && !windowDestroyed; }

private:
    bool alive() const { return deadDisplays().count(display) == 0; }

    // 0x00RRGGBB to the visual's pixel value, by its channel masks.
    unsigned long toPixel(uint32_t rgb) const
    {
        auto channel = [](uint32_t value, unsigned long mask) {
            if (mask == 0)
                return 0ul;
            int shift = 0;
            while (((mask >> shift) & 1ul) == 0)
                ++shift;
            int bits = 0;
            while (((mask >> (shift + bits)) & 1ul) != 0)
                ++bits;
            return (static_cast<unsigned long>(value) >> (8 - std::min(bits, 8))) << shift & mask;
        };
        return channel((rgb >> 16) & 0xff, visual->red_mask) | channel((rgb >> 8) & 0xff, visual->green_mask)
             | channel(rgb & 0xff, visual->blue_mask);
    }

    void dispatch(XEvent& event)
    {
        switch (event.type)
        {
        case Expose:
            if (event.xexpose.window == window)
            {
                const double k = frame.getScale();
                frame.platformExpose(CRect(event.xexpose.x / k, event.xexpose.y / k,
                                           (event.xexpose.x + event.xexpose.width) / k,
                                           (event.xexpose.y + event.xexpose.height) / k));
            }
            break;
        case ButtonPress:
        {
            lastEventTime = event.xbutton.time;
            const CPoint where = toView(event.xbutton.x, event.xbutton.y);
            const int32_t state = buttonsFromState(event.xbutton.state);
            if (event.xbutton.button == Button4 || event.xbutton.button == Button5)
                frame.platformMouseWheel(where, event.xbutton.button == Button4 ? 1.0f : -1.0f, state);
            else if (buttonBit(event.xbutton.button) != 0)
                frame.platformMouseDown(where, state | buttonBit(event.xbutton.button), event.xbutton.time);
            break;
        }
        case ButtonRelease:
            lastEventTime = event.xbutton.time;
            if (buttonBit(event.xbutton.button) != 0)
                frame.platformMouseUp(toView(event.xbutton.x, event.xbutton.y),
                                      buttonsFromState(event.xbutton.state) & ~buttonBit(event.xbutton.button));
            break;
        case MotionNotify:
        {
            // Only the latest of a run of moves matters; a move behind a
            // press or a release must stay behind it.
            while (XEventsQueued(display, QueuedAlready) > 0)
            {
                XEvent next;
                XPeekEvent(display, &next);
                if (next.type != MotionNotify || next.xmotion.window != window)
                    break;
                XNextEvent(display, &event);
            }
            lastEventTime = event.xmotion.time;
            frame.platformMouseMoved(toView(event.xmotion.x, event.xmotion.y), buttonsFromState(event.xmotion.state));
            break;
        }
        case EnterNotify:
            frame.platformMouseMoved(toView(event.xcrossing.x, event.xcrossing.y),
                                     buttonsFromState(event.xcrossing.state));
            break;
        case LeaveNotify:
            if (event.xcrossing.mode == NotifyNormal && event.xcrossing.detail != NotifyInferior)
                frame.platformMouseExited();
            break;
        case KeyPress:
            lastEventTime = event.xkey.time;
            frame.onKeyDown(translateKey(event.xkey));
            break;
        case FocusOut:
            if (event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior
                && event.xfocus.detail != NotifyPointer)
            {
                // Someone else has the keyboard now: end editing, give nothing back.
                holdingFocus = false;
                previousFocus = 0;
                frame.platformFocusLost();
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == window)
            {
                windowDestroyed = true;
                frame.platformWindowLost();
            }
            break;
        case ClientMessage:
            if (event.xclient.format == 32
                && static_cast<Atom>(event.xclient.data.l[0]) == XInternAtom(display, "WM_DELETE_WINDOW", False))
                frame.platformCloseRequested();
            break;
        default:
            if (event.type == completionEvent && event.xany.serial >= lastCopy)
                awaitingCompletion = false;
            break;
        }
    }

    static void abandon(SharedSegment* segment)
    {
        if (segment->info.shmaddr != nullptr)
            shmdt(segment->info.shmaddr);
        if (segment->image != nullptr)
        {
            // Neither the pixels nor the segment record are Xlib's to free.
            segment->image->data = nullptr;
            segment->image->obdata = nullptr;
            XDestroyImage(segment->image);
        }
        delete segment;
    }

    friend void releaseSharedSegment(void* data);

    CFrame& frame;
    Display* display;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    int bitsPerPixel = 0;
    bool directCopy = false;
    Window previousFocus = 0;
    Time lastEventTime = 0;
    bool holdingFocus = false;
    bool keysSelected = false;
    bool windowDestroyed = false;
    bool topLevel = false;
    // The ShmCompletion event's type; -1 while pixels go through the connection.
    int completionEvent = -1;
    std::vector<SharedSegment*> segments;
    bool awaitingCompletion = false;
    unsigned long lastCopy = 0;
    bool presentedOnce = false;
};

void releaseSharedSegment(void* data)
{
    auto* segment = static_cast<SharedSegment*>(data);
    // Kept attached before the window lets go of it, so the server never unmaps it.
    spareSegment().keep(segment->info.shmid, segment->info.shmaddr, segment->bytes,
                        segment->owner != nullptr ? segment->owner->getDisplay() : nullptr);
    if (segment->owner != nullptr)
        segment->owner->detach(segment);
    segment->info.shmaddr = nullptr;
    X11Window::abandon(segment);
}

// "Xft.dpi:\t144" in the resource string; 0 without it.
double parseXftDpi(const char* resources)
{
    if (resources == nullptr)
        return 0.0;
    const char* key = "Xft.dpi:";
    const size_t keyLength = std::strlen(key);
    for (const char* line = resources; *line != '\0';)
    {
        const char* end = std::strchr(line, '\n');
        if (std::strncmp(line, key, keyLength) == 0)
        {
            const std::string value(line + keyLength, end != nullptr ? end : line + std::strlen(line));
            char* rest = nullptr;
            const double dpi = std::strtod(value.c_str(), &rest);
            while (rest != nullptr && (*rest == ' ' || *rest == '\t'))
                ++rest;
            return rest != nullptr && rest != value.c_str() && *rest == '\0' ? dpi : 0.0;
        }
        if (end == nullptr)
            break;
        line = end + 1;
    }
    return 0.0;
}

} // namespace

void prepareBackBufferMemory(int width, int height)
{
    SpareSegment& spare = spareSegment();
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (width <= 0 || height <= 0 || stride <= 0)
        return;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return;
    void* address = shmat(id, nullptr, 0);
    // Gone with its last mapping however the process ends; Linux still lets
    // the server attach it (should a server refuse, the window makes its own).
    shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1))
        return;
    // Its pages now, in one call where the kernel can, then a write to each
    // (see writeEveryPage); their zeros are black.
    populatePagesForWriting(address, bytes);
    writeEveryPage(address, bytes);
    if (!spare.offer(id, address, bytes))
        shmdt(address);
}

double readDesktopDpi()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0.0;
    // The RESOURCE_MANAGER property as the connection read it when it opened.
    const double dpi = parseXftDpi(XResourceManagerString(display));
    XCloseDisplay(display);
    return dpi;
}

std::unique_ptr<PlatformWindow> PlatformWindow::create(CFrame& frame, uintptr_t parent, const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    auto window = std::make_unique<X11Window>(frame, display);
    if (!window->create(parent, title, frame.getDeviceWidth(), frame.getDeviceHeight()))
        return nullptr;
    return window;
}

} // namespace tarvex
