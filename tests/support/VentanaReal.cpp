/*
 * Answers where a window really is by asking the X server over Xlib, not Qt. ventana_real finds
 * the widget's current X window, flushes Qt's pending requests, then reads its attributes,
 * root-relative origin, parent and _NET_FRAME_EXTENTS to fill interior, marco and the flags.
 * pedir_cierre and VentanasDeOtroPrograma both close windows through cerrar's WM_DELETE_WINDOW
 * message. The class holds its own Display connection on a named display and searches its window
 * tree depth-first for a viewable window carrying a given _NET_WM_PID.
 */
#include "VentanaReal.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A connection of the test's own to the display the application draws on.
Display *pantalla()
{
    // Opened once, on the first call, and kept; if the open fails the null is kept too and every
    // caller checks for it.
    static Display *x = XOpenDisplay(qgetenv("DISPLAY").constData());
    return x;
}

// Raw bytes of up to 1024 items of the named property of type tipo; empty when the call fails or
// returns no data.
QByteArray propiedad(Display *x, Window w, const char *nombre, Atom tipo)
{
    Atom real = 0;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    unsigned char *datos = nullptr;
    QByteArray r;
    if (XGetWindowProperty(x, w, XInternAtom(x, nombre, False), 0, 1024, False, tipo, &real, &formato, &n, &resto,
                           &datos) == Success &&
        datos) {
        // Items of 32 bits come as longs.
        r = QByteArray(reinterpret_cast<const char *>(datos), int(n * (formato == 32 ? sizeof(long) : formato / 8)));
        XFree(datos);
    }
    return r;
}

void cerrar(Display *x, Window w)
{
    // The same WM_PROTOCOLS/WM_DELETE_WINDOW client message a window manager sends for its close
    // button.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, w, False, NoEventMask, &e);
    // Pushes the event out now, since the caller may not touch Xlib again for a while.
    XFlush(x);
}

// Depth-first: a window matches when the first item of its _NET_WM_PID equals pid and it is
// viewable; otherwise its children are tried in XQueryTree's order and the first match wins; 0
// when none.
Window buscar(Display *x, Window w, qint64 pid)
{
    const QByteArray p = propiedad(x, w, "_NET_WM_PID", XA_CARDINAL);
    XWindowAttributes a{};
    if (p.size() >= int(sizeof(long)) && *reinterpret_cast<const long *>(p.constData()) == pid &&
        XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable)
        return w;
    Window raiz = 0, padre = 0, *hijos = nullptr;
    unsigned int n = 0;
    Window hallada = 0;
    if (XQueryTree(x, w, &raiz, &padre, &hijos, &n)) {
        for (unsigned int i = 0; i < n && !hallada; ++i)
            hallada = buscar(x, hijos[i], pid);
        if (hijos)
            XFree(hijos);
    }
    return hallada;
}

} // namespace

namespace {

// The X window a widget's window has now: the toolkit makes a new one when a window joins or
// leaves the top layer, and the widget's own id stays the first one's.
Window ventana_x(const QWidget *w)
{
    if (!w)
        return 0;
    // The platform window's current id when one exists; otherwise the widget's internal id, and 0
    // for a null widget.
    if (const QWindow *handle = w->window()->windowHandle(); handle && handle->handle())
        return Window(handle->winId());
    return Window(w->window()->internalWinId());
}

} // namespace

VentanaReal ventana_real(const QWidget *w)
{
    VentanaReal r;
    Display *x = pantalla();
    const Window ventana = ventana_x(w);
    if (!x || !ventana)
        return r;
    // Whatever the application asked of the server has reached it.
    QGuiApplication::sync();
    XWindowAttributes a{};
    if (!XGetWindowAttributes(x, ventana, &a))
        return r;
    int gx = 0, gy = 0;
    Window hijo = 0;
    // Translating the inside's origin (0,0) to the root gives its screen position however deeply
    // frames nest it.
    XTranslateCoordinates(x, ventana, DefaultRootWindow(x), 0, 0, &gx, &gy, &hijo);
    r.visible = a.map_state == IsViewable;
    r.interior = QRect(gx, gy, a.width, a.height);
    r.marco = r.interior;
    Window raiz = 0, padre = 0, *hijos = nullptr;
    unsigned int n = 0;
    // A parent other than the root means a reparenting window manager has wrapped the window in
    // its frame.
    const bool reparentada = XQueryTree(x, ventana, &raiz, &padre, &hijos, &n) && padre != raiz;
    if (hijos)
        XFree(hijos);
    // The frame's widths as the window manager publishes them: left, right, top, bottom.
    const QByteArray e = propiedad(x, ventana, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (e.size() == int(4 * sizeof(long))) {
        const long *bordes = reinterpret_cast<const long *>(e.constData());
        // Extents left 2, right 2, top 24, bottom 2 around an inside at (100,100) of 800×600 give
        // a marco at (98,76) of 804×626.
        r.marco = r.interior.adjusted(-int(bordes[0]), -int(bordes[2]), int(bordes[1]), int(bordes[3]));
        // Framed only when extents are published and the window is reparented; extents alone leave
        // it false.
        r.enmarcada = reparentada;
    }
    return r;
}

void pedir_cierre(const QWidget *w)
{
    // Does nothing when the display cannot be reached or the widget has no X window.
    if (Display *x = pantalla(); x && ventana_x(w))
        cerrar(x, ventana_x(w));
}

// A separate connection from pantalla(); abierta() reports whether it opened.
VentanasDeOtroPrograma::VentanasDeOtroPrograma(const QString &display)
    : m_x(XOpenDisplay(display.toLocal8Bit().constData()))
{
}

VentanasDeOtroPrograma::~VentanasDeOtroPrograma()
{
    if (m_x)
        XCloseDisplay(static_cast<Display *>(m_x));
}

unsigned long VentanasDeOtroPrograma::buscar(qint64 pid)
{
    auto *x = static_cast<Display *>(m_x);
    // Searches from the root of the display's default screen.
    return x ? ::buscar(x, DefaultRootWindow(x), pid) : 0;
}

QString VentanasDeOtroPrograma::titulo(unsigned long ventana)
{
    auto *x = static_cast<Display *>(m_x);
    // The title as UTF8_STRING _NET_WM_NAME; empty when the display is not open or the property is
    // absent.
    return x ? QString::fromUtf8(propiedad(x, Window(ventana), "_NET_WM_NAME", XInternAtom(x, "UTF8_STRING", False)))
             : QString();
}

void VentanasDeOtroPrograma::pedir_cierre(unsigned long ventana)
{
    if (m_x)
        cerrar(static_cast<Display *>(m_x), Window(ventana));
}
