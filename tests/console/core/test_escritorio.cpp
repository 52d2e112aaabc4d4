// Plain literals read best in the tables below.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
#include "Escritorio.h"

#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <climits>
#include <gtest/gtest.h>

using namespace Escritorio;

namespace {

// antiguo is the old total, c/min_c and s/min_s the content and side parts with their minimums,
// nuevo the asked total; c2, s2 and total2 are the expected parts and the total left in the in/out
// argument.
struct CasoReparto {
    const char *nombre;
    int antiguo, c, min_c, s, min_s, nuevo;
    int c2, s2, total2;
};

class Reparto : public ::testing::TestWithParam<CasoReparto> {};

TEST_P(Reparto, repartir_tamano)
{
    const CasoReparto &k = GetParam();
    // total is passed by reference because repartir_tamano may refuse part of the change and write
    // back the total it allowed.
    int total = k.nuevo;
    const Escritorio::Reparto r = repartir_tamano(k.antiguo, k.c, k.min_c, k.s, k.min_s, total);
    EXPECT_EQ(r.contenido, k.c2) << k.nombre;
    EXPECT_EQ(r.lateral, k.s2) << k.nombre;
    EXPECT_EQ(total, k.total2) << k.nombre;
    // Both parts always add up to the old ones plus the change the total took.
    EXPECT_EQ(r.contenido + r.lateral, k.c + k.s + total - k.antiguo) << k.nombre;
}

// "grown by 90" splits the change 400:200, giving 60 and 30. With content 110 and shrink 300,
// content stops at 100 and the side gives the other 290. With content 120, only 20 can go, so 800
// - 20 = 780. With both at 0 and minimums 50, the asked 500 is raised to 600.
INSTANTIATE_TEST_SUITE_P(Casos, Reparto, ::testing::Values(
    CasoReparto{"grown by 90", 800, 400, 100, 200, 100, 890, 460, 230, 890},
    CasoReparto{"shrunk, side at its minimum: content takes the loss", 800, 400, 100, 100, 100, 740, 340, 100, 740},
    CasoReparto{"content under its minimum: side gives", 800, 110, 100, 400, 100, 500, 100, 110, 500},
    CasoReparto{"both at their minimums: no shrinking", 800, 100, 100, 100, 100, 780, 100, 100, 800},
    CasoReparto{"side at minimum, content 120, shrink 60: window stops at content 100", 800, 120, 100, 100, 100, 740,
                100, 100, 780},
    CasoReparto{"both parts 0: the side takes the whole change", 500, 0, 0, 0, 0, 530, 0, 30, 530},
    CasoReparto{"both parts 0 with minimums: grows to them", 500, 0, 50, 0, 50, 500, 50, 50, 600}));

// A layout whose two columns each fill the navigation height: 400 + 200 and 400 + 200 both make
// 600. The panels sum to 403.
Disposicion base()
{
    Disposicion d;
    d.ancho = 1000;
    d.alto = 700;
    d.alto_navegacion = 600;
    d.ancho_contenido_monitor = 400;
    d.ancho_lateral = 200;
    d.alto_contenido = 400;
    d.alto_monitor = 200;
    d.alto_acciones = 400;
    d.alto_mensajes = 200;
    d.panel1 = 201;
    d.panel2 = 202;
    return d;
}

TEST(Redimension, widthSharedBetweenMiddleAndSideAndPanelsFollow)
{
    // Widening by 90 splits 400:200 like the first Reparto case: the side gets 30 and the middle
    // 60.
    const Redimension r = redimensionar(base(), 1090, 700);
    EXPECT_EQ(r.ancho, 1090);
    EXPECT_EQ(r.ancho_lateral, 230);
    // The middle column took 60: panels 1 and 2 share 403 + 60.
    EXPECT_EQ(r.panel1, 231);
    EXPECT_EQ(r.panel2, 232);
    EXPECT_EQ(r.alto, 700);
}

TEST(Redimension, noShrinkingBelowTheMiddleColumnsMinimum)
{
    Disposicion d = base();
    d.ancho_contenido_monitor = 100;
    d.ancho_lateral = 100;
    // Both parts are already at 100, so the 100 pixels of shrink are refused and the width stays
    // 1000.
    const Redimension r = redimensionar(d, 900, 700);
    EXPECT_EQ(r.ancho, 1000);
    EXPECT_EQ(r.ancho_lateral, 100);
}

TEST(Redimension, heightSharedAndGrownForTheMinimums)
{
    // Shrink by 300: content 400 -> 200, monitor 200 -> 100; actions 200, conversations 100.
    Redimension r = redimensionar(base(), 1000, 400);
    EXPECT_EQ(r.alto, 400);
    EXPECT_EQ(r.alto_monitor, 100);
    EXPECT_EQ(r.alto_mensajes, 100);
    // The navigation pane stops the window at its 100.
    r = redimensionar(base(), 1000, 150);
    // The window's 700 leaves 100 outside the 600 of navigation; that 100 plus the navigation's
    // 100 minimum gives 200.
    EXPECT_EQ(r.alto, 200);
    // Monitor hidden: the content alone keeps 50.
    Disposicion d = base();
    d.monitor = false;
    d.navegacion = false;
    d.lateral = false;
    r = redimensionar(d, 1000, 300);
    // Outside the content's 400 the window has 300, plus the content's 50 gives 350.
    EXPECT_EQ(r.alto, 350);
    // Only the conversations in the side column: they keep their 50 and the monitor is
    // shared again for the grown height.
    d = base();
    d.navegacion = false;
    d.acciones = false;
    d.alto_contenido = 300;
    d.alto_mensajes = 250;
    r = redimensionar(d, 1000, 400);
    // The conversations can give only 200 of their 250, so the window stops at 500. The middle
    // column's 300:200 then loses those 200 in proportion, leaving the monitor 120.
    EXPECT_EQ(r.alto, 500);
    EXPECT_EQ(r.alto_monitor, 120);
}

TEST(Paneles, fromThePanesAndTheSplitters)
{
    EXPECT_EQ(paneles_estado(250, 600, 1200), (std::array<int, 4>{251, 301, 302, 346}));
    // An odd total is split with the extra pixel going to the second panel: 7 gives 3 and 4.
    EXPECT_EQ(partir_paneles(7), (std::array<int, 2>{3, 4}));
}

struct CasoPantalla {
    const char *nombre;
    QRect ventana, libre, esperado;
};

class Pantalla : public ::testing::TestWithParam<CasoPantalla> {};

// A frame of 4 pixels with a title bar of 20 around every window.
TEST_P(Pantalla, dentro_de_pantalla)
{
    const CasoPantalla &k = GetParam();
    // The frame must fit as well as the client area, so every result is checked with the margins
    // added.
    const QMargins marco(4, 20, 4, 4);
    const QRect r = dentro_de_pantalla(k.ventana, marco, k.libre);
    EXPECT_EQ(r, k.esperado) << k.nombre;
    EXPECT_TRUE(k.libre.contains(r.marginsAdded(marco))) << k.nombre;
}

// Moved in: 1024 - 4 - 300 = 720 and 768 - 4 - 250 = 514. Too large: 1024 - 8 = 1016 and 768 - 24
// = 744. Below a panel at y 30, the title bar pushes the top to 50.
INSTANTIATE_TEST_SUITE_P(Casos, Pantalla, ::testing::Values(
    CasoPantalla{"inside: unchanged", QRect(300, 200, 400, 250), QRect(0, 0, 1024, 768), QRect(300, 200, 400, 250)},
    CasoPantalla{"saved on a larger screen: moved in, size kept", QRect(1100, 850, 300, 250), QRect(0, 0, 1024, 768),
                 QRect(720, 514, 300, 250)},
    CasoPantalla{"left of and above the screen", QRect(-500, -40, 300, 250), QRect(0, 0, 1024, 768),
                 QRect(4, 20, 300, 250)},
    CasoPantalla{"larger than the screen: shrunk to it", QRect(0, 0, 1500, 1000), QRect(0, 0, 1024, 768),
                 QRect(4, 20, 1016, 744)},
    CasoPantalla{"a free area below a top panel", QRect(10, 0, 200, 100), QRect(0, 30, 1024, 738),
                 QRect(10, 50, 200, 100)}));

TEST(Paneles, defaultDesktopShares)
{
    // The expected values are a quarter and a fifth of the width and a third and a quarter of the
    // height, rounded down: 1021 / 4 = 255 and 699 / 4 = 174.
    EXPECT_EQ(paneles_predeterminados(1280, 950), (Escritorio::Paneles{320, 256, 316, 237}));
    EXPECT_EQ(paneles_predeterminados(1021, 699), (Escritorio::Paneles{255, 204, 233, 174}));
}

// Splits the file on '\n', drops empty lines and trims each one, so line endings and blank lines
// between sections do not affect comparisons.
QStringList lineas(const QString &ruta)
{
    QFile f(ruta);
    f.open(QIODevice::ReadOnly);
    QStringList l = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &s : l)
        s = s.trimmed();
    return l;
}

