// The movements journal in the content list, with a manual clock: today's unaccounted rows,
// marking one or all, the order, and the state the actions are given.
#include "ConnectedDatabase.h"

#include "AccionesMovimientos.h"
#include "Contenido.h"
#include "LanguageFile.h"
#include "MessageBox.h"
#include "RegistroAcciones.h"
#include "VistaContenido.h"

#include <QTest>

namespace {

// The three flags the movement actions pass to their callback, in the callback's order; the tests
// read `inf` as true once the list is oldest first.
struct Estado
{
    bool seleccion, items, inf;
};

struct EntornoMovimientos
{
    // The clock starts at 23:58, so a row at 23:59 is today's at first, and moving three minutes
    // later makes every row of that day yesterday's.
    ManualClock reloj{QDateTime(QDate(2026, 12, 16), QTime(23, 58))};
    ConnectedDatabase bd;
    LanguageFile traductor{QStringLiteral("FrmMain")};
    TRegistroAcciones registro;
    QWidget ventana;
    TContenido contenido{traductor, registro, &ventana};
    QList<Estado> estados;
    // Every callback from the actions is appended to `estados`, so a test reads the latest state
    // with `estados.last()`; members are built in declaration order, so `contenido` and `estados`
    // exist before `acciones` takes them.
    TAccionesMovimientos acciones{contenido, bd.datos,
                                  [this](bool s, bool i, bool inf) { estados.append({s, i, inf}); }, &ventana};

    EntornoMovimientos()
    {
        // The manual clock is installed before the data options are opened or any row is inserted;
        // the destructor sets it back to null.
        Clock::set(&reloj);
        bd.datos.OpcionesAfterOpen();
        contenido.setDatos(&bd.datos);
        // Registering the actions puts them into `registro`, so the tests run them by name with
        // `ejecutar`.
        acciones.registrar(registro);
    }
    ~EntornoMovimientos() { Clock::set(nullptr); }

    // Inserts one unaccounted movement dated today plus `dias` (-1 is yesterday), with `hora` in
    // seconds since midnight (3600 is 01:00) and -1 as the previous balance, and returns its row
    // ID.
    qint64 mov(const char *cuenta, int dias, int hora)
    {
        bd.sql("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA, CONCEPTO, SALDOTI_ANT_BONO, SALDOTI_MOV, "
               "SALDOTI_FIN_BONO) VALUES (?, 0, ?, ?, 'Recarga', -1, '+1:00:00', -1)",
               {QString::fromLatin1(cuenta), DayNumber::fromDate(reloj.today()) + dias, hora});
        return bd.db().lastInsertId();
    }
    // The text of each list row in view order, which the assertions compare with account names.
    QStringList cuentas() const
    {
        QStringList r;
        for (int i = 0; i < contenido.lista()->count(); ++i)
            r << contenido.lista()->texto(i);
        return r;
    }
};

} // namespace

class TestVistaMovimientos : public QObject
{
    Q_OBJECT

private slots:
    void vista_y_acciones();
    void marcas_rechazadas();
};

