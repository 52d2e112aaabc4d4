/*
 * Builds grids through RejillaPrueba, grabs their viewport as an image and checks single pixels
 * against the delegate's colour constants and the IconosProvisionales colours. Cell rectangles
 * from r.celda give the sample points. The cases cover the tint of odd and even rows, the
 * selection colour with and without focus, the row height at which centred pictures are drawn, and
 * a picture of a grid holding many states, saved to disk on request.
 */
#include "RejillaPrueba.h"

#include "DelegadoPuestos.h"
#include "IconosProvisionales.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QScreen>

// The grid's painting, checked on the pixels of a grab of its viewport.
class TestPintadoRejilla : public QObject
{
    Q_OBJECT

    static QColor pixel(const QImage &imagen, int x, int y) { return imagen.pixelColor(x, y); }

    // Only the viewport is grabbed, not the whole view, so the rectangles from r.celda index
    // straight into this image.
    static QImage captura(RejillaPrueba &r) { return r.vista()->viewport()->grab().toImage(); }

    // Whether some pixel of the rectangle has the colour (text drawn in it).
    static bool contiene(const QImage &imagen, const QRect &rect, bool (*prueba)(const QColor &))
    {
        // QRect's bottom and right are inclusive, so the edge pixels are tested too; the scan
        // stops at the first match, and an empty rectangle gives false.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (prueba(imagen.pixelColor(x, y)))
                    return true;
        return false;
    }

private slots:
    // The extra line edit is only a place to move the focus to later, so the grid's selection can
    // be seen without focus.
    void rayas_y_seleccion()
    {
        RejillaPrueba r;
        agregar_libres(r.lista, 1, 3);
        auto *otro = new QLineEdit(&r.ventana);
        r.ventana.layout()->addWidget(otro);
        QVERIFY(r.mostrar_ventana());
        r.ventana.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&r.ventana));
        r.mostrar();
        r.vista()->setFocus();
        QVERIFY(r.vista()->hasFocus());

        // Odd rows are tinted, station or not.
        auto fondo = [&r](const QImage &img, int fila) {
            // A point near the cell's top-left corner, taken as the row's background colour.
            const QRect c = r.celda(fila, COLUMNA_EN_LINEA);
            return img.pixelColor(c.left() + 3, c.top() + 2);
        };
        // Rows 10 and 11 hold no station, yet they follow the same tint as rows 1 and 2: even rows
        // plain, odd rows tinted.
        QImage img = captura(r);
        QCOMPARE(fondo(img, 1), TDelegadoPuestos::kFilaImpar);
        QCOMPARE(fondo(img, 2), TDelegadoPuestos::kFilaPar);
        QCOMPARE(fondo(img, 10), TDelegadoPuestos::kFilaPar);
        QCOMPARE(fondo(img, 11), TDelegadoPuestos::kFilaImpar);
        // Dark means lightness under 100, the plain text colour; white means each channel above
        // 240, the text drawn on a selected row.
        auto oscuro = [](const QColor &c) { return c.lightness() < 100; };
        auto blanco = [](const QColor &c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; };
        QVERIFY(contiene(img, r.celda(2, COLUMNA_EQUIPO), oscuro));

        // Once row 2 is selected its background becomes kSeleccion and its text is drawn white
        // with no dark pixel left, while row 1 keeps its tint.
        r.clic(2);
        img = captura(r);
        QCOMPARE(fondo(img, 2), TDelegadoPuestos::kSeleccion);
        QCOMPARE(fondo(img, 1), TDelegadoPuestos::kFilaImpar);
        QVERIFY(contiene(img, r.celda(2, COLUMNA_EQUIPO), blanco));
        QVERIFY(!contiene(img, r.celda(2, COLUMNA_EQUIPO), oscuro));

        // With the focus on the other field the selected row changes to kSeleccionSinFoco.
        otro->setFocus();
        img = captura(r);
        QCOMPARE(fondo(img, 2), TDelegadoPuestos::kSeleccionSinFoco);
    }

    // The limit sits between 17 and 18 px; 21 px checks that taller rows still centre.
    void imagenes_segun_altura_data()
    {
        QTest::addColumn<int>("altura");
        QTest::addColumn<bool>("centradas");
        QTest::newRow("17 px") << 17 << false;
        QTest::newRow("18 px") << 18 << true;
        QTest::newRow("21 px") << 21 << true;
    }

    // Centred pictures need rows of 18 px; the marks left of the time are always drawn.
    void imagenes_segun_altura()
    {
        QFETCH(int, altura);
        QFETCH(bool, centradas);
        RejillaPrueba r;
        agregar_libres(r.lista, 1, 1);
        agregar_puesto(r.lista, {2, PREPAGO, PREPAGO, 60000, {}, true});
        QVERIFY(r.mostrar_ventana());
        r.rejilla->poner_altura_filas(altura);
        r.mostrar();
        QCOMPARE(r.celda(1, 0).height(), altura);
        const QImage img = captura(r);
        auto centro = [&](int fila, int columna) {
            const QRect c = r.celda(fila, columna);
            // The centre of a 16 px square centred in the cell: for a cell 40 px wide and 18 px
            // high it lands on left + 12 + 8 = left + 20 and top + 1 + 8 = top + 9.
            return pixel(img, c.left() + (c.width() - 16) / 2 + 8, c.top() + (c.height() - 16) / 2 + 8);
        };
        const QColor fondo = TDelegadoPuestos::kFilaImpar;
        // Row 1 is odd, so a picture left out shows the odd-row tint at the centre.
        QCOMPARE(centro(1, COLUMNA_EN_LINEA), centradas ? IconosProvisionales::color(0) : fondo);
        QCOMPARE(centro(1, COLUMNA_ESTADO), centradas ? IconosProvisionales::color(4) : fondo);
        const QRect tiempo = r.celda(2, COLUMNA_TIEMPO);
        // The time mark sits 2 px from the cell's left edge and is centred vertically, so it is
        // found at every height in the table, 17 px included.
        QCOMPARE(pixel(img, tiempo.left() + 2 + 8, tiempo.top() + (altura - 16) / 2 + 8),
                 IconosProvisionales::color(9));
    }

    // One picture of the grid with stations in every state; written when MV_SCREENSHOT_DIR
    // names a folder.
    void captura_de_pantalla()
    {
        RejillaPrueba r;
        const QString ana = QStringLiteral("ana");
        const QString luis = QStringLiteral("luis");
        const QList<DatosPuesto> puestos{
            {1, LIBRE, LIBRE, 0, {}},
            {2, OCUPADO, OCUPADO, 3725000, ana},
            {3, PREPAGO, PREPAGO, 95000, {}, true},
            {4, PREPAGO, PREPAGO, 1800000, luis},
            {5, DETENIDO, OCUPADO, 610000, QStringLiteral("marta")},
            {6, ADM, LIBRE, 0, {}},
            {7, ADM, OCUPADO, 1250000, QStringLiteral("pablo")},
            {8, DESACTIVADO, LIBRE, 0, {}},
            {9, LIBRE, LIBRE, 0, {}, false, true},
            {10, USOLIBRE, USOLIBRE, 0, {}},
            {11, TARJETA, LIBRE, 0, {}},
            {12, OCUPADO, OCUPADO, 36000000, QStringLiteral("Zoe")},
        };
        for (const DatosPuesto &d : puestos)
            agregar_puesto(r.lista, d);
        r.ventana.resize(420, 330);
        QVERIFY(r.mostrar_ventana());
        r.ventana.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&r.ventana));
        r.mostrar();
        r.vista()->setFocus();
        r.clic(2);
        // A click on row 2 and a shift-click on row 4 select rows 2 to 4, so the picture also
        // shows a selection.
        r.clic(4, Qt::ShiftModifier);
        const QPixmap imagen = r.vista()->grab();
        QVERIFY(!imagen.isNull());
        // Without the variable the test still checks that the grab produced an image, and writes
        // nothing.
        const QString carpeta = qEnvironmentVariable("MV_SCREENSHOT_DIR");
        if (carpeta.isEmpty())
            return;
        const QString fichero = QDir(carpeta).filePath(QStringLiteral("grid-screenshot.png"));
        // On failure the message names the file that could not be written.
        QVERIFY2(imagen.save(fichero), qPrintable(fichero));
        qInfo("screenshot: %s", qPrintable(fichero));
    }
};

QTEST_MAIN(TestPintadoRejilla)
#include "test_pintado_rejilla.moc"