TEST(Secciones, savedInOrderWithEveryKeyAndReadWithDefaults)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("Config.ini"));
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A section already in the file must survive ahead of the sections guardar adds.
        f.write("[Color]\nFont=Tahoma\n");
    }
    IniFile ini(ruta);
    EstadoControl e;
    e.maximizado = false;
    e.left = 30;
    e.top = 40;
    e.width = 900;
    e.height = 700;
    ASSERT_TRUE(guardar(ini, kVentana, e));
    EstadoControl n;
    n.visible = false;
    n.flotante = true;
    ASSERT_TRUE(guardar(ini, QStringLiteral("JvNavegacion"), n));
    // Each section gets every key in a fixed order, defaults included. Only the window's section
    // carries Maximized.
    EXPECT_EQ(lineas(ruta), (QStringList{
        "[Color]", "Font=Tahoma",
        "[FrmMain]", "Maximized=0", "Visible=1", "Left=30", "Top=40", "Width=900", "Height=700",
        "UndockWidth=100", "UndockHeight=100", "Floating=0",
        "[JvNavegacion]", "Visible=0", "Left=0", "Top=0", "Width=100", "Height=100",
        "UndockWidth=100", "UndockHeight=100", "Floating=1"}));
    // A second IniFile reads what reached the disk, not what the first one holds in memory.
    IniFile otra(ruta);
    EXPECT_EQ(leer(otra, kVentana), e);
    // A missing section: Visible 1, Maximized 1, sizes 100, not floating.
    EXPECT_EQ(leer(otra, QStringLiteral("JvMonitor")), EstadoControl{});
    // The ten sections, in this order.
    EXPECT_EQ(secciones(), (QStringList{"FrmMain", "JvNavegacion", "JvMensajes", "FrmColaMensajes", "JvAcciones",
                                        "JvAccionesMensajes", "JvMonitor", "FrmMonitor", "FrmMonitor.JvAcciones",
                                        "JvStatusBar"}));
}