void TestVistaMovimientos::vista_y_acciones()
{
    EntornoMovimientos e;
    // With `inf` at 0 the newest row comes first, so the expected order is tarde, bea, ana.
    QVERIFY(e.bd.sql("UPDATE opciones SET inf = 0"));
    // Yesterday's row never shows in today's view, but `contabilizar_todos` must still mark it at
    // the end.
    e.mov("ayer", -1, 3600);
    const qint64 a = e.mov("ana", 0, 3600);
    const qint64 b = e.mov("bea", 0, 7200);
    // 23 * 3600 + 59 * 60 = 86340 seconds, which is 23:59, one minute after the clock's time.
    const qint64 c = e.mov("tarde", 0, 23 * 3600 + 59 * 60);

    e.contenido.mostrar_movimientos();
    TVistaContenido *lista = e.contenido.lista();
    QCOMPARE(lista->modo(), ModoContenido::Movimientos);
    QCOMPARE(e.contenido.lista()->modelo()->columnCount(), 7);
    QCOMPARE(e.contenido.lista()->modelo()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
             e.traductor.text(QStringLiteral("LVsaldoant")));
    QCOMPARE(e.cuentas(), (QStringList{QStringLiteral("tarde"), QStringLiteral("bea"), QStringLiteral("ana")}));
    QCOMPARE(lista->dato(0).toLongLong(), c);
    // The previous balance of -1 inserted by `mov` is shown in column 4 as "---".
    QCOMPARE(lista->modelo()->index(0, 4).data().toString(), QStringLiteral("---"));

    // Marking needs a selection; then only that row is marked and the first item selected.
    e.registro.ejecutar(QStringLiteral("contabilizar_movimiento"));
    QCOMPARE(e.bd.valor("SELECT COUNT(*) FROM movcuentas WHERE CONTA <> 0").toInt(), 0);
    // Row 1 in the newest-first order is "bea", the one whose ID is `b`.
    lista->seleccionar(1);
    e.registro.ejecutar(QStringLiteral("contabilizar_movimiento"));
    QCOMPARE(e.bd.valor("SELECT CONTA FROM movcuentas WHERE ID = ?", {b}).toInt(), 1);
    QCOMPARE(e.bd.valor("SELECT COUNT(*) FROM movcuentas WHERE CONTA <> 0").toInt(), 1);
    QCOMPARE(e.cuentas(), (QStringList{QStringLiteral("tarde"), QStringLiteral("ana")}));
    QCOMPARE(lista->seleccionado(), 0);
    // After a single mark the list still has rows and a selection, and the order is still newest
    // first.
    QVERIFY(e.estados.last().seleccion && e.estados.last().items && !e.estados.last().inf);

    // Oldest first is stored and rebuilds the list.
    e.registro.ejecutar(QStringLiteral("ordenar_movimientos_asc"));
    QCOMPARE(e.bd.valor("SELECT inf FROM opciones").toInt(), 1);
    QCOMPARE(e.cuentas(), (QStringList{QStringLiteral("ana"), QStringLiteral("tarde")}));
    QVERIFY(e.estados.last().inf);
    QCOMPARE(lista->dato(0).toLongLong(), a);

    // After midnight the 23:59 row is gone from the view, though not accounted.
    e.reloj.advance(3 * 60 * 1000);
    e.contenido.mostrar_movimientos();
    QVERIFY(e.cuentas().isEmpty());

    // Marking all takes every date, yesterday's too.
    e.registro.ejecutar(QStringLiteral("contabilizar_todos"));
    QCOMPARE(e.bd.valor("SELECT COUNT(*) FROM movcuentas WHERE CONTA = 0").toInt(), 0);
    // With nothing left in the view, the actions are told there are no items and no selection.
    QVERIFY(!e.estados.last().items && !e.estados.last().seleccion);
}

// Marking one or all when the database refuses: the data module's text, nothing marked, the
// rows still in the view.
void TestVistaMovimientos::marcas_rechazadas()
{
    EntornoMovimientos e;
    QList<MessageBox::Shown> cajas;
    // Every message box is recorded and answered Ok, so no dialog waits for a user.
    MessageBox::setAnswerer([&cajas](const MessageBox::Shown &s) {
        cajas << s;
        return QMessageBox::Ok;
    });
    e.mov("ana", 0, 3600);
    e.mov("bea", 0, 7200);
    // The trigger aborts every UPDATE on movcuentas, so both marking actions fail inside the
    // database.
    QVERIFY(e.bd.sql("CREATE TRIGGER sin_marcar BEFORE UPDATE ON movcuentas BEGIN SELECT RAISE(ABORT, 'no'); END"));
    e.contenido.mostrar_movimientos();
    e.contenido.lista()->seleccionar(1);
    e.registro.ejecutar(QStringLiteral("contabilizar_movimiento"));
    e.registro.ejecutar(QStringLiteral("contabilizar_todos"));
    // The answerer captures the local `cajas` by reference, so it is removed before `cajas` goes
    // out of scope.
    MessageBox::setAnswerer({});
    const QString texto = LanguageFile(QStringLiteral("Datos")).text(QStringLiteral("ValorNoPermitido"));
    // One error box for each of the two actions, both with the text the data module uses for a
    // refused value.
    QCOMPARE(cajas.size(), 2);
    for (const MessageBox::Shown &c : cajas) {
        QCOMPARE(c.text, texto);
        QCOMPARE(c.icon, MessageBox::Icon::Error);
    }
    QCOMPARE(e.bd.valor("SELECT COUNT(*) FROM movcuentas WHERE CONTA <> 0").toInt(), 0);
    QCOMPARE(e.cuentas().size(), 2);
}

QTEST_MAIN(TestVistaMovimientos)
#include "test_vista_movimientos.moc"
