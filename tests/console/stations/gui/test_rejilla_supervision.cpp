/*
 * Checks the supervision grid's model and view through RejillaPrueba: a test fills its station
 * list, calls mostrar, and reads the model, the view or the list's positions. The cases cover the
 * text and picture roles of each state, the minimum row count, which stations a group node shows,
 * the vertical scroll bar with sixty stations, header sorting and its marks, and horizontal
 * movement that collapses header sections while keeping the stored widths. Several tests show a
 * window first, because scroll bars, focus and section sizes need a shown view.
 */
#include "RejillaPrueba.h"

#include "ContenidoCelda.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>

// What the grid shows, which stations a node takes, and the header's sort of the station list.
class TestRejillaSupervision : public QObject
{
    Q_OBJECT

private slots:
    // Picture and mark columns hold an index, -1 where the cell shows none, as the empty rows
    // below the stations do.
    void contenido_data()
    {
        QTest::addColumn<DatosPuesto>("puesto");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<int>("marca_numero");
        QTest::addColumn<int>("en_linea");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("tiempo");
        QTest::addColumn<int>("marca_tiempo");

        const QString ana = QStringLiteral("ana");
        const QString nada;
        // Adds one data row; the number and time texts are Latin-1 literals turned into QString.
        auto fila = [](const char *nombre, const DatosPuesto &d, const char *numero,
                       int marca_numero, int en_linea, int estado, const QString &usuario,
                       const char *tiempo, int marca_tiempo) {
            QTest::newRow(nombre) << d << QString::fromLatin1(numero) << marca_numero << en_linea
                                  << estado << usuario << QString::fromLatin1(tiempo) << marca_tiempo;
        };
        // {number, state, saved state, ms, account, alarm, offline}
        fila("libre 7", {7, LIBRE, LIBRE, 0, nada}, "07", -1, 0, 4, nada, "", -1);
        // 3725999 ms is 3725 s, that is 1 h 2 min 5 s; the leftover 999 ms is dropped, not rounded
        // up.
        fila("contado 12, 3725 s", {12, OCUPADO, OCUPADO, 3725999, ana}, "12", -1, 0, 5, ana,
             "1:02:05", -1);
        fila("contado 59 s", {3, OCUPADO, OCUPADO, 59000, nada}, "03", -1, 0, 5, nada, "0:00:59", -1);
        // Hours are not padded, so 10 h shows as 10:00:00, while minutes and seconds always take
        // two digits.
        fila("contado 10 h", {3, OCUPADO, OCUPADO, 36000000, ana}, "03", -1, 0, 5, ana, "10:00:00", -1);
        // The two prepaid rows differ only in the alarm and carry different time marks; a stopped
        // station keeps the mark of a prepaid saved state but none for a counted one.
        fila("prepago con aviso", {4, PREPAGO, PREPAGO, 125000, nada, true}, "04", -1, 0, 5, nada,
             "0:02:05", 9);
        fila("prepago sin aviso", {4, PREPAGO, PREPAGO, 600000, ana}, "04", -1, 0, 5, ana, "0:10:00", 10);
        fila("detenido de contado", {5, DETENIDO, OCUPADO, 61000, ana}, "05", -1, 0, 6, ana, "0:01:01", -1);
        fila("detenido de prepago", {5, DETENIDO, PREPAGO, 61000, nada}, "05", -1, 0, 6, nada,
             "0:01:01", 10);
        // A disabled station shows neither account nor time, even with a saved state in use and an
        // account set.
        fila("desactivado en uso", {6, DESACTIVADO, OCUPADO, 5000, ana}, "06", -1, 0, 2, nada, "", -1);
        // An ADM station shows time and account only when its saved state was counted, and takes
        // the uso-libre number mark when saved from uso libre.
        fila("ADM desde libre", {8, ADM, LIBRE, 7000, nada}, "08", -1, 0, 3, nada, "", -1);
        fila("ADM desde uso libre", {8, ADM, USOLIBRE, 7000, nada}, "08", 7, 0, 3, nada, "", -1);
        fila("ADM desde contado", {8, ADM, OCUPADO, 3725000, ana}, "08", -1, 0, 3, ana, "1:02:05", -1);
        fila("fuera de linea", {9, LIBRE, LIBRE, 0, nada, false, true}, "09", -1, 1, 4, nada, "", -1);
        // Uso libre and card stations have no state picture; the card row shows no account or time
        // despite having both.
        fila("uso libre", {10, USOLIBRE, USOLIBRE, 0, nada}, "10", 7, 0, -1, nada, "", -1);
        fila("tarjeta", {11, TARJETA, LIBRE, 9000, ana}, "11", -1, 0, -1, nada, "", -1);
        fila("pausado", {100, PAUSADO, PAUSADO, 2000, ana}, "100", -1, 0, 5, ana, "0:00:02", -1);
    }