// Values a hand-edited Config.ini may hold are brought onto the screen (here 1920 x 1040 from
// 0,40) and the font to 6..72 points.
TEST(EnPantalla, tamanosYPosicionesFueraDeLaPantalla)
{
    // A screen starting at y 40, so a clamped top is 40 and not 0.
    const QRect pantalla(0, 40, 1920, 1040);
    struct Caso {
        const char *nombre;
        EstadoControl leido;
        int left, top, width, height, undock_width, undock_height;
    } casos[] = {
        {"en pantalla", {false, true, 100, 200, 800, 600, 300, 200, false}, 100, 200, 800, 600, 300, 200},
        {"el mayor entero", {false, true, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, true},
         0, 40, 1920, 1040, 1920, 1040},
        {"el menor entero", {false, true, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, true},
         0, 40, 0, 0, 0, 0},
        {"a la derecha de la pantalla", {false, true, 5000, 900, 800, 600, 100, 100, false}, 1120, 480, 800, 600, 100, 100},
        {"por encima", {false, true, -300, -50, 800, 600, 100, 100, false}, 0, 40, 800, 600, 100, 100},
    };
    for (const Caso &c : casos) {
        const EstadoControl e = en_pantalla(c.leido, pantalla);
        EXPECT_EQ(e.left, c.left) << c.nombre;
        EXPECT_EQ(e.top, c.top) << c.nombre;
        EXPECT_EQ(e.width, c.width) << c.nombre;
        EXPECT_EQ(e.height, c.height) << c.nombre;
        EXPECT_EQ(e.undock_width, c.undock_width) << c.nombre;
        EXPECT_EQ(e.undock_height, c.undock_height) << c.nombre;
        // Clamping touches only positions and sizes; the visible and floating flags pass through
        // as read.
        EXPECT_EQ(e.visible, c.leido.visible) << c.nombre;
        EXPECT_EQ(e.flotante, c.leido.flotante) << c.nombre;
    }
    // The extremes of int must clamp like any other out-of-range size, with no overflow.
    const struct { int leido, puntos; } fuentes[] = {
        {8, 8}, {6, 6}, {72, 72}, {5, 6}, {0, 6}, {-12, 6}, {73, 72}, {100000, 72}, {INT_MAX, 72}, {INT_MIN, 6},
    };
    for (const auto &f : fuentes)
        EXPECT_EQ(tamano_fuente(f.leido), f.puntos) << f.leido;
}

} // namespace
