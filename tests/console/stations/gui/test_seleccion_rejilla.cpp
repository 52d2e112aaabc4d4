/*
 * Drives the supervision grid through a RejillaPrueba harness. Clicks and keys change each tree
 * node's selection record, which is read back through marcadas(). The grid's repaint requests are
 * checked against the paint events its viewport receives, which RegistroPintado records. Each slot
 * builds its own harness and stations before calling mostrar_ventana() and mostrar(), so no state
 * passes from one test to the next.
 */
#include "RejillaPrueba.h"

#include <QEvent>
#include <QPaintEvent>
#include <QSignalSpy>

namespace {

// Records the regions that the grid's viewport is asked to paint.
class RegistroPintado : public QObject
{
public:
    // Each entry is the region of one paint event; the tests compare its bounding rectangle with
    // cell and row rectangles.
    QList<QRegion> regiones;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regiones.append(static_cast<QPaintEvent *>(event)->region());
        // Returning false lets the viewport still paint; the filter only watches.
        return false;
    }
};

} // namespace

// Row selection per tree node, and the repaints the supervision tick asks for.
class TestSeleccionRejilla : public QObject
{
    Q_OBJECT

private slots:
    // marcadas() has one entry per row plus a leading one. Entry k holds k while grid row k is
    // marked. The leading entry holds the row of the last plain click or key move, and Shift
    // actions leave it alone: clicking 2 and then Shift-clicking 4 gives {2, 0, 2, 0, 4, 0}, with
    // row 3 unmarked.
    void clics()
    {
        RejillaPrueba r;
        agregar_libres(r.lista, 1, 5);
        QVERIFY(r.mostrar_ventana());
        r.mostrar();
        // Counts one signal per accepted click, and one for the refused click that clears the
        // node.
        QSignalSpy cambios(r.rejilla.get(), &TRejillaSupervision::seleccion_cambiada);

        r.clic(2);
        QCOMPARE(r.marcadas(), (QList<qint32>{2, 0, 2, 0, 0, 0}));
        r.clic(4, Qt::ShiftModifier);
        QCOMPARE(r.marcadas(), (QList<qint32>{2, 0, 2, 0, 4, 0}));
        QVERIFY(r.rejilla->fila_seleccionada(2));
        QVERIFY(r.rejilla->fila_seleccionada(4));
        QVERIFY(!r.rejilla->fila_seleccionada(3));
        r.clic(3);
        QCOMPARE(r.marcadas(), (QList<qint32>{3, 0, 0, 3, 0, 0}));
        QCOMPARE(r.rejilla->filas_marcadas_actuales(), (QList<int>{3}));
        QCOMPARE(cambios.count(), 3);
        // The current index is 0-based, so grid row 3 is model row 2.
        QCOMPARE(r.vista()->currentIndex().row(), 2);

        // Below the last station: refused, and the node's selection is cleared.
        r.clic(7);
        QCOMPARE(r.marcadas(), (QList<qint32>{0, 0, 0, 0, 0, 0}));
        QCOMPARE(cambios.count(), 4);
        QCOMPARE(r.vista()->currentIndex().row(), 2);

        // Keyboard moves select like clicks.
        r.clic(1);
        QTest::keyClick(r.vista(), Qt::Key_Down);
        QCOMPARE(r.marcadas(), (QList<qint32>{2, 0, 2, 0, 0, 0}));
        QTest::keyClick(r.vista(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(r.marcadas(), (QList<qint32>{2, 0, 2, 3, 0, 0}));

        // While the rows are rebuilt nothing is selected and nothing is announced.
        const int antes = int(cambios.count());
        r.rejilla->tag = EstadoRejilla::Reconstruyendo;
        r.clic(5);
        QCOMPARE(r.marcadas(), (QList<qint32>{2, 0, 2, 3, 0, 0}));
        QCOMPARE(int(cambios.count()), antes);
    }

    // Stations 1–3 (group G) fill node 1 and 4–5 (group H) fill node 2, as the record sizes of
    // four and three entries show.
    void cada_nodo_su_seleccion()
    {
        BaseGrupos base;
        QVERIFY(base.abrir());
        RejillaPrueba r(&base.datos);
        agregar_libres(r.lista, 1, 3, QStringLiteral("G"));
        agregar_libres(r.lista, 4, 2, QStringLiteral("H"));
        QVERIFY(r.mostrar_ventana());
        r.mostrar(1, 1);
        r.clic(3);
        r.mostrar(2, 2);
        QCOMPARE(r.marcadas(2), (QList<qint32>{0, 0, 0}));
        QVERIFY(!r.rejilla->fila_seleccionada(3));
        r.clic(1);
        r.mostrar(1, 1);
        QCOMPARE(r.marcadas(1), (QList<qint32>{3, 0, 0, 3}));
        QVERIFY(r.rejilla->fila_seleccionada(3));
        QCOMPARE(r.marcadas(2), (QList<qint32>{1, 1, 0}));
    }

    // A node whose rows shrink keeps no entry for a row that is gone.
    void selecciones_encogen()
    {
        BaseGrupos base;
        QVERIFY(base.abrir());
        RejillaPrueba r(&base.datos);
        agregar_libres(r.lista, 1, 6, QStringLiteral("G"));
        QVERIFY(r.mostrar_ventana());
        r.mostrar(1, 1);
        r.clic(5);
        r.clic(6, Qt::ShiftModifier);
        QCOMPARE(r.marcadas(1), (QList<qint32>{5, 0, 0, 0, 0, 5, 6}));

        for (int n = 4; n <= 6; ++n)
            r.lista.buscar(n)->grupo_nombre = QStringLiteral("H");
        // Stations 4–6 have moved out, so node 1 has three rows. Its record is cut to four
        // entries, and the marks on rows 5 and 6 and the leading 5 all go with them.
        r.mostrar(1, 1);
        QCOMPARE(r.marcadas(1), (QList<qint32>{0, 0, 0, 0}));
        QVERIFY(!r.rejilla->fila_seleccionada(5));
        QVERIFY(r.rejilla->filas_marcadas_actuales().isEmpty());
        QVERIFY(!r.ventana.grab().isNull());
        r.clic(5);
        QCOMPARE(r.marcadas(1), (QList<qint32>{0, 0, 0, 0}));
        r.clic(2);
        QCOMPARE(r.marcadas(1), (QList<qint32>{2, 0, 2, 0}));

        // No station left: one entry, and selection is refused.
        for (int n = 1; n <= 3; ++n)
            r.lista.buscar(n)->grupo_nombre = QStringLiteral("H");
        r.mostrar(1, 1);
        QCOMPARE(r.marcadas(1), (QList<qint32>{0}));
        r.clic(1);
        QCOMPARE(r.marcadas(1), (QList<qint32>{0}));

        // A record the tree left short or long, and a node with no record at all.
        r.rejilla->selecciones[2].filas_marcadas = {4};
        r.mostrar(2, 2);
        QCOMPARE(r.marcadas(2).size(), 7);
        QCOMPARE(r.marcadas(2).front(), 4);
        // This record has nine entries for six rows. The mark at entry 8 lies past the last row,
        // so only row 6 counts; the next click brings the record back to seven entries.
        r.rejilla->selecciones[2].filas_marcadas = {6, 0, 0, 0, 0, 0, 6, 0, 8};
        QVERIFY(!r.rejilla->fila_seleccionada(8));
        QCOMPARE(r.rejilla->filas_marcadas_actuales(), (QList<int>{6}));
        r.clic(3);
        QCOMPARE(r.marcadas(2), (QList<qint32>{3, 0, 0, 3, 0, 0, 0}));
        r.mostrar(7, 1);
        r.clic(1);
        QVERIFY(!r.rejilla->fila_seleccionada(1));
        QVERIFY(!r.ventana.grab().isNull());
    }

    // Focus events reach widgets only while their window is active, hence the wait before focus is
    // moved.
    void salida_de_la_rejilla()
    {
        RejillaPrueba r;
        agregar_libres(r.lista, 1, 3);
        auto *otro = new QWidget(&r.ventana);
        otro->setFocusPolicy(Qt::StrongFocus);
        r.ventana.layout()->addWidget(otro);
        QVERIFY(r.mostrar_ventana());
        r.ventana.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&r.ventana));
        r.mostrar();
        QSignalSpy salidas(r.rejilla.get(), &TRejillaSupervision::rejilla_abandonada);
        r.vista()->setFocus();
        otro->setFocus();
        QCOMPARE(salidas.count(), 1);
    }

