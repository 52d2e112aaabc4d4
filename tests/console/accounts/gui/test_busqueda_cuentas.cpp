// The account search over the grid's rows and the purge of idle accounts, through the
// accounts view's actions over a keyed database.
#include "EnterEnCaja.h"
#include "EntornoCuentas.h"
#include "SalaEnRed.h"

#include "BusquedaCuentas.h"
#include "DayNumber.h"
#include "UCodigosCaducidad.h"
#include "UFrmbusqcue.h"

#include "Clock.h"
#include "Derechos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QStandardItemModel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

// Most slots build their own EntornoCuentas or SalaEnRed; filtro_sigue_los_cambios and
// la_busqueda_lee_por_turnos work on bare models.
class TestBusquedaCuentas : public QObject
{
    Q_OBJECT

private slots:
    void filtro_data();
    void filtro();
    void aceptar_y_cancelar();
    void filtro_sigue_los_cambios();
    void purga_data();
    void purga();
    void purga_con_cuentas_en_uso();
    void enter_en_una_pregunta_de_borrar_dice_no();
    void purga_con_sesion_en_un_puesto_data();
    void purga_con_sesion_en_un_puesto();
    void purga_sin_derecho_data();
    void purga_sin_derecho();
    void la_busqueda_lee_por_turnos();
};

namespace {

// A list of texts written as UTF-8 literals.
QStringList lista(std::initializer_list<const char *> textos)
{
    // fromUtf8 keeps accented literals such as "ñu" and "án" as their characters.
    QStringList r;
    for (const char *t : textos)
        r << QString::fromUtf8(t);
    return r;
}

// Reads column 0, the login, of every row the dialog's filter shows, in the filter's order.
QStringList visibles(TFrmbusqcue &d)
{
    QStringList r;
    for (int i = 0; i < d.filtro().rowCount(); ++i)
        r << d.filtro().index(i, 0).data().toString();
    return r;
}

// Statements run on a connection while it lives, as SQLite hands them over.
class Sentencias
{
public:
    // Registers traza for SQLITE_TRACE_STMT on the raw handle, and the destructor removes it, so
    // the object must not outlive the connection. A connection keeps one trace callback, and a new
    // one replaces the old.
    explicit Sentencias(Database &db) : m_db(db) { sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &Sentencias::traza, this); }
    ~Sentencias() { sqlite3_trace_v2(m_db.handle(), 0, nullptr, nullptr); }
    // Not copyable: this is the callback's context, and a copy's destructor would remove the
    // trace.
    Sentencias(const Sentencias &) = delete;
    Sentencias &operator=(const Sentencias &) = delete;
    QStringList lista;

private:
    // For SQLITE_TRACE_STMT the last argument is the statement's SQL text in UTF-8; the return
    // value is ignored by SQLite.
    static int traza(unsigned, void *contexto, void *, void *x)
    {
        static_cast<Sentencias *>(contexto)->lista << QString::fromUtf8(static_cast<const char *>(x));
        return 0;
    }
    Database &m_db;
};

// Rows whose login takes a millisecond of the manual clock to read.
class ModeloLento : public QAbstractTableModel
{
public:
    // Two columns, login "u" and name "Nombre " followed by the row zero-padded to four digits;
    // row 7 gives u0007 and Nombre 0007.
    ModeloLento(ManualClock &reloj, int filas) : m_reloj(reloj), m_filas(filas) {}
    int rowCount(const QModelIndex &padre = {}) const override { return padre.isValid() ? 0 : m_filas; }
    int columnCount(const QModelIndex &padre = {}) const override { return padre.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &i, int rol = Qt::DisplayRole) const override
    {
        if (rol != Qt::DisplayRole)
            return {};
        if (i.column() == 0) {
            // Only login reads advance the clock and count; leidas is mutable because data is
            // const.
            m_reloj.advance(1);
            ++leidas;
        }
        return QStringLiteral("%1%2").arg(i.column() == 0 ? QStringLiteral("u") : QStringLiteral("Nombre "))
            .arg(i.row(), 4, 10, QLatin1Char('0'));
    }
    mutable int leidas = 0;

private:
    ManualClock &m_reloj;
    int m_filas;
};

