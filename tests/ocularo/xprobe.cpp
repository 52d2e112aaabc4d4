// A client of the served X display: covers the screen with one window, paints what it is told
// and reports the input that reaches it.
//   stdin:  "rect X Y W H RRGGBB"  paints a rectangle; answered "done" once painted
//   stdout: "ready" once the window is shown and has the keyboard
//           "press B X Y", "release B X Y"                 mouse buttons
//           "keydown NAME STATE", "keyup NAME STATE"       keys (keysym name, modifier mask in hex)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/select.h>
#include <unistd.h>

namespace {

void say(const char *format, ...) __attribute__((format(printf, 1, 2)));

void say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

struct Probe {
    Display *display = nullptr;
    Window window = 0;
    Pixmap picture = 0;
    GC gc = nullptr;
    std::string pending;

    bool paint(const char *line)
    {
        int x, y, w, h;
        unsigned rgb;
        if (std::sscanf(line, "rect %d %d %d %d %x", &x, &y, &w, &h, &rgb) != 5)
            return false;
        XSetForeground(display, gc, rgb);   // the served screen is 24-bit TrueColor
        XFillRectangle(display, picture, gc, x, y, unsigned(w), unsigned(h));
        XClearWindow(display, window);
        XSync(display, False);
        return true;
    }

    // Whole lines from stdin; false at end of input.
    bool readCommands()
    {
        char buffer[256];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending.append(buffer, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            say(paint(line.c_str()) ? "done" : "bad %s", line.c_str());
        }
        return true;
    }

    void report(XEvent &event)
    {
        switch (event.type) {
        case ButtonPress:
        case ButtonRelease:
            say("%s %u %d %d", event.type == ButtonPress ? "press" : "release",
                event.xbutton.button, event.xbutton.x, event.xbutton.y);
            break;
        case KeyPress:
        case KeyRelease: {
            const KeySym keysym = XLookupKeysym(&event.xkey, 0);
            const char *name = XKeysymToString(keysym);
            say("%s %s %x", event.type == KeyPress ? "keydown" : "keyup", name ? name : "?",
                event.xkey.state);
            break;
        }
        default:
            break;
        }
    }
};

} // namespace

int main()
{
    Probe probe;
    probe.display = XOpenDisplay(nullptr);
    if (!probe.display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    Display *d = probe.display;
    const int screen = DefaultScreen(d);
    const unsigned width = unsigned(DisplayWidth(d, screen));
    const unsigned height = unsigned(DisplayHeight(d, screen));

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask
                            | StructureNotifyMask;
    probe.window = XCreateWindow(d, RootWindow(d, screen), 0, 0, width, height, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask,
                                 &attributes);
    probe.picture = XCreatePixmap(d, probe.window, width, height, unsigned(DefaultDepth(d, screen)));
    probe.gc = XCreateGC(d, probe.picture, 0, nullptr);
    XSetForeground(d, probe.gc, BlackPixel(d, screen));
    XFillRectangle(d, probe.picture, probe.gc, 0, 0, width, height);
    XSetWindowBackgroundPixmap(d, probe.window, probe.picture);
    XMapRaised(d, probe.window);
    for (XEvent event;;) {
        XNextEvent(d, &event);
        if (event.type == MapNotify)
            break;
    }
    XSetInputFocus(d, probe.window, RevertToParent, CurrentTime);
    XSync(d, False);
    say("ready");

    const int xfd = ConnectionNumber(d);
    for (;;) {
        while (XPending(d)) {
            XEvent event;
            XNextEvent(d, &event);
            probe.report(event);
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(0, &fds);
        FD_SET(xfd, &fds);
        if (::select(xfd + 1, &fds, nullptr, nullptr, nullptr) < 0)
            break;
        if (FD_ISSET(0, &fds) && !probe.readCommands())
            break;
    }
    XCloseDisplay(d);
    return 0;
}
