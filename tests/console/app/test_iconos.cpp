/*
 * Checks the picture lists that TIconos loads from the program folder's core library. It checks
 * each list's count and picture size, and that reading one past the end gives a null image. It
 * also checks that the 48 action pictures all differ and their disabled copies are grey, and that
 * the grid's state slots carry the IconosProvisionales colours. Finally it checks which lists are
 * left when the library, or its menu export, is missing. Each test builds its own TIconos and
 * calls cargar_iconos before reading from it.
 */
#include "IconosProvisionales.h"
#include "Iconos.h"
#include "TestPaths.h"

#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

// The picture lists from the icon library.
class TestIconos : public QObject
{
    Q_OBJECT

    static QString biblioteca() { return QStringLiteral(MV_PROGRAM_DIR "/libcore.so"); }

private slots:
    // Reads index n - 1 and index n of each list, so each count is exact. The last picture must
    // have the list's size, and the index past the end must come back null. For example, Panel has
    // 4 pictures: index 3 is 24 x 24 and index 4 is null.
    void listasLlenas()
    {
        TIconos iconos;
        iconos.cargar_iconos(biblioteca());
        const QList<std::pair<TIconos::Lista, int>> esperado{
            {TIconos::Acciones, 48}, {TIconos::AccionesMenu, 48}, {TIconos::AccionesMenuDes, 48},
            {TIconos::Contenido, 13}, {TIconos::Menu, 11}, {TIconos::Panel, 4},
            {TIconos::PanelSmall, 21}, {TIconos::StringGrid, 15}};
        for (const auto &[lista, n] : esperado) {
            QCOMPARE(iconos.cuantos(lista), n);
            QCOMPARE(iconos.imagen(lista, n - 1).size(), TIconos::tamano(lista));
            QVERIFY(iconos.imagen(lista, n).isNull());
        }
        QCOMPARE(TIconos::tamano(TIconos::Contenido), QSize(32, 32));
        QCOMPARE(TIconos::tamano(TIconos::Panel), QSize(24, 24));
        // Every action picture is its own, and its disabled copy is grey.
        QSet<QByteArray> distintas;
        for (int i = 0; i < 48; ++i) {
            const QImage img = iconos.imagen(TIconos::Acciones, i);
            // The set is keyed on the raw pixel bytes, so two pictures with identical pixels count
            // once and the final size falls below 48.
            distintas.insert(QByteArray(reinterpret_cast<const char *>(img.constBits()), int(img.sizeInBytes())));
            // Pixel (8, 3) of each disabled copy must have channels within 40 of one another,
            // which is the test's measure of grey; on failure the index is printed.
            const QColor des = iconos.imagen(TIconos::AccionesMenuDes, i).pixelColor(8, 3);
            QVERIFY2(qAbs(des.red() - des.green()) < 40 && qAbs(des.green() - des.blue()) < 40, qPrintable(QString::number(i)));
        }
        QCOMPARE(distintas.size(), 48);
        // The state pictures at 4..14 carry the grid's state colours in their middle.
        for (int n = 0; n <= 10; ++n) {
            // Slot n + 4 holds state n, so states 0..10 sit in slots 4..14, and slot 14 is the
            // last of the 15-entry list.
            const QColor c = iconos.imagen(TIconos::StringGrid, n + 4).pixelColor(8, 10);
            QCOMPARE(c.rgb(), IconosProvisionales::color(n).rgb());
        }
        // Unused slots are not empty.
        QVERIFY(iconos.imagen(TIconos::StringGrid, 0).pixelColor(8, 8).alpha() > 0);
        // A second call keeps the lists it has.
        iconos.cargar_iconos(QStringLiteral("/nonexistent/libcore.so"));
        // A second call with a path that does not exist must not empty Menu, which the first call
        // filled.
        QCOMPARE(iconos.cuantos(TIconos::Menu), 11);
    }

    // The first row is a path with no library, which leaves every list empty. The second is a
    // library without the menu export, which fills every list except Menu.
    void sinBibliotecaOSinExportacion_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("resto");
        QTest::newRow("missing library") << QStringLiteral(MV_PROGRAM_DIR "/nada/libcore.so") << false << false;
        QTest::newRow("without LOAD_ICONS_MENU") << QStringLiteral(MV_PLUGINS_TEST_DIR "/sin_menu/libcore.so") << false << true;
    }
    void sinBibliotecaOSinExportacion()
    {
        QFETCH(QString, ruta);
        QFETCH(bool, menu);
        QFETCH(bool, resto);
        TIconos iconos;
        iconos.cargar_iconos(ruta);
        QCOMPARE(iconos.cuantos(TIconos::Menu) > 0, menu);
        for (auto l : {TIconos::Acciones, TIconos::AccionesMenu, TIconos::AccionesMenuDes, TIconos::Contenido,
                       TIconos::Panel, TIconos::PanelSmall, TIconos::StringGrid})
            QCOMPARE(iconos.cuantos(l) > 0, resto);
        // Menu index 1 is null in both rows, because Menu stays empty in each.
        QVERIFY(iconos.icono(TIconos::Menu, 1).isNull());
    }
};

QTEST_MAIN(TestIconos)
#include "test_iconos.moc"