bool cuentas_base(EntornoCuentas &e)
{
    // Eight ordinary accounts plus codigo of type 9. The texts hold a quote, a percent, an
    // underscore, upper case and accented letters for the filter cases. The && stops at the first
    // failed insert.
    return e.cuenta("ana", "Zoe Ana") && e.cuenta("andres", "Andrés Gil") && e.cuenta("juan", "Juan Pérez")
        && e.cuenta("mariana", "María Anaya") && e.cuenta("o'hara", "Ñuño O'Hara") && e.cuenta("p%1", "Pablo_1")
        && e.cuenta("pab1", "Pablo x") && e.cuenta("ANTON", "ÁNGEL") && e.cuenta("codigo", "Código", "9");
}

} // namespace

void TestBusquedaCuentas::filtro_data()
{
    QTest::addColumn<int>("campo");
    QTest::addColumn<int>("modo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("esperadas");

    // Every account but codigo, which the search never offers.
    const QStringList todas = lista({"ana", "andres", "ANTON", "juan", "mariana", "o'hara", "p%1", "pab1"});
    QTest::newRow("login begins") << 0 << 0 << "an" << lista({"ana", "andres", "ANTON"});
    // Contains "an" also takes juan and mariana.
    QTest::newRow("login contains") << 0 << 1 << "an" << lista({"ana", "andres", "ANTON", "juan", "mariana"});
    QTest::newRow("upper case typed") << 0 << 0 << "AN" << lista({"ana", "andres", "ANTON"});
    // Names beginning with "an": only Andrés Gil, since Zoe Ana and María Anaya hold it later on.
    QTest::newRow("name begins") << 1 << 0 << "an" << lista({"andres"});
    QTest::newRow("name contains") << 1 << 1 << "ana" << lista({"ana", "mariana"});
    QTest::newRow("accented capital") << 1 << 0 << "ñu" << lista({"o'hara"});
    // "án" matches ÁNGEL (ANTON) ignoring case but not Andrés, whose a carries no accent.
    QTest::newRow("accented letters are letters") << 1 << 0 << "án" << lista({"ANTON"});
    QTest::newRow("a quote") << 0 << 0 << "o'" << lista({"o'hara"});
    // Percent and underscore are literal: "p%" takes p%1 but not pab1, and "o_" only Pablo_1.
    QTest::newRow("a percent sign") << 0 << 0 << "p%" << lista({"p%1"});
    QTest::newRow("an underscore") << 1 << 1 << "o_" << lista({"p%1"});
    // A star is literal too, and no account holds one.
    QTest::newRow("a star") << 0 << 1 << "*" << lista({});
    // An empty text shows every account except codigo.
    QTest::newRow("cleared") << 0 << 1 << "" << todas;
}

// Each keystroke filters; the text is matched literally, ignoring letter case; access codes
// are never offered.
void TestBusquedaCuentas::filtro()
{
    QFETCH(int, campo);
    QFETCH(int, modo);
    QFETCH(QString, texto);
    QFETCH(QStringList, esperadas);

    EntornoCuentas e;
    QVERIFY(cuentas_base(e));
    e.acciones->mostrar();
    TFrmbusqcue d(e.rejilla->modelo());
    d.cmb_1->setCurrentIndex(campo);
    d.cmb_2->setCurrentIndex(modo);
    d.show();
    // Typing zz must empty the view first, so the test also shows the filter widening again after
    // the clear.
    QTest::keyClicks(d.Editfiltro, QStringLiteral("zz"));
    QVERIFY(visibles(d).isEmpty());
    d.Editfiltro->clear();
    // One character at a time, as typed (accented letters included).
    for (const QChar c : texto)
        d.Editfiltro->insert(QString(c));
    QStringList vistas = visibles(d);
    // Sorted ignoring case, since the expected lists are in that order and not the grid's.
    vistas.sort(Qt::CaseInsensitive);
    QCOMPARE(vistas, esperadas);
}

// OK goes to the account chosen in the search; Cancel back to the one current before; the
// grid is never left filtered.
void TestBusquedaCuentas::aceptar_y_cancelar()
{
    EntornoCuentas e;
    QVERIFY(cuentas_base(e));
    e.acciones->mostrar();
    e.rejilla->ir_a(QStringLiteral("juan"));
    // Defaults: login field, begins-with mode, focus in the text box; Return moves focus to OK
    // without closing.
    answerNextModal<TFrmbusqcue>([](TFrmbusqcue *d) {
        QCOMPARE(d->cmb_1->currentIndex(), 0);
        QCOMPARE(d->cmb_2->currentIndex(), 0);
        QCOMPARE(d->focusWidget(), d->Editfiltro);
        QTest::keyClicks(d->Editfiltro, QStringLiteral("mar"));
        QTest::keyClick(d->Editfiltro, Qt::Key_Return);
        QVERIFY(d->isVisible());
        QCOMPARE(d->focusWidget(), d->BtnAceptar);
        d->BtnAceptar->click();
    });
    e.acciones->buscar_cuenta();
    QCOMPARE(e.rejilla->login_actual(), QStringLiteral("mariana"));
    // Eight rows: codigo is not in the grid, and the grid is not left filtered to "mar".
    QCOMPARE(e.rejilla->filas(), 8);

    answerNextModal<TFrmbusqcue>([](TFrmbusqcue *d) {
        QTest::keyClicks(d->Editfiltro, QStringLiteral("pab"));
        // The dialog's current account follows the filter to pab1, but Cancel brings the grid back
        // to mariana.
        QCOMPARE(d->login_actual(), QStringLiteral("pab1"));
        d->BtnCancelar->click();
    });
    e.acciones->buscar_cuenta();
    QCOMPARE(e.rejilla->login_actual(), QStringLiteral("mariana"));
    QVERIFY(e.cajas.isEmpty());
}

void TestBusquedaCuentas::purga_data()
{
    QTest::addColumn<int>("criterio");
    QTest::addColumn<int>("dias");
    QTest::addColumn<QStringList>("quedan");

    // Created 10, 5 and 0 days ago; last used 0, 10 and 0 days ago; the code is old on both.
    QTest::newRow("by creation, today") << 0 << 0 << lista({"codigo", "hoy"});
    // By creation with 6 days the cutoff is today minus 6: vieja (created 10 days ago) goes; media
    // (5) and hoy stay.
    QTest::newRow("by creation, 6 days") << 0 << 6 << lista({"codigo", "hoy", "media"});
    // By last use with 6 days media, last used 10 days ago, goes; vieja, used today, stays.
    QTest::newRow("by last use, 6 days") << 1 << 6 << lista({"codigo", "hoy", "vieja"});
    // 30 days puts the cutoff before every account, so nothing is deleted.
    QTest::newRow("empty selection") << 0 << 30 << lista({"codigo", "hoy", "media", "vieja"});
}

// Yes deletes the selection, access codes and movements never; the grid is read again.
void TestBusquedaCuentas::purga()
{
    QFETCH(int, criterio);
    QFETCH(int, dias);
    QFETCH(QStringList, quedan);

    EntornoCuentas e;
    // Alta and Ultima hold day numbers taken from the environment's clock.
    const int hoy = DayNumber::fromDate(e.reloj.today());
    auto alta = [&e](const char *login, int alta, int ultima, const char *tipo) {
        return e.bd.sql("INSERT INTO cuentas (Login, Nombre, Tipo, Alta, Ultima) VALUES (?, ?, ?, ?, ?)",
                        {QString::fromLatin1(login), QString::fromLatin1(login), QString::fromLatin1(tipo), alta, ultima});
    };
    QVERIFY(alta("vieja", hoy - 10, hoy, "0") && alta("media", hoy - 5, hoy - 10, "1") && alta("hoy", hoy, hoy, "2")
            && alta("codigo", hoy - 100, hoy - 100, "9"));
    // A movement for vieja; the movement count must still be 1 after vieja is purged.
    QVERIFY(e.bd.sql("INSERT INTO movcuentas (CUENTA, TIPOMOV, CONTA) VALUES ('vieja', 0, 0)"));
    // These options preset the dialog: the date today minus dias and the criterion in the combo.
    QVERIFY(e.bd.sql("UPDATE opciones SET dias_cad_cue = ?, cad_cue = ?", {dias, criterio}));
    e.acciones->mostrar();
    e.respuestas << QMessageBox::Yes;
    answerNextModal<TFrmCodigoscaducidad>([&](TFrmCodigoscaducidad *d) {
        QCOMPARE(d->windowTitle(), LanguageFile(QStringLiteral("FrmCodigoscaducidad")).text(QStringLiteral("captioncue")));
        // The date shown is today minus dias; Check2 stays hidden for accounts.
        QCOMPARE(d->DateTimePicker1->date(), e.reloj.today().addDays(-dias));
        QCOMPARE(d->CmbEliminar->currentIndex(), criterio);
        QVERIFY(d->Check2->isHidden());
        d->findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click();
    });
    e.acciones->eliminar_cuentas_caducadas();

    // One box only, a warning whose text starts with message_0 or message_1 according to the
    // criterion.
    QCOMPARE(e.cajas.size(), 1);
    QCOMPARE(e.cajas[0].icon, MessageBox::Icon::Warning);
    const LanguageFile textos(QStringLiteral("FrmCodigoscaducidad"));
    QVERIFY(e.cajas[0].text.startsWith(textos.text(criterio == 0 ? QStringLiteral("message_0") : QStringLiteral("message_1"))));
    QStringList filas;
    Statement q = e.bd.db().query(QStringLiteral("SELECT Login FROM cuentas ORDER BY Login"));
    while (q.next())
        filas << q.text(0);
    QCOMPARE(filas, quedan);
    QCOMPARE(e.filas("SELECT COUNT(*) FROM movcuentas"), 1);
    // The grid shows one row fewer than the table because codigo is not listed.
    QCOMPARE(e.rejilla->filas(), int(quedan.size()) - 1);
}

// Accounts of the selection in use: one message each, nothing deleted.
void TestBusquedaCuentas::purga_con_cuentas_en_uso()
{
    EntornoCuentas e;
    const int hoy = DayNumber::fromDate(e.reloj.today());
    // All three are 10 days idle against a 1-day cutoff by last use, so all are selected.
    for (const char *login : {"uno", "dos", "tres"})
        QVERIFY(e.bd.sql("INSERT INTO cuentas (Login, Tipo, Alta, Ultima) VALUES (?, '0', ?, ?)",
                         {QString::fromLatin1(login), hoy - 10, hoy - 10}));
    QVERIFY(e.bd.sql("UPDATE opciones SET dias_cad_cue = 1, cad_cue = 1"));
    // UNO in upper case must still block uno; two error messages are expected, and dos is not
    // deleted either.
    e.sala.agregar_cuenta_activa(QStringLiteral("UNO"));
    e.sala.agregar_cuenta_activa(QStringLiteral("tres"));
    e.acciones->mostrar();
    e.respuestas << QMessageBox::Yes;
    answerNextModal<TFrmCodigoscaducidad>([](TFrmCodigoscaducidad *d) {
        d->findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click();
    });
    e.acciones->eliminar_cuentas_caducadas();
    const QString error = LanguageFile(QStringLiteral("FrmCodigoscaducidad")).text(QStringLiteral("MensajeError"));
    QCOMPARE(e.textos().count(error), 2);
    QCOMPARE(e.filas("SELECT COUNT(*) FROM cuentas"), 3);

    // No keeps everything and closes too.
    e.cajas.clear();
    e.sala.quitar_cuenta_activa(QStringLiteral("uno"));
    e.sala.quitar_cuenta_activa(QStringLiteral("tres"));
    // No at the question keeps all three rows, leaves a single box, and the dialog closes after
    // OK.
    e.respuestas << QMessageBox::No;
    answerNextModal<TFrmCodigoscaducidad>([](TFrmCodigoscaducidad *d) {
        d->findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click();
        QVERIFY(!d->isVisible());
    });
    e.acciones->eliminar_cuentas_caducadas();
    QCOMPARE(e.cajas.size(), 1);
    QCOMPARE(e.filas("SELECT COUNT(*) FROM cuentas"), 3);
}

void TestBusquedaCuentas::purga_con_sesion_en_un_puesto_data()
{
    QTest::addColumn<int>("criterio");
    QTest::newRow("by creation") << 0;
    QTest::newRow("by last use") << 1;
}

// An account logged in at a station by its agent, with its login typed in another case than
// the stored one: one message, nothing deleted, whatever the criterion; once its use is
// charged the purge goes through and the access code stays.
void TestBusquedaCuentas::purga_con_sesion_en_un_puesto()
{
    QFETCH(int, criterio);
    SalaEnRed red;
    const int hoy = DayNumber::fromDate(red.reloj.today());
    // Station 1 at the loopback address, which the agent logs in from.
    QVERIFY(red.sql("INSERT INTO puestos (npuesto, ip) VALUES (1, '127.0.0.1')"));
    for (const char *login : {"uno", "dos"})
        QVERIFY(red.sql("INSERT INTO cuentas (Login, Pass, Tipo, Alta, Ultima) VALUES (?, 'clave', '0', ?, ?)",
                        {QString::fromLatin1(login), hoy - 10, hoy - 10}));
    QVERIFY(red.sql("INSERT INTO cuentas (Login, Pass, Tipo, Alta, Ultima) VALUES ('codigo', 'x', '9', ?, ?)",
                    {hoy - 100, hoy - 100}));
    QVERIFY(red.arrancar());
    FakeAgent *a = red.agente(1);
    QVERIFY(a);
    // The agent logs in as Uno, while the stored login is uno; enviar is expected to return
    // station 1's record.
    QCOMPARE(red.enviar(*a, "127.0.0.1\t127.0.0.1\tCLI\tUno\tclave"), red.puesto(1));
    // Waits for a PING reporting the station as OCUPADO, which confirms the session.
    QVERIFY(!SalaEnRed::esperar(*a, "PING\tOCUPADO\t").isEmpty());
    QCOMPARE(red.puesto(1)->cuenta_sesion, QStringLiteral("Uno"));

    // The environment shares the network's clock, the console's accounts and room, so the purge
    // sees the session.
    EntornoCuentas e(red.reloj, red, red.consola->cuentas(), *red.sala);
    QVERIFY(e.bd.sql("UPDATE opciones SET dias_cad_cue = 1, cad_cue = ?", {criterio}));
    e.acciones->mostrar();
    auto purgar = [&e] {
        e.cajas.clear();
        e.respuestas << QMessageBox::Yes;
        answerNextModal<TFrmCodigoscaducidad>([](TFrmCodigoscaducidad *d) {
            d->findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click();
        });
        e.acciones->eliminar_cuentas_caducadas();
    };
    purgar();
    const QString error = LanguageFile(QStringLiteral("FrmCodigoscaducidad")).text(QStringLiteral("MensajeError"));
    QCOMPARE(e.textos().count(error), 1);
    QCOMPARE(e.filas("SELECT COUNT(*) FROM cuentas"), 3);
    // COLLATE BINARY checks that the lower-case uno is still stored exactly as inserted.
    QCOMPARE(e.filas("SELECT COUNT(*) FROM cuentas WHERE Login = 'uno' COLLATE BINARY"), 1);

    // The station is closed: the tick after the one that noted the use charges it and frees the login.
    red.segundos(1);
    red.puesto(1)->estado_puesto = LIBRE;
    red.segundos(1);
    QVERIFY(!red.sala->cuenta_activa(QStringLiteral("uno")));
    // Ultima is set back to ten days ago so uno is idle again under either criterion.
    QVERIFY(e.bd.sql("UPDATE cuentas SET Ultima = ? WHERE Login = 'uno'", {hoy - 10}));
    purgar();
    QCOMPARE(e.textos().count(error), 0);
    QStringList quedan;
    Statement q = e.bd.db().query(QStringLiteral("SELECT Login FROM cuentas ORDER BY Login"));
    while (q.next())
        quedan << q.text(0);
    // uno and dos are purged; only the access code remains.
    QCOMPARE(quedan, QStringList{QStringLiteral("codigo")});
}

void TestBusquedaCuentas::purga_sin_derecho_data()
{
    QTest::addColumn<bool>("con_cuentas");
    QTest::newRow("empty grid") << false;
    QTest::newRow("idle accounts in the grid") << true;
}

// The right is asked before anything, also on an empty grid: the refusal with the operator's
// name, no dialog, no account read or deleted.
void TestBusquedaCuentas::purga_sin_derecho()
{
    QFETCH(bool, con_cuentas);
    EntornoCuentas e;
    QVERIFY(e.operador_sin_derechos("PEPE"));
    e.operador = QStringLiteral("PEPE");
    const int hoy = DayNumber::fromDate(e.reloj.today());
    if (con_cuentas) {
        for (const char *login : {"vieja", "antigua"})
            QVERIFY(e.bd.sql("INSERT INTO cuentas (Login, Tipo, Alta, Ultima) VALUES (?, '0', ?, ?)",
                             {QString::fromLatin1(login), hoy - 400, hoy - 400}));
    }
    e.acciones->mostrar();
    QCOMPARE(e.rejilla->filas(), con_cuentas ? 2 : 0);
    // Any dialog that opened would be recorded and closed.
    VigiaModales vigia;
    {
        // The trace lives only over the call; any statement naming cuentas fails the check and is
        // printed.
        Sentencias sentencias(e.bd.db());
        e.acciones->eliminar_cuentas_caducadas();
        for (const QString &sql : std::as_const(sentencias.lista))
            QVERIFY2(!sql.contains(QStringLiteral("cuentas"), Qt::CaseInsensitive), qPrintable(sql));
    }
    // Any dialog opened during the call would be listed here by name.
    QVERIFY2(vigia.abiertos.isEmpty(), qPrintable(vigia.abiertos.join(QLatin1Char(' '))));
    TDerechos d(e.bd.datos);
    d.setOperador(QStringLiteral("PEPE"));
    // A single box, the refusal text TDerechos builds for PEPE from NoPermiso, shown as a warning.
    QCOMPARE(e.textos(), QStringList{d.texto_rechazo(e.t("NoPermiso"))});
    QCOMPARE(e.cajas[0].icon, MessageBox::Icon::Warning);
    QCOMPARE(e.filas("SELECT COUNT(*) FROM cuentas"), con_cuentas ? 2 : 0);
}

// Opening the search reads the rows' texts in turns of the event loop, never all at once:
// rows that match come in as they are read, and the filter ends with every one of them.
void TestBusquedaCuentas::la_busqueda_lee_por_turnos()
{
    ManualClock reloj;
    // Installs the manual clock for all code that reads Clock; reset to nullptr at the end.
    Clock::set(&reloj);
    ModeloLento origen(reloj, 1000);
    TFiltroCuentas filtro;
    QSignalSpy llegadas(&filtro, &QAbstractItemModel::rowsInserted);
    QSignalSpy leidos(&filtro, &TFiltroCuentas::leidos);
    filtro.setSourceModel(&origen);
    // One turn: no longer than the turn's milliseconds (checked every 16 rows).
    QCOMPARE(origen.leidas, 16);
    QVERIFY(!filtro.completo());
    // Before filtering, all 1000 rows are shown, although only 16 texts have been read.
    QCOMPARE(filtro.rowCount(), 1000);
    filtro.filtrar(TFiltroCuentas::Login, TFiltroCuentas::EmpiezaPor, QStringLiteral("U09"));
    // None of rows 0 to 15 begins with U09, so the filter is empty at first.
    QCOMPARE(filtro.rowCount(), 0);
    QCoreApplication::processEvents();
    // One pass of the event loop reads the next 16 rows.
    QCOMPARE(origen.leidas, 32);
    QTRY_VERIFY(filtro.completo());
    QCOMPARE(leidos.count(), 1);
    QCOMPARE(origen.leidas, 1000);
    // U09 matches rows 900 to 999 ignoring case, 100 rows, which arrive in more than one insert.
    QCOMPARE(filtro.rowCount(), 100);
    QVERIFY(llegadas.count() > 1);
    // A keystroke now compares texts in memory only.
    filtro.filtrar(TFiltroCuentas::Nombre, TFiltroCuentas::Contiene, QStringLiteral("99"));
    QCOMPARE(origen.leidas, 1000);
    // Names containing 99: Nombre 0099, 0199 … 0999 (10) and 0990 … 0999 (10), with 0999 counted
    // once, give 19.
    QCOMPARE(filtro.rowCount(), 19);
    filtro.filtrar(TFiltroCuentas::Login, TFiltroCuentas::EmpiezaPor, QStringLiteral("U09"));
    // Back to U09, the first row is u0900 and the hundredth has the name Nombre 0999.
    QCOMPARE(filtro.index(0, 0).data().toString(), QStringLiteral("u0900"));
    QCOMPARE(filtro.index(99, 1).data().toString(), QStringLiteral("Nombre 0999"));
    Clock::set(nullptr);
}


// The filter keeps the rows' texts in memory; a change of the rows is read again.
void TestBusquedaCuentas::filtro_sigue_los_cambios()
{
    QStandardItemModel origen(0, 2);
    for (const char *fila : {"ana", "bea", "anabel"})
        origen.appendRow({new QStandardItem(QLatin1String(fila)), new QStandardItem(QStringLiteral("x"))});
    TFiltroCuentas filtro;
    filtro.setSourceModel(&origen);
    filtro.filtrar(TFiltroCuentas::Login, TFiltroCuentas::EmpiezaPor, QStringLiteral("AN"));
    QCOMPARE(filtro.rowCount(), 2);
    // bea becomes Andrea and anto is appended; once reread, four rows match, with Andrea second.
    origen.item(1, 0)->setText(QStringLiteral("Andrea"));
    origen.appendRow({new QStandardItem(QStringLiteral("anto")), new QStandardItem(QStringLiteral("y"))});
    filtro.filtrar(TFiltroCuentas::Login, TFiltroCuentas::EmpiezaPor, QStringLiteral("an"));
    QCOMPARE(filtro.rowCount(), 4);
    QCOMPARE(filtro.index(1, 0).data().toString(), QStringLiteral("Andrea"));
    // Removing ana and Andrea leaves anabel and anto; only anto's name "y" contains Y, ignoring
    // case.
    origen.removeRows(0, 2);
    filtro.filtrar(TFiltroCuentas::Login, TFiltroCuentas::EmpiezaPor, QStringLiteral("an"));
    QCOMPARE(filtro.rowCount(), 2);
    filtro.filtrar(TFiltroCuentas::Nombre, TFiltroCuentas::Contiene, QStringLiteral("Y"));
    QCOMPARE(filtro.rowCount(), 1);
}

// The purge's question, really shown, says how many accounts go, in the operator's language;
// Enter pressed at once answers No and nothing is deleted. Deleting one account asks the same way.
void TestBusquedaCuentas::enter_en_una_pregunta_de_borrar_dice_no()
{
    EntornoCuentas e;
    const int hoy = DayNumber::fromDate(e.reloj.today());
    const struct {
        const char *login;
        int alta;
        const char *tipo;
    } cuentas[] = {{"uno", hoy - 10, "0"}, {"dos", hoy - 5, "1"}, {"tres", hoy - 3, "2"}, {"hoy", hoy, "0"},
                   {"codigo", hoy - 100, "9"}};
    for (const auto &c : cuentas)
        QVERIFY(e.bd.sql("INSERT INTO cuentas (Login, Nombre, Tipo, Alta, Ultima) VALUES (?, ?, ?, ?, ?)",
                         {QString::fromLatin1(c.login), QString::fromLatin1(c.login), QString::fromLatin1(c.tipo),
                          c.alta, c.alta}));
    QVERIFY(e.bd.sql("UPDATE opciones SET dias_cad_cue = 1, cad_cue = 0"));
    e.acciones->mostrar();
    const LanguageFile textos(QStringLiteral("FrmCodigoscaducidad"));
    for (const int idioma : {1, 2}) {
        ActiveLanguage::instance().set(idioma);
        bool vista = false;
        QString pregunta;
        QMessageBox::StandardButton pulsado = QMessageBox::NoButton;
        answerNextModal<TFrmCodigoscaducidad>([&](TFrmCodigoscaducidad *d) {
            // From it the test reads whether the question was shown, its text and the button that
            // Enter pressed.
            EnterEnCaja enter;
            d->findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click();
            vista = enter.vista;
            pregunta = enter.texto;
            pulsado = enter.pulsado;
        });
        e.acciones->eliminar_cuentas_caducadas();
        QVERIFY(vista);
        // The question joins message_0, the cutoff date in the locale's short format and cuantas
        // with the count 3; carriage returns become newlines before comparing.
        QString esperada = textos.text(QStringLiteral("message_0"))
                           + QLocale().toString(e.reloj.today().addDays(-1), QLocale::ShortFormat)
                           + textos.text(QStringLiteral("cuantas")).arg(3);
        esperada.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QCOMPARE(pregunta, esperada);
        QVERIFY2(pregunta.contains(idioma == 1 ? QStringLiteral("eliminarán: 3") : QStringLiteral("deleted: 3")),
                 qPrintable(pregunta));
        QCOMPARE(pulsado, QMessageBox::No);
        QCOMPARE(e.filas("SELECT COUNT(*) FROM cuentas"), 5);
    }
    ActiveLanguage::instance().set(1);

    e.rejilla->ir_a(QStringLiteral("uno"));
    // Deleting a single account asks in the same way, and Enter keeps uno.
    EnterEnCaja enter;
    e.acciones->eliminar_cuenta();
    QVERIFY(enter.vista);
    QCOMPARE(enter.pulsado, QMessageBox::No);
    QCOMPARE(e.filas("SELECT COUNT(*) FROM cuentas WHERE Login = 'uno'"), 1);
}

QTEST_MAIN(TestBusquedaCuentas)
#include "test_busqueda_cuentas.moc"