    void contenido()
    {
        QFETCH(DatosPuesto, puesto);
        QFETCH(QString, numero);
        QFETCH(int, marca_numero);
        QFETCH(int, en_linea);
        QFETCH(int, estado);
        QFETCH(QString, usuario);
        QFETCH(QString, tiempo);
        QFETCH(int, marca_tiempo);
        RejillaPrueba r;
        // Station 200 is added first, and every tested number sorts below it, so the tested
        // station is model row 0.
        agregar_libres(r.lista, 200, 1);
        agregar_puesto(r.lista, puesto);
        r.mostrar();
        // Sorted by number: the station is in row 1, the free station 200 in row 2.
        const TModeloPuestos *m = r.modelo();
        auto dato = [m](int columna, int rol) { return m->index(0, columna).data(rol); };
        QCOMPARE(dato(COLUMNA_EQUIPO, Qt::DisplayRole).toString(), numero);
        QCOMPARE(dato(COLUMNA_EQUIPO, TModeloPuestos::RolImagenIzquierda).toInt(), marca_numero);
        QCOMPARE(dato(COLUMNA_EN_LINEA, TModeloPuestos::RolImagenCentrada).toInt(), en_linea);
        QCOMPARE(dato(COLUMNA_ESTADO, TModeloPuestos::RolImagenCentrada).toInt(), estado);
        QCOMPARE(dato(COLUMNA_USUARIO, Qt::DisplayRole).toString(), usuario);
        QCOMPARE(dato(COLUMNA_TIEMPO, Qt::DisplayRole).toString(), tiempo);
        QCOMPARE(dato(COLUMNA_TIEMPO, TModeloPuestos::RolImagenIzquierda).toInt(), marca_tiempo);
        QCOMPARE(m->index(1, COLUMNA_EQUIPO).data().toString(), QStringLiteral("200"));
        // The rows below the last station are there and empty.
        QCOMPARE(m->index(2, COLUMNA_EQUIPO).data().toString(), QString());
        QCOMPARE(m->index(2, COLUMNA_ESTADO).data(TModeloPuestos::RolImagenCentrada).toInt(), -1);
    }

