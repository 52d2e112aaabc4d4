#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Where a window really is on its X display, as the server and the window manager tell it.
// Qt's own idea of a window's place and frame can lag behind a busy window manager (a frame of
// one pixel, a position from before the window was framed); a test that checks placement asks
// the server.
struct VentanaReal {
    QRect interior;          // the window's inside, in screen coordinates
    QRect marco;             // with the window manager's frame; the inside when it has none
    bool visible = false;    // mapped on the screen
    bool enmarcada = false;  // the window manager has put its frame around it
};

// Empty (not visible) when the window has no X window or the display cannot be reached.
VentanaReal ventana_real(const QWidget *w);

// Asks a window to close as its title bar's close button and Alt+F4 do under a window manager
// (WM_DELETE_WINDOW): the application gets a close event from the display.
void pedir_cierre(const QWidget *w);

// Another program's windows on an X display (":N").
class VentanasDeOtroPrograma
{
public:
    explicit VentanasDeOtroPrograma(const QString &display);
    ~VentanasDeOtroPrograma();
    VentanasDeOtroPrograma(const VentanasDeOtroPrograma &) = delete;
    VentanasDeOtroPrograma &operator=(const VentanasDeOtroPrograma &) = delete;

    bool abierta() const { return m_x != nullptr; }
    // The first shown window of the process pid (by the pid its toolkit puts on it); 0 when none.
    unsigned long buscar(qint64 pid);
    QString titulo(unsigned long ventana);
    void pedir_cierre(unsigned long ventana);

private:
    void *m_x = nullptr;
};
