#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>

class IniFile;

// The main window's desktop without its widgets: how a change of size is shared out among
// the panes, the status bar's panels, and the panes' sections of Config.ini.
namespace Escritorio {

struct Reparto {
    int contenido = 0;
    int lateral = 0;
    bool operator==(const Reparto &) const = default;
};

// Shares the change from total_antiguo to total_nuevo between a content part and a side
// part in proportion to their sizes, keeping both at their minimums; total_nuevo grows when
// the minimums need more room. With both parts at 0 the side takes the whole change.
Reparto repartir_tamano(int total_antiguo, int contenido, int min_contenido, int lateral, int min_lateral,
                        int &total_nuevo);

// The panes' state as the resize rule reads it.
struct Disposicion {
    int ancho = 0, alto = 0;              // the window's current size
    bool navegacion = true;
    int alto_navegacion = 0;
    int ancho_contenido_monitor = 0;      // the middle column
    bool lateral = true;                  // the side column
    int ancho_lateral = 0;
    int alto_contenido = 0;
    bool monitor = true;
    int alto_monitor = 0;
    bool acciones = true;
    int alto_acciones = 0;
    bool mensajes = true;
    int alto_mensajes = 0;
    int panel1 = 0, panel2 = 0;           // status bar panels over the middle column
};

// The outcome of a resize: the size the window takes and the panes' new sizes.
struct Redimension {
    int ancho = 0, alto = 0;
    int ancho_lateral = 0;
    int alto_monitor = 0;
    int alto_mensajes = 0;
    int panel1 = 0, panel2 = 0;
};

// The window is about to take w x h: always accepted, possibly larger.
Redimension redimensionar(const Disposicion &d, int w, int h);

// Status bar panels 1 and 2 sharing a sum (panel 1 the half rounded down).
std::array<int, 2> partir_paneles(int suma);
// The four panels from the panes: 0 the navigation width + 1, 1 and 2 the middle column's
// width + 3, 3 the rest of the bar.
std::array<int, 4> paneles_estado(int ancho_navegacion, int ancho_contenido_monitor, int ancho_barra);
// The panes an operator sizes: the navigation's width, the side column's width, the
// conversations' and the print monitor's heights.
struct Paneles {
    int navegacion = 0, lateral = 0, mensajes = 0, monitor = 0;
    bool operator==(const Paneles &) const = default;
};
// The default desktop's panes in a window of ancho x alto: navigation a quarter of the width,
// side column a fifth, conversations a third of the height, print monitor a quarter.
Paneles paneles_predeterminados(int ancho, int alto);

// A window's rectangle (without its frame, marco around it) moved, and shrunk when it must, so
// that the window with its frame lies inside the screen's free area libre.
QRect dentro_de_pantalla(const QRect &ventana, const QMargins &marco, const QRect &libre);

// One control's section of Config.ini.
struct EstadoControl {
    bool maximizado = true;
    bool visible = true;
    int left = 0, top = 0;
    int width = 100, height = 100;
    int undock_width = 100, undock_height = 100;
    bool flotante = false;
    bool operator==(const EstadoControl &) const = default;
};

// A section as read from Config.ini kept on a screen of that geometry: no size below 0 or
// above the screen's, the position such that the control lies on the screen.
EstadoControl en_pantalla(EstadoControl e, const QRect &pantalla);
// A font size read from Config.ini, kept to 6..72 points.
int tamano_fuente(int puntos);

// The ten sections in the order they are saved.
const QStringList &secciones();
inline const QString kVentana = QStringLiteral("FrmMain");

// Reads a section with the defaults of missing keys.
EstadoControl leer(const IniFile &ini, const QString &seccion);
// Writes every key of a section in order ("Maximized" only in the main window's).
bool guardar(IniFile &ini, const QString &seccion, const EstadoControl &e);

// The content list's column keys of the default desktop.
bool guardar_columnas_predeterminadas(IniFile &ini);

} // namespace Escritorio