    void modelo_bajo_prueba()
    {
        RejillaPrueba r;
        // The tester watches every change the model makes during the test and fails it on any
        // breach of the model rules.
        QAbstractItemModelTester tester(r.modelo(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        r.mostrar();
        // With no stations, and again with five, the row count stays at kFilasMinimas - 1; with
        // sixty stations it becomes 60.
        QCOMPARE(r.modelo()->rowCount(), TModeloPuestos::kFilasMinimas - 1);
        agregar_libres(r.lista, 1, 5);
        r.mostrar();
        QCOMPARE(r.modelo()->rowCount(), TModeloPuestos::kFilasMinimas - 1);
        QCOMPARE(r.modelo()->index(4, COLUMNA_EQUIPO).data().toString(), QStringLiteral("05"));
        agregar_libres(r.lista, 6, 55);
        r.mostrar();
        QCOMPARE(r.modelo()->rowCount(), 60);
        // The grid is already sorted ascending by number, so a click on that header reverses it
        // and puts 60 first.
        r.rejilla->JvContenidoHeaderStringGridSectionClick(COLUMNA_EQUIPO);
        QCOMPARE(r.modelo()->index(0, COLUMNA_EQUIPO).data().toString(), QStringLiteral("60"));
        QCOMPARE(r.modelo()->headerData(COLUMNA_EN_LINEA, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("En línea"));
        // The model accepts a new header text and returns it from headerData.
        QVERIFY(r.modelo()->setHeaderData(COLUMNA_TIEMPO, Qt::Horizontal, QStringLiteral("Time")));
        QCOMPARE(r.modelo()->headerData(COLUMNA_TIEMPO, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Time"));
    }

    // Node data is a Grupos.ID; the group's name must equal the station's exactly.
    void filas_por_grupo()
    {
        BaseGrupos base;
        QVERIFY(base.abrir());
        RejillaPrueba r(&base.datos);
        const QStringList grupos{QStringLiteral("G"), QStringLiteral("g"), QStringLiteral("H"),
                                 QString(), QStringLiteral("G"), QStringLiteral("G ")};
        // Stations 1 to 6 get groups G, g, H, empty, G and G with a trailing space.
        for (int i = 0; i < grupos.size(); ++i)
            agregar_puesto(r.lista, {i + 1, LIBRE, LIBRE, 0, {}, false, false, grupos[i]});

        r.mostrar(1, 1);
        // Only stations 1 and 5 match G: case and a trailing space both count. Shown stations get
        // grid positions from 1, the rest -1.
        QCOMPARE(r.numeros(), (QList<qint32>{1, 5}));
        QList<qint32> posiciones;
        for (int n = 1; n <= 6; ++n)
            posiciones.append(r.lista.buscar(n)->posicion);
        QCOMPARE(posiciones, (QList<qint32>{1, -1, -1, -1, 2, -1}));

        r.mostrar(2, 2);
        QCOMPARE(r.numeros(), (QList<qint32>{3}));
        // A station left out of the new view has its position reset to -1.
        QCOMPARE(r.lista.buscar(1)->posicion, -1);
        r.mostrar(0, 0);
        // With 0 here every station is shown, whatever its group.
        QCOMPARE(r.numeros(), (QList<qint32>{1, 2, 3, 4, 5, 6}));
        // A group without a row shows every station.
        r.mostrar(2, 99);
        QCOMPARE(r.numeros().size(), 6);
    }

    // Sixty stations of group G need a vertical scroll bar, and scrolling to the bottom shows row
    // 59 at the viewport's bottom edge; the five H stations fit in the minimum rows, so the bar
    // hides.
    void sesenta_puestos_con_barra()
    {
        BaseGrupos base;
        QVERIFY(base.abrir());
        RejillaPrueba r(&base.datos);
        agregar_libres(r.lista, 1, 60, QStringLiteral("G"));
        agregar_libres(r.lista, 61, 5, QStringLiteral("H"));
        QVERIFY(r.mostrar_ventana());

        r.mostrar(1, 1);
        QCOMPARE(r.numeros().size(), 60);
        QCOMPARE(r.modelo()->rowCount(), 60);
        QCOMPARE(r.modelo()->index(59, COLUMNA_EQUIPO).data().toString(), QStringLiteral("60"));
        QVERIFY(r.vista()->verticalScrollBar()->isVisible());
        r.vista()->scrollToBottom();
        QVERIFY(r.vista()->rowAt(r.vista()->viewport()->height() - 1) == 59);

        r.mostrar(2, 2);
        QCOMPARE(r.modelo()->rowCount(), TModeloPuestos::kFilasMinimas - 1);
        QVERIFY(!r.vista()->verticalScrollBar()->isVisible());
    }

    void cabecera_ordena()
    {
        RejillaPrueba r;
        //                   num state    saved    ms       account
        agregar_puesto(r.lista, {3, OCUPADO, OCUPADO, 50000, QStringLiteral("bea")});
        agregar_puesto(r.lista, {10, OCUPADO, OCUPADO, 9000, QStringLiteral("Zoe")});
        agregar_puesto(r.lista, {1, LIBRE, LIBRE, 0, QString()});
        agregar_puesto(r.lista, {2, OCUPADO, OCUPADO, 70000, QStringLiteral("ana")});
        QVERIFY(r.mostrar_ventana());
        r.mostrar();
        // The starting order is by number: 10 comes after 3, so numbers compare as numbers. Each
        // column has a sort mark, -1 when it is not the sorted one.
        QCOMPARE(r.numeros(), (QList<qint32>{1, 2, 3, 10}));
        QCOMPARE(r.marcas(), (QList<int>{0, -1, -1, -1, -1}));

        r.clic_cabecera(COLUMNA_TIEMPO);
        // Sorted by time ascending: station 1 with 0 ms, 10 with 9000, 3 with 50000, then 2 with
        // 70000, which is why station 2 gets position 4.
        QCOMPARE(r.numeros(), (QList<qint32>{1, 10, 3, 2}));
        QCOMPARE(r.marcas(), (QList<int>{-1, -1, -1, -1, 0}));
        QCOMPARE(r.rejilla->tag, EstadoRejilla::Normal);
        QCOMPARE(r.lista.buscar(2)->posicion, 4);
        // The sorted column's header carries a picture; the others don't.
        QVERIFY(!r.modelo()->headerData(COLUMNA_TIEMPO, Qt::Horizontal, Qt::DecorationRole).isNull());
        QVERIFY(r.modelo()->headerData(COLUMNA_EQUIPO, Qt::Horizontal, Qt::DecorationRole).isNull());

        r.clic_cabecera(COLUMNA_TIEMPO);
        // A second click on the same column reverses the order, and that column's mark changes
        // from 0 to 1.
        QCOMPARE(r.numeros(), (QList<qint32>{2, 3, 10, 1}));
        QCOMPARE(r.marcas(), (QList<int>{-1, -1, -1, -1, 1}));
        // The list itself is sorted: every other walk follows the grid's order.
        QCOMPARE(r.lista.bloquear().puestos().front()->num_puesto, 2);

        // Showing the view again keeps the last sort.
        r.mostrar();
        QCOMPARE(r.numeros(), (QList<qint32>{2, 3, 10, 1}));
        QCOMPARE(r.marcas(), (QList<int>{-1, -1, -1, -1, 1}));

        // Columns without a sort only set the tag.
        r.clic_cabecera(COLUMNA_ESTADO);
        QCOMPARE(r.rejilla->tag, EstadoRejilla::Ordenada);
        QCOMPARE(r.numeros(), (QList<qint32>{2, 3, 10, 1}));

        // Accounts in byte order, letter case counting, empty first.
        r.clic_cabecera(COLUMNA_USUARIO);
        // In byte order the accounts run "", "Zoe", "ana", "bea", since capital Z comes before
        // small a: stations 1, 10, 2, 3.
        QCOMPARE(r.numeros(), (QList<qint32>{1, 10, 2, 3}));
        QCOMPARE(r.marcas(), (QList<int>{-1, -1, -1, 0, -1}));
        r.clic_cabecera(COLUMNA_USUARIO);
        QCOMPARE(r.numeros(), (QList<qint32>{3, 2, 10, 1}));

        r.clic_cabecera(COLUMNA_EQUIPO);
        // A new column starts ascending, so the number column returns to 1, 2, 3, 10 with mark 0.
        QCOMPARE(r.numeros(), (QList<qint32>{1, 2, 3, 10}));
        QCOMPARE(r.marcas(), (QList<int>{0, -1, -1, -1, -1}));
    }

    // Moving sideways collapses the sections from 1 on left of the first column shown; the
    // widths the operator set come back, untouched by the collapsing.
    void desplazamiento_horizontal()
    {
        RejillaPrueba r;
        agregar_puesto(r.lista, {3, OCUPADO, OCUPADO, 50000, QStringLiteral("bea")});
        QVERIFY(r.mostrar_ventana());
        r.mostrar();
        QHeaderView *cab = r.rejilla->cabecera();
        cab->resizeSection(COLUMNA_USUARIO, 150);   // as the operator drags it
        // The operator's 150 px are recorded in anchos_cabecera.
        const std::array<qint32, 7> anchos = r.rejilla->anchos_cabecera;
        QCOMPARE(anchos[COLUMNA_USUARIO], 150);

        r.vista()->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(r.vista(), Qt::Key_Right);
        // Three Right presses make the fourth column the first one shown. The horizontal scroll
        // bar stays at 0: the view moves by collapsing sections to width 0, not by scrolling, and
        // section 0 keeps its width.
        QCOMPARE(r.vista()->primera_columna(), 3);
        QCOMPARE(r.vista()->horizontalScrollBar()->value(), 0);
        QCOMPARE(cab->sectionSize(COLUMNA_EQUIPO), anchos[COLUMNA_EQUIPO]);
        QCOMPARE(cab->sectionSize(COLUMNA_EN_LINEA), 0);
        QCOMPARE(cab->sectionSize(COLUMNA_ESTADO), 0);
        QCOMPARE(cab->sectionSize(COLUMNA_USUARIO), 150);
        QCOMPARE(cab->sectionSize(COLUMNA_TIEMPO), anchos[COLUMNA_TIEMPO]);
        // Collapsing leaves the stored widths untouched, and they are used to restore the
        // sections.
        QCOMPARE(r.rejilla->anchos_cabecera, anchos);

        // Beyond the last column nothing moves; back to the start everything shows again.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(r.vista(), Qt::Key_Right);
        // Extra Right presses stop at the time column, the last one.
        QCOMPARE(r.vista()->primera_columna(), COLUMNA_TIEMPO);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(r.vista(), Qt::Key_Left);
        QCOMPARE(r.vista()->primera_columna(), 0);
        // Back at column 0 every section has its stored width again, including the 150 px set by
        // hand.
        for (int s = 0; s < NUM_COLUMNAS; ++s)
            QCOMPARE(cab->sectionSize(s), anchos[size_t(s)]);
        QCOMPARE(r.rejilla->anchos_cabecera, anchos);
    }
};

QTEST_MAIN(TestRejillaSupervision)
#include "test_rejilla_supervision.moc"
