/*
 * Computes the main window's layout from sizes alone. redimensionar passes a new window size
 * through repartir_tamano to the middle and side columns and their panes, raising the size where a
 * pane's minimum needs it, and moves the status bar panels with the middle column. The rest bounds
 * saved rectangles and font sizes to the screen and reads and writes each pane's Config.ini
 * section.
 */
#include "Escritorio.h"

#include "IniFile.h"

#include <algorithm>
#include <cmath>

namespace Escritorio {

Reparto repartir_tamano(int total_antiguo, int contenido, int min_contenido, int lateral, int min_lateral,
                        int &total_nuevo)
{
    const int d = total_nuevo - total_antiguo;
    Reparto r;
    // With both parts at 0 the proportion would divide by zero, so the side part takes all of d.
    if (contenido + lateral == 0) {
        r = {contenido, lateral + d};
    } else {
        // The whole part of C x (1 + d / (S + C)), in exact arithmetic.
        const qint64 suma = qint64(lateral) + contenido;
        r.contenido = int(qint64(contenido) * (suma + d) / suma);
        // The side part takes the remainder, so the two parts' sum changes by exactly d.
        r.lateral = lateral + d - (r.contenido - contenido);
    }
    // Example: total 1000 to 150, content 600, side 400, minimums 100 give content 90 and side 60.
    // Content is raised to 100 at the side's cost, leaving 50. The side is then raised to 100 and
    // total_nuevo grows to 200.
    if (r.contenido < min_contenido) {
        r.lateral -= min_contenido - r.contenido;
        r.contenido = min_contenido;
        if (r.lateral < min_lateral) {
            total_nuevo += min_lateral - r.lateral;
            r.lateral = min_lateral;
        }
    } else if (r.lateral < min_lateral) {
        r.contenido -= min_lateral - r.lateral;
        r.lateral = min_lateral;
        if (r.contenido < min_contenido) {
            total_nuevo += min_contenido - r.contenido;
            r.contenido = min_contenido;
        }
    }
    return r;
}

Redimension redimensionar(const Disposicion &d, int w, int h)
{
    Redimension r;
    r.ancho_lateral = d.ancho_lateral;
    r.alto_monitor = d.alto_monitor;
    r.alto_mensajes = d.alto_mensajes;
    r.panel1 = d.panel1;
    r.panel2 = d.panel2;
    if (d.lateral) {
        const Reparto a = repartir_tamano(d.ancho, d.ancho_contenido_monitor, 100, d.ancho_lateral, 100, w);
        // Panels 1 and 2 follow the middle column's change and are split again: 150 and 151, with
        // the column going from 300 to 340, give 341, split 170 and 171.
        const auto p = partir_paneles(d.panel1 + d.panel2 + a.contenido - d.ancho_contenido_monitor);
        r.panel1 = p[0];
        r.panel2 = p[1];
        r.ancho_lateral = a.lateral;
    }
    // A pane's height changes by as much as the window's. Below minimo the window grows instead:
    // alto 800, pane 150 and h 700 leave 50, so h becomes 750 for a minimum of 100.
    const auto crecer = [&](int &total, bool mostrado, int alto, int minimo) {
        if (mostrado && alto + total - d.alto < minimo)
            total += minimo - (alto + total - d.alto);
    };
    crecer(h, d.navegacion, d.alto_navegacion, 100);
    const auto monitor = [&] {
        r.alto_monitor = repartir_tamano(d.alto, d.alto_contenido, 50, d.alto_monitor, 50, h).lateral;
    };
    if (d.monitor)
        monitor();
    else
        crecer(h, true, d.alto_contenido, 50);
    int h2 = h;
    if (d.lateral) {
        if (d.acciones && d.mensajes)
            r.alto_mensajes = repartir_tamano(d.alto, d.alto_acciones, 50, d.alto_mensajes, 50, h2).lateral;
        else if (d.acciones)
            crecer(h2, true, d.alto_acciones, 50);
        else if (d.mensajes)
            crecer(h2, true, d.alto_mensajes, 50);
    }
    // If the side column needed more height, the middle column is shared out again over that
    // height so both columns end level.
    if (h < h2) {
        h = h2;
        if (d.monitor)
            monitor();
    }
    r.ancho = w;
    r.alto = h2;
    return r;
}

std::array<int, 2> partir_paneles(int suma)
{
    // Rounded down: 341 gives 170 and 171, and -5 gives -3 and -2.
    const int p1 = int(std::floor(suma / 2.0));
    return {p1, suma - p1};
}

std::array<int, 4> paneles_estado(int ancho_navegacion, int ancho_contenido_monitor, int ancho_barra)
{
    const int p0 = ancho_navegacion + 1;
    // Example: navigation 200, middle 600 and bar 1200 give 201, 301, 302 and 396. Panel 3 goes
    // negative when the others exceed the bar.
    const auto p = partir_paneles(ancho_contenido_monitor + 3);
    return {p0, p[0], p[1], ancho_barra - p0 - p[0] - p[1]};
}

Paneles paneles_predeterminados(int ancho, int alto)
{
    return {ancho / 4, ancho / 5, alto / 3, alto / 4};
}

QRect dentro_de_pantalla(const QRect &ventana, const QMargins &marco, const QRect &libre)
{
    QRect exterior = ventana.marginsAdded(marco);
    exterior.setWidth(qMin(exterior.width(), libre.width()));
    exterior.setHeight(qMin(exterior.height(), libre.height()));
    exterior.moveLeft(qBound(libre.left(), exterior.left(), libre.left() + libre.width() - exterior.width()));
    exterior.moveTop(qBound(libre.top(), exterior.top(), libre.top() + libre.height() - exterior.height()));
    return exterior.marginsRemoved(marco);
}

EstadoControl en_pantalla(EstadoControl e, const QRect &pantalla)
{
    // Raising maximo to minimo keeps std::clamp's bounds in order when a screen rectangle has no
    // size; the value then becomes minimo.
    const auto acotar = [](int v, int minimo, int maximo) { return std::clamp(v, minimo, std::max(minimo, maximo)); };
    e.width = acotar(e.width, 0, pantalla.width());
    e.height = acotar(e.height, 0, pantalla.height());
    e.undock_width = acotar(e.undock_width, 0, pantalla.width());
    e.undock_height = acotar(e.undock_height, 0, pantalla.height());
    // Sizes are bounded first so that the position uses the bounded size: left 1900 with width
    // 400, on a 1920-wide screen at 0, gives 1520.
    e.left = acotar(e.left, pantalla.left(), pantalla.left() + pantalla.width() - e.width);
    e.top = acotar(e.top, pantalla.top(), pantalla.top() + pantalla.height() - e.height);
    return e;
}

int tamano_fuente(int puntos)
{
    return std::clamp(puntos, 6, 72);
}

const QStringList &secciones()
{
    static const QStringList s = {
        kVentana,
        QStringLiteral("JvNavegacion"),
        QStringLiteral("JvMensajes"),
        QStringLiteral("FrmColaMensajes"),
        QStringLiteral("JvAcciones"),
        QStringLiteral("JvAccionesMensajes"),
        QStringLiteral("JvMonitor"),
        QStringLiteral("FrmMonitor"),
        QStringLiteral("FrmMonitor.JvAcciones"),
        QStringLiteral("JvStatusBar"),
    };
    return s;
}

EstadoControl leer(const IniFile &ini, const QString &seccion)
{
    EstadoControl e;
    // Missing keys read as maximized and visible at 0,0, 100 by 100 and not floating; any nonzero
    // value is true.
    const auto entero = [&](const char *clave, int def) { return ini.readInteger(seccion, QLatin1String(clave), def); };
    e.maximizado = entero("Maximized", 1) != 0;
    e.visible = entero("Visible", 1) != 0;
    e.left = entero("Left", 0);
    e.top = entero("Top", 0);
    e.width = entero("Width", 100);
    e.height = entero("Height", 100);
    e.undock_width = entero("UndockWidth", 100);
    e.undock_height = entero("UndockHeight", 100);
    e.flotante = entero("Floating", 0) != 0;
    return e;
}

bool guardar(IniFile &ini, const QString &seccion, const EstadoControl &e)
{
    const auto entero = [&](const char *clave, int v) { return ini.writeInteger(seccion, QLatin1String(clave), v); };
    // For other sections ok starts true. The && chain stops at the first failed write, leaving
    // later keys unwritten.
    bool ok = seccion != kVentana || entero("Maximized", e.maximizado ? 1 : 0);
    ok = ok && entero("Visible", e.visible ? 1 : 0) && entero("Left", e.left) && entero("Top", e.top) &&
         entero("Width", e.width) && entero("Height", e.height) && entero("UndockWidth", e.undock_width) &&
         entero("UndockHeight", e.undock_height) && entero("Floating", e.flotante ? 1 : 0);
    return ok;
}

bool guardar_columnas_predeterminadas(IniFile &ini)
{
    // No widths: each list fits its columns to what it shows.
    const auto anchos = [&](int lista, int n) {
        const QString s = QStringLiteral("JvContenidoListView%1").arg(lista);
        bool ok = true;
        for (int i = 0; i < n; ++i) {
            const QString clave = QStringLiteral("Width%1").arg(i);
            ok = ok && (!ini.valueExists(s, clave) || ini.deleteKey(s, clave));
        }
        return ok;
    };
    const auto orden = [&](int lista) {
        const QString s = QStringLiteral("JvContenidoListView%1").arg(lista);
        return ini.writeInteger(s, QStringLiteral("ColumnSort"), 0) && ini.writeInteger(s, QStringLiteral("Sort"), 0);
    };
    // Widths cleared: 5 keys in list 0, 7 in list 1 and one each in lists 2 to 4. Lists 0 and 3
    // also get their sort keys set to 0.
    return anchos(0, 5) && orden(0) && anchos(1, 7) && anchos(2, 1) && anchos(3, 1) && orden(3) && anchos(4, 1);
}

} // namespace Escritorio