    // Only the asked cell or row is painted again, and nothing while the grid is hidden.
    void repintado()
    {
        RejillaPrueba r;
        agregar_libres(r.lista, 1, 5);
        QVERIFY(r.mostrar_ventana());
        r.mostrar();
        RegistroPintado registro;
        r.vista()->viewport()->installEventFilter(&registro);
        // Waits for the first full paint, then drains pending events so that only the requests
        // below are recorded.
        QTRY_VERIFY(!registro.regiones.isEmpty());
        QCoreApplication::processEvents();
        registro.regiones.clear();

        r.rejilla->repintar_celda(3, 4);
        QTRY_COMPARE(registro.regiones.size(), 1);
        const QRect visible = r.vista()->viewport()->rect();
        QCOMPARE(registro.regiones.front().boundingRect(), r.celda(3, 4) & visible);

        registro.regiones.clear();
        r.rejilla->repintar_fila(2);
        QTRY_COMPARE(registro.regiones.size(), 1);
        // A row repaint spans the viewport's whole width at the row's top and height.
        const QRect fila(0, r.celda(2, 0).top(), visible.width(), r.celda(2, 0).height());
        QCOMPARE(registro.regiones.front().boundingRect(), fila);

        // Rows out of sight or out of range ask for nothing.
        registro.regiones.clear();
        r.rejilla->repintar_fila(-1);
        r.rejilla->repintar_fila(0);
        r.rejilla->repintar_fila(49);
        r.rejilla->repintar_celda(1000, 4);
        r.rejilla->repintar_celda(1, 5);
        // Processing events delivers any pending update, so an empty list means none was queued.
        QCoreApplication::processEvents();
        QCOMPARE(registro.regiones.size(), 0);

        r.clic(1);
        QVERIFY(r.rejilla->fila_seleccionada(1));
        // Hiding the view unmarks row 1. The row repaint asked of the hidden grid has nothing
        // checked after it, so it only has to return.
        r.vista()->hide();
        QVERIFY(!r.rejilla->fila_seleccionada(1));
        r.rejilla->repintar_fila(1);
    }
};

QTEST_MAIN(TestSeleccionRejilla)
#include "test_seleccion_rejilla.moc"
