// The "Equipos" page's actions through the real main window: each handler under each
// selection, with and without its right, and what it leaves in the tables, the station
// records, the tree, the list and the selections of the supervision grid.
#include "BuscarHijo.h"
#include "EnterEnCaja.h"
#include "FakeAgent.h"
#include "LoginAdmin.h"
#include "MessageBox.h"
#include "ModalAnswer.h"
#include "ProgramEntry.h"
#include "ProgramFolderFixture.h"

#include "ConsolaSala.h"
#include "DayNumber.h"
#include "Contenido.h"
#include "EstadoPuesto.h"
#include "PanelAcciones.h"
#include "RejillaSupervision.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "UFrmIntercPuestos.h"
#include "UFrmNGrupo.h"
#include "UFrmVol.h"
#include "UFrmWol.h"
#include "UMain.h"
#include "Uclient.h"
#include "Umdatos.h"
#include "Unpuestos.h"
#include "VistaContenido.h"
#include "VistaPuestos.h"
#include "VistaSupervision.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolBox>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

namespace {

// Wraps a Latin-1 C string as a QString; the cases use it for expected box keys, row numbers and
// literal names.
QString L(const char *s)
{
    return QString::fromLatin1(s);
}

// Waits for a text that begins with prefijo; the text, or empty.
QByteArray esperar_texto(FakeAgent &a, const QByteArray &prefijo)
{
    // Polls in at most 250 rounds: each round scans every text the agent has received so far,
    // oldest first, and returns the first that starts with prefijo, then waits, with a limit of
    // 40, for one more text than it now holds. If no match comes in time it returns an empty
    // array, so an exact comparison against it fails.
    for (int i = 0; i < 250; ++i) {
        for (const QByteArray &t : a.texts()) {
            if (t.startsWith(prefijo))
                return t;
        }
        a.waitForTexts(int(a.texts().size()) + 1, 40);
    }
    return {};
}

} // namespace

// Drives the console's main window as a test fixture: init builds a fresh database and console for
// every test function, and tabla runs each Caso from casos() against it.
class TestAccionesEquipos : public QObject
{
    Q_OBJECT

public:
    // One case: the handler run by name, the group tree's node (-1 the root, else the group
    // at that position), the list row selected (-1 none), whether the operator has the
    // stations' and groups' rights, the station states set before, how the dialog that opens
    // is answered (none: no dialog may open), the answers to yes/no boxes, the box keys
    // expected, and the effect.
    struct Caso {
        // Row name given to QTest::newRow by tabla_data.
        const char *nombre;
        // Name looked up in the main window's action registry; tabla first checks that it is
        // registered.
        const char *accion;
        int nodo;
        int fila;
        bool derecho;
        // Runs after the node, row and rights are set, so it can override any of them, such as a
        // station's state.
        std::function<void(TestAccionesEquipos &)> antes;
        // Empty means tabla expects no modal dialog at all; when set, it is called from inside the
        // open dialog's own event loop.
        std::function<void(QDialog *)> dialogo;
        // Copied into respuestas and used first-in-first-out by the box answerer.
        QList<QMessageBox::StandardButton> respuestas;
        // Expected keys as produced by clave(), in the order the boxes appeared.
        QStringList cajas;
        std::function<void(TestAccionesEquipos &)> efecto;
        // When true, tabla expects the group tree to hold the focus afterwards; otherwise the
        // list's active view must.
        bool foco_arbol = false;
    };

    // Recreated in every init, so each test function starts from its own program folder and
    // database.
    std::unique_ptr<ProgramFolderFixture> folder;
    std::unique_ptr<ProgramEntry> entry;
    // A QPointer, so cleanup can tell whether the window still exists before closing it.
    QPointer<TFrmMain> main;
    // A separate connection to the same database, used to seed rows before the console loads and
    // to read back what a handler wrote.
    TDatos datos;
    // Every box the answerer saw, in order; tabla clears it just before the action runs.
    QList<MessageBox::Shown> cajas;
    // Answers for the next boxes; once it is empty, each further box gets Ok.
    QList<QMessageBox::StandardButton> respuestas;
    QStringList dialogos;

    template <typename T>
    T *w(const char *nombre) const
    {
        // Finds a descendant of the main window by its object name, so the tests reach the real
        // widgets without extra accessors.
        return buscar_hijo<T>(main, nombre);
    }
    TVistaContenido *lista() const { return w<TVistaContenido>("JvContenidoListView"); }
    QTreeWidget *arbol() const { return w<QTreeWidget>("JvNavegacionTreeView0"); }
    QToolBox *navegacion() const { return w<QToolBox>("JvNavegacion"); }
    TPanelAcciones *panel() const { return w<TPanelAcciones>("JvAcciones"); }
    QAction *entrada(const char *clave) const
    {
        // The content list's context menu holds one action per key; entrada reads its enabled
        // state.
        return w<QMenu>("JvContenidoPopupMenu")->findChild<QAction *>(QLatin1String(clave));
    }
    // Looks up the console's in-memory record for station n; the cases treat a null result as "the
    // station is gone".
    TTareaCliente *puesto(int n) const { return main->consola()->sala().lista_puestos.buscar(n); }
    QVariant valor(const char *sql, const QVariantList &v = {})
    {
        // Runs a single-value query with positional bound values on the test's own connection.
        return datos.db().scalar(QLatin1String(sql), v);
    }
    QString t(const char *clave) const { return main->traductor().text(QLatin1String(clave)); }
    // The number in each list row, in display order; with the seed data this is "1", "2", "7".
    QStringList numeros_lista() const
    {
        QStringList r;
        for (int i = 0; i < lista()->count(); ++i)
            r << lista()->dato(i).toString();
        return r;
    }

    // The key of a box the page shows, "NoPermiso" for a refused right.
    QString clave(const MessageBox::Shown &c) const
    {
        // Each key is tried in turn, and the first whose translation fully matches the box text
        // wins. The translation is split at %1, each piece is escaped, and the pieces are joined
        // with ".+". So "¿Desea eliminar el puesto %1?" becomes a pattern that matches "¿Desea
        // eliminar el puesto 2?".
        for (const char *k : {"selectPuesto", "Modificar1", "Modificar", "EliminarPuesto", "Eliminar",
                              "selectgrupo", "BorrarGrupo"}) {
            // A question names its station or group where the text's %1 stands.
            QStringList partes = t(k).split(QStringLiteral("%1"));
            for (QString &parte : partes)
                parte = QRegularExpression::escape(parte);
            const QString patron = partes.join(QStringLiteral(".+"));
            if (QRegularExpression(QRegularExpression::anchoredPattern(patron)).match(c.text).hasMatch())
                return QLatin1String(k);
        }
        // The duplicate-name box comes from the group dialog's own language file, so it is
        // compared whole.
        if (c.text == LanguageFile(QStringLiteral("FrmNGrupo")).text(QStringLiteral("GrupoDup")))
            return L("GrupoDup");
        // The refusal box carries more than the bare NoPermiso text, so only containment is
        // checked.
        if (c.text.contains(t("NoPermiso")))
            return L("NoPermiso");
        // An unknown text is returned as it is, so a failing comparison prints the box's real
        // wording.
        return c.text;
    }

    static const QList<Caso> &casos();

private slots:
    void initTestCase()
    {
        // Set before any console is built. The tests that connect agents read the actual port from
        // servidor().puerto() rather than assuming one.
        qputenv("MENHIRVISTA_PORT", "0");
        // Lets TTareaCliente pointers travel inside QVariant, as QSignalSpy and queued signal
        // arguments need.
        qRegisterMetaType<TTareaCliente *>();
    }

    void init()
    {
        cajas.clear();
        respuestas.clear();
        dialogos.clear();
        // Installed before the console loads, so every box from the page is recorded and answered
        // here instead of blocking the test.
        MessageBox::setAnswerer([this](const MessageBox::Shown &s) {
            cajas << s;
            return respuestas.isEmpty() ? QMessageBox::Ok : respuestas.takeFirst();
        });
        folder = std::make_unique<ProgramFolderFixture>();
        folder->makeDatabase();
        // datos must be connected before the script below, and before the console loads, so the
        // console reads the seeded rows.
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        // Stations 1, 2 and 7; 1 and 7 in "Sala A", none in "Sala B".
        QVERIFY(datos.db().execScript(QStringLiteral(
            "UPDATE opciones SET ping = 1, Host = 0;"
            "INSERT INTO Grupos (ID, Nombre) VALUES (1, 'Sala A'), (2, 'Sala B');"
            "INSERT INTO puestos (npuesto, ip, ip1, ip2, ip3, ip4, host, grupo, libre) VALUES "
            "(1, '127.0.0.1', 127, 0, 0, 1, 'pc1', 1, '1'), (2, '127.0.0.2', 127, 0, 0, 2, 'pc2', 0, '1'), "
            "(7, '127.0.0.7', 127, 0, 0, 7, 'pc7', 1, '0');")));
        // The console is loaded only after the seeding, so its tables, tree and station records
        // start from exactly these three stations and two groups.
        entry = std::make_unique<ProgramEntry>();
        main = cargar_consola(*entry);
        QVERIFY(main);
        // Toolbox page 0 is the one these actions work on; accionesDeSupervision switches to page
        // 1.
        navegacion()->setCurrentIndex(0);
    }

    void cleanup()
    {
        // The QPointer is null if the window was already destroyed, so the close happens only on a
        // live window.
        if (main)
            main->close();
        // The console goes first, then the test's connection, then the folder holding the database
        // file. The answerer is reset last, so no later box reaches this fixture's queue.
        entry.reset();
        datos.desconectar();
        folder.reset();
        MessageBox::setAnswerer({});
    }

    void tabla_data();
    void tabla();
    void unPuestoQueSeOcupaDuranteLaPreguntaNoSeElimina();
    void nuevoPuestoRecibeSusPings();
    void dobleClicYEnlace();
    void accionesDeSupervision();
    void enterEnUnaPreguntaDeBorrarDiceNo_data();
    void enterEnUnaPreguntaDeBorrarDiceNo();
};

namespace {

using C = TestAccionesEquipos;

// Clears both right flags for every operator after the console has loaded, so the NoPermiso cases
// only hold if the handler checks the flags when it runs.
void sin_derechos(C &p)
{
    QVERIFY(p.datos.db().exec(QStringLiteral("UPDATE operadores SET CONFPUE = 0, GRUPOS = 0")));
}

// Writes both the current and the saved state straight into the in-memory record. This is how the
// delete cases build combinations such as DETENIDO over a saved OCUPADO.
void estado(C &p, int n, quint8 actual, quint8 guardado)
{
    TTareaCliente *r = p.puesto(n);
    QVERIFY(r);
    r->estado_puesto = actual;
    r->estado_guardado = guardado;
}

// The seeded baseline: three stations, two groups and the list in IP mode (Host 0).
void nada_cambia(C &p)
{
    QCOMPARE(p.valor("SELECT COUNT(*) FROM puestos").toInt(), 3);
    QCOMPARE(p.valor("SELECT COUNT(*) FROM Grupos").toInt(), 2);
    QCOMPARE(p.valor("SELECT Host FROM opciones").toInt(), 0);
}

// Selections of every supervision node: some rows marked on the root and on a group.
void marcar_supervision(C &p)
{
    // One selection list per supervision node; the cases need the root's and the first group's,
    // hence at least two.
    QList<TFilas_seleccionadas> &s = p.main->findChild<TVistaSupervision *>()->rejilla().selecciones;
    QVERIFY(s.size() >= 2);
    // Nonzero marks, so "delete answered Yes" can check that every entry was reset to 0.
    s[0].filas_marcadas = {2, 0, 2, 3};
    s[1].filas_marcadas = {1, 1, 0};
}

// A refused delete keeps station 2 both in memory and in the database.
void eliminar_rechazado(C &p)
{
    QVERIFY(p.puesto(2));
    nada_cambia(p);
}

} // namespace

const QList<C::Caso> &C::casos()
{
    static const QList<Caso> c = {
        // New station: MAX(npuesto) + 1, the group node preselected, the new item selected.
        {"new station at the root", "nuevo_puesto", -1, -1, true, {},
         [](QDialog *d) {
             auto *e = static_cast<TFrmnpuestos *>(d);
             // 8 is MAX(npuesto) + 1 over the seeded 1, 2 and 7.
             QCOMPARE(e->Spin_npuesto->value(), 8);
             QVERIFY(e->Spin_npuesto->isEnabled());
             // At the root the group combo sits on its first entry; the group case below expects
             // the node's group instead.
             QCOMPARE(e->cmb_grupo->currentIndex(), 0);
             QVERIFY(!e->BtnWol->isEnabled());
             QCOMPARE(d->focusWidget(), e->Spin_npuesto);
             const char *ip[] = {"127", "0", "0", "8"};
             for (int i = 0; i < 4; ++i)
                 e->DBEditIp[i]->setText(QLatin1String(ip[i]));
             e->btnAceptarClick();
         },
         {}, {},
         [](C &p) {
             QCOMPARE(p.valor("SELECT ip FROM puestos WHERE npuesto = 8").toString(), L("127.0.0.8"));
             QVERIFY(p.puesto(8));
             QCOMPARE(p.lista()->dato(p.lista()->seleccionado()).toInt(), 8);
         }},
        {"new station in a group", "nuevo_puesto", 1, -1, true, {},
         [](QDialog *d) {
             auto *e = static_cast<TFrmnpuestos *>(d);
             // Node 1 is the root's second child, "Sala B", whose ID is 2.
             QCOMPARE(e->cmb_grupo->currentText(), L("Sala B"));
             QCOMPARE(e->cmb_grupo->currentData().toInt(), 2);
             d->reject();
         },
         {}, {}, nada_cambia},
        {"new station without the right", "nuevo_puesto", -1, -1, false, {}, {}, {},
         {L("NoPermiso")}, nada_cambia},

        // Change.
        {"change without a selection", "modificar_puesto", -1, -1, true, {}, {}, {}, {L("selectPuesto")},
         nada_cambia},
        {"change a station in use", "modificar_puesto", -1, 1, true, [](C &p) { estado(p, 2, OCUPADO, OCUPADO); }, {},
         {}, {L("Modificar")}, nada_cambia},
        {"change a station in administrator mode over a use", "modificar_puesto", -1, 1, true,
         [](C &p) { estado(p, 2, ADM, OCUPADO); }, {}, {}, {L("Modificar1")}, nada_cambia},
        {"change a free station", "modificar_puesto", -1, 1, true, {},
         [](QDialog *d) {
             auto *e = static_cast<TFrmnpuestos *>(d);
             // List row 1 is station 2, since the rows run 1, 2, 7.
             QCOMPARE(e->Spin_npuesto->value(), 2);
             QVERIFY(!e->Spin_npuesto->isEnabled());
             QVERIFY(e->BtnWol->isEnabled());
             QCOMPARE(e->DBEditIp[3]->text(), L("2"));
             e->DBEditIp[3]->setText(QStringLiteral("9"));
             e->btnAceptarClick();
         },
         {}, {},
         [](C &p) {
             QCOMPARE(p.valor("SELECT ip FROM puestos WHERE npuesto = 2").toString(), L("127.0.0.9"));
             // The in-memory address follows the edit, not only the table.
             QCOMPARE(p.puesto(2)->direccion, L("127.0.0.9"));
             QCOMPARE(p.lista()->dato(p.lista()->seleccionado()).toInt(), 2);
         }},
        {"change without the right", "modificar_puesto", -1, 1, false, {}, {}, {}, {L("NoPermiso")},
         nada_cambia},

        // Delete: refused over any use, asked with the number, the selections cleared.
        {"delete without a selection", "eliminar_puesto", -1, -1, true, {}, {}, {}, {L("selectPuesto")}, nada_cambia},
        {"delete in state 1", "eliminar_puesto", -1, 1, true, [](C &p) { estado(p, 2, OCUPADO, OCUPADO); }, {}, {},
         {L("Eliminar")}, eliminar_rechazado},
        {"delete in state 2", "eliminar_puesto", -1, 1, true, [](C &p) { estado(p, 2, PREPAGO, PREPAGO); }, {}, {},
         {L("Eliminar")}, eliminar_rechazado},
        {"delete in state 5", "eliminar_puesto", -1, 1, true, [](C &p) { estado(p, 2, DETENIDO, OCUPADO); }, {},
         {}, {L("Eliminar")}, eliminar_rechazado},
        {"delete in state 6", "eliminar_puesto", -1, 1, true, [](C &p) { estado(p, 2, TARJETA, TARJETA); }, {}, {},
         {L("Eliminar")}, eliminar_rechazado},
        {"delete in administrator mode over a use", "eliminar_puesto", -1, 1, true,
         [](C &p) { estado(p, 2, ADM, OCUPADO); }, {}, {}, {L("Eliminar")}, eliminar_rechazado},
        {"delete answered No", "eliminar_puesto", -1, 1, true, marcar_supervision, {}, {QMessageBox::No},
         {L("EliminarPuesto")}, eliminar_rechazado},
        {"delete answered Yes", "eliminar_puesto", -1, 1, true, marcar_supervision, {}, {QMessageBox::Yes},
         {L("EliminarPuesto")},
         [](C &p) {
             // The question names the station number in place of %1.
             QCOMPARE(p.cajas.value(0).text, QStringLiteral("¿Desea eliminar el puesto 2?"));
             QCOMPARE(p.valor("SELECT COUNT(*) FROM puestos WHERE npuesto = 2").toInt(), 0);
             QVERIFY(!p.puesto(2));
             QCOMPARE(p.numeros_lista(), (QStringList{L("1"), L("7")}));
             for (const TFilas_seleccionadas &s : p.main->findChild<TVistaSupervision *>()->rejilla().selecciones)
                 QCOMPARE(s.filas_marcadas.count(0), s.filas_marcadas.size());
             // The stations' timer must still be running after the deletion.
             QVERIFY(p.main->consola()->TimerPuestos().isActive());
         }},
        {"delete without the right", "eliminar_puesto", -1, 1, false, {}, {}, {QMessageBox::Yes},
         {L("NoPermiso")}, eliminar_rechazado},

        // Address mode.
        {"list by host name", "mostrar_por_host", -1, -1, true, {}, {}, {}, {},
         [](C &p) {
             QCOMPARE(p.valor("SELECT Host FROM opciones").toInt(), 1);
             QCOMPARE(p.lista()->modo(), ModoContenido::PuestosHost);
             auto *v = qobject_cast<QTreeView *>(p.lista()->vistaActiva());
             QVERIFY(v);
             // In host mode column 1 is collapsed to width 0 and column 2 is widened to 100.
             QCOMPARE(v->columnWidth(1), 0);
             QCOMPARE(v->columnWidth(2), 100);
             // The sort entry for the mode now in use is disabled, both in the action panel and in
             // the context menu.
             QVERIFY(!p.panel()->item(2, L("ordHost"))->isEnabled());
             QVERIFY(p.panel()->item(2, L("ordIP"))->isEnabled());
             QVERIFY(!p.entrada("ordHost")->isEnabled() && p.entrada("ordIP")->isEnabled());
             QCOMPARE(p.w<QLabel>("JvPanelDetalleLabel1")->text(), p.t("DetReiniciar"));
             // Loaded stations keep their identity until they are built again.
             QCOMPARE(p.puesto(1)->direccion, L("127.0.0.1"));
         }},
        {"list by IP after host name", "mostrar_por_ip", -1, -1, true,
         [](C &p) { p.main->registro_acciones().ejecutar(L("mostrar_por_host")); }, {}, {}, {},
         [](C &p) {
             QCOMPARE(p.valor("SELECT Host FROM opciones").toInt(), 0);
             QCOMPARE(p.lista()->modo(), ModoContenido::PuestosIP);
             QVERIFY(p.panel()->item(2, L("ordHost"))->isEnabled());
             QVERIFY(!p.panel()->item(2, L("ordIP"))->isEnabled());
         }},
        {"list by host name without the right", "mostrar_por_host", -1, -1, false, {}, {}, {},
         {L("NoPermiso")}, nada_cambia},

        // Wake-on-LAN set-up: discovery, opciones.Host aligned with the list first.
        {"discovery of one without a selection", "configurar_wol_puesto", -1, -1, true, {}, {}, {}, {},
         nada_cambia},
        {"discovery of the selected station", "configurar_wol_puesto", -1, 2, true,
         [](C &p) { QVERIFY(p.datos.db().exec(QStringLiteral("UPDATE opciones SET Host = 1"))); },
         [](QDialog *d) {
             auto *wol = static_cast<TFrmWol *>(d);
             // Row 2 is station 7, so the dialog targets record 7.
             QCOMPARE(wol->registro, 7);
             QCOMPARE(wol->modo, TTrabajoWol::Modo::Descubrir);
             QVERIFY(wol->lbl_one->isVisibleTo(wol) && !wol->lbl_all->isVisibleTo(wol));
             d->reject();
         },
         {}, {}, [](C &p) { QCOMPARE(p.valor("SELECT Host FROM opciones").toInt(), 0); }},
        {"discovery of the group's stations", "configurar_wol_todos", 0, -1, true, {},
         [](QDialog *d) {
             auto *wol = static_cast<TFrmWol *>(d);
             // Node 0 is "Sala A": no single record, and its members 1 and 7 listed.
             QCOMPARE(wol->registro, 0);
             QCOMPARE(wol->numeros, (QList<qint32>{1, 7}));
             QVERIFY(wol->lbl_all->isVisibleTo(wol) && !wol->lbl_one->isVisibleTo(wol));
             d->reject();
         },
         {}, {}, nada_cambia},
        {"discovery without the right", "configurar_wol_todos", -1, -1, false, {}, {}, {},
         {L("NoPermiso")}, nada_cambia},

        // Groups.
        {"new group", "nuevo_grupo", -1, -1, true, {},
         [](QDialog *d) {
             auto *g = static_cast<TFrmNGrupo *>(d);
             QCOMPARE(g->windowTitle(), LanguageFile(QStringLiteral("FrmMain")).text(QStringLiteral("NuevoGrupo")));
             QCOMPARE(g->id_grupo, qint64(0));
             g->EditNombre->setText(QStringLiteral("Sala C"));
             g->BtnOKClick();
         },
         {}, {},
         [](C &p) {
             QCOMPARE(p.valor("SELECT COUNT(*) FROM Grupos WHERE Nombre = 'Sala C'").toInt(), 1);
             // The new group becomes the current tree node; being empty, it leaves the list with
             // no rows.
             QCOMPARE(p.arbol()->currentItem()->text(0), L("Sala C"));
             QCOMPARE(p.lista()->count(), 0);
         },
         true},
        {"new group without the right", "nuevo_grupo", -1, -1, false, {}, {}, {}, {L("NoPermiso")},
         nada_cambia, true},
        {"rename without a group", "modificar_grupo", -1, -1, true, {}, {}, {}, {L("selectgrupo")}, nada_cambia,
         true},
        {"rename a group", "modificar_grupo", 0, -1, true, {},
         [](QDialog *d) {
             auto *g = static_cast<TFrmNGrupo *>(d);
             QCOMPARE(g->id_grupo, qint64(1));
             QCOMPARE(g->nombre_anterior, L("Sala A"));
             QCOMPARE(g->EditNombre->text(), L("Sala A"));
             g->EditNombre->setText(QStringLiteral("Sala Norte"));
             g->BtnOKClick();
         },
         {}, {},
         [](C &p) {
             QCOMPARE(p.valor("SELECT Nombre FROM Grupos WHERE ID = 1").toString(), L("Sala Norte"));
             // Member records of the renamed group carry the new name in memory too.
             QCOMPARE(p.puesto(1)->grupo_nombre, L("Sala Norte"));
             QCOMPARE(p.puesto(7)->grupo_nombre, L("Sala Norte"));
             QCOMPARE(p.arbol()->currentItem()->text(0), L("Sala Norte"));
             QCOMPARE(p.numeros_lista(), (QStringList{L("1"), L("7")}));
         },
         true},
        {"rename to another group's name", "modificar_grupo", 0, -1, true, {},
         [](QDialog *d) {
             auto *g = static_cast<TFrmNGrupo *>(d);
             g->EditNombre->setText(QStringLiteral("Sala B"));
             g->BtnOKClick();
             // After the GrupoDup box the dialog stays open, so the case must close it itself.
             QVERIFY(d->isVisible());
             d->reject();
         },
         {}, {L("GrupoDup")}, nada_cambia, true},
        {"delete without a group", "eliminar_grupo", -1, -1, true, {}, {}, {}, {L("selectgrupo")}, nada_cambia, true},
        {"delete a group answered Yes", "eliminar_grupo", 0, -1, true, {}, {}, {QMessageBox::Yes}, {L("BorrarGrupo")},
         [](C &p) {
             QCOMPARE(p.cajas.value(0).text, QStringLiteral("¿Desea eliminar el grupo Sala A?"));
             QCOMPARE(p.valor("SELECT COUNT(*) FROM Grupos WHERE ID = 1").toInt(), 0);
             QCOMPARE(p.valor("SELECT COUNT(*) FROM puestos WHERE grupo = 1").toInt(), 0);
             // The group's stations lose their group in the table and in memory; the tree falls
             // back to the root and the list shows all three.
             QCOMPARE(p.puesto(1)->grupo_nombre, QString());
             QCOMPARE(p.puesto(7)->grupo_nombre, QString());
             QCOMPARE(p.arbol()->currentItem(), p.arbol()->topLevelItem(0));
             QCOMPARE(p.numeros_lista(), (QStringList{L("1"), L("2"), L("7")}));
         },
         true},
        {"delete a group answered No", "eliminar_grupo", 0, -1, true, {}, {}, {QMessageBox::No}, {L("BorrarGrupo")},
         [](C &p) {
             nada_cambia(p);
             QCOMPARE(p.puesto(1)->grupo_nombre, L("Sala A"));
         },
         true},
        {"delete a group without the right", "eliminar_grupo", 0, -1, false, {}, {}, {QMessageBox::Yes},
         {L("NoPermiso")}, nada_cambia, true},
    };
    return c;
}

// Each row carries only the case's index; tabla fetches the full Caso from casos().
void TestAccionesEquipos::tabla_data()
{
    QTest::addColumn<int>("caso");
    for (int i = 0; i < casos().size(); ++i)
        QTest::newRow(casos().at(i).nombre) << i;
}

void TestAccionesEquipos::tabla()
{
    QFETCH(int, caso);
    const Caso &c = casos().at(caso);
    QVERIFY(main->registro_acciones().registrada(QLatin1String(c.accion)));
    // nodo counts among the root's children; -1 leaves the tree as it is.
    if (c.nodo >= 0)
        arbol()->setCurrentItem(arbol()->topLevelItem(0)->child(c.nodo));
    if (c.fila >= 0)
        lista()->seleccionar(c.fila);
    if (!c.derecho)
        sin_derechos(*this);
    // Runs after the rights are cleared and the selection is set, so its changes are what the
    // handler sees.
    if (c.antes)
        c.antes(*this);
    // Cleared here so that only boxes raised by the action itself are compared.
    cajas.clear();
    respuestas = c.respuestas;
    // Any dialog that opens is answered by the case (or cancelled) and counted.
    bool abierto = false;
    // Polls for a modal dialog every 5 ms. On finding one it stops, then queues the case's handler
    // onto the dialog, so the handler runs inside the dialog's own event loop. A dialog left
    // visible is then rejected, which lets the action return.
    QTimer vigia;
    vigia.setInterval(5);
    connect(&vigia, &QTimer::timeout, this, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d)
            return;
        vigia.stop();
        QMetaObject::invokeMethod(
            d,
            [&, d] {
                abierto = true;
                if (c.dialogo)
                    c.dialogo(d);
                if (d->isVisible())
                    d->reject();
            },
            Qt::QueuedConnection);
    });
    vigia.start();
    // The checks below rely on this call having returned, with any dialog already closed by the
    // timer above.
    main->registro_acciones().ejecutar(QLatin1String(c.accion));
    vigia.stop();
    // A dialog must have opened exactly when the case supplies a handler for one.
    QCOMPARE(abierto, bool(c.dialogo));
    QStringList claves;
    for (const MessageBox::Shown &s : cajas)
        claves << clave(s);
    QCOMPARE(claves, c.cajas);
    for (const MessageBox::Shown &s : cajas)
        QCOMPARE(s.icon, MessageBox::Icon::Warning);
    c.efecto(*this);
    QCOMPARE(main->focusWidget(), c.foco_arbol ? static_cast<QWidget *>(arbol()) : lista()->vistaActiva());
}

// Station 7 selected with the mouse, "erase" clicked, and while its question is open an
// account logs in there: Sí is refused as for any station in use, and the station, its row and
// its use stay.
void TestAccionesEquipos::unPuestoQueSeOcupaDuranteLaPreguntaNoSeElimina()
{
    // No answerer: the real boxes are shown and clicked through answerNextModal.
    MessageBox::setAnswerer({});
    // Account ANA is created with today's day number for both dates, so its login below is
    // accepted.
    const int hoy = DayNumber::fromDate(QDate::currentDate());
    QVERIFY(datos.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Tipo, Alta, Ultima) "
                                           "VALUES ('ANA', 'ANA1', '0', ?, ?)"),
                            {hoy, hoy}));
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    // An agent at station 7's address connects to the console's server port.
    FakeAgent a7(FakeAgent::address(7));
    QVERIFY(a7.connectTo(main->consola()->servidor().puerto()));
    auto *v = qobject_cast<QAbstractItemView *>(lista()->vistaActiva());
    QVERIFY(v);
    // The row is found by station number instead of being assumed.
    const int fila = int(numeros_lista().indexOf(L("7")));
    QVERIFY(fila >= 0);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(fila, 0)).center());
    QCOMPARE(lista()->dato(lista()->seleccionado()).toInt(), 7);

    QString pregunta, aviso;
    // While the question is open, the agent logs in and the test waits for the console's PING
    // reporting OCUPADO. Only then is Yes clicked, and the refusal box that follows is read and
    // closed with Ok.
    answerNextModal<QMessageBox>([&](QMessageBox *caja) {
        pregunta = caja->text();
        QVERIFY(a7.sendPayload("CLI\tANA\tANA1"));
        // 13 is the length of "PING\tOCUPADO\t"; an empty reply fails this comparison.
        QCOMPARE(esperar_texto(a7, "PING\tOCUPADO\t").left(13), QByteArray("PING\tOCUPADO\t"));
        QTest::mouseClick(caja->button(QMessageBox::Yes), Qt::LeftButton);
        answerNextModal<QMessageBox>([&](QMessageBox *refusal) {
            aviso = refusal->text();
            QTest::mouseClick(refusal->button(QMessageBox::Ok), Qt::LeftButton);
        });
    });
    // Clicking "erase" opens the question handled above, and the click returns once both boxes are
    // closed.
    QTest::mouseClick(panel()->item(0, L("erase")), Qt::LeftButton);
    QCOMPARE(pregunta, QStringLiteral("¿Desea eliminar el puesto 7?"));
    QCOMPARE(aviso, t("Eliminar"));
    QVERIFY(puesto(7));
    QCOMPARE(puesto(7)->estado_puesto, quint8(OCUPADO));
    QCOMPARE(puesto(7)->cuenta_sesion, L("ANA"));
    QCOMPARE(valor("SELECT COUNT(*) FROM puestos WHERE npuesto = 7").toInt(), 1);
    QVERIFY(numeros_lista().contains(L("7")));
    QVERIFY(main->consola()->TimerPuestos().isActive());
    // The close asks about the station in use.
    MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Yes; });
}

// A station added in IP mode gets its record at once: its agent is greeted with PINGs.
void TestAccionesEquipos::nuevoPuestoRecibeSusPings()
{
    // Screenshots are saved only when this environment variable names a directory.
    const QString fotos = qEnvironmentVariable("MV_SCREENSHOT_DIR");
    answerNextModal<TFrmnpuestos>([fotos](TFrmnpuestos *e) {
        const char *ip[] = {"127", "0", "0", "8"};
        for (int i = 0; i < 4; ++i)
            e->DBEditIp[i]->setText(QLatin1String(ip[i]));
        if (!fotos.isEmpty())
            e->grab().save(fotos + QStringLiteral("/new-station.png"));
        e->btnAceptarClick();
    });
    main->show();
    // "add" in the panel's first group opens the new-station dialog answered above.
    QTest::mouseClick(panel()->item(0, L("add")), Qt::LeftButton);
    QVERIFY(puesto(8));
    if (!fotos.isEmpty())
        main->grab().save(fotos + QStringLiteral("/equipos-page.png"));
    FakeAgent a8(FakeAgent::address(8));
    QVERIFY(a8.connectTo(main->consola()->servidor().puerto()));
    // The agent announces itself, and the console must answer it with a PING for station 8.
    QVERIFY(a8.sendPayload("MSG\t"));
    // A new station is of the first kind, free use.
    QCOMPARE(esperar_texto(a8, "PING\t"), QByteArray("PING\tUSOLIBRE\t0"));
}

// The group tree's double click, the list's double click and Enter, and the link.
void TestAccionesEquipos::dobleClicYEnlace()
{
    // The caption of the dialog the gesture opens (cancelled at once); empty when none opens.
    auto abre = [](const std::function<void()> &gesto) -> QString {
        // Returns the caption of the first modal dialog that appears, after queueing its
        // rejection. After the gesture returns it waits up to 100 rounds of 10 ms for a caption,
        // and the result is empty if none came.
        QString titulo;
        QTimer vigia;
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                vigia.stop();
                titulo = d->windowTitle();
                QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
            }
        });
        vigia.start();
        gesto();
        for (int i = 0; i < 100 && titulo.isEmpty(); ++i)
            QTest::qWait(10);
        return titulo;
    };
    const LanguageFile editor(QStringLiteral("Frmnpuestos"));
    QTreeWidgetItem *raiz = arbol()->topLevelItem(0);
    // A double click selects the node first.
    auto doble = [this](QTreeWidgetItem *nodo) {
        arbol()->setCurrentItem(nodo);
        emit arbol()->itemDoubleClicked(nodo, 0);
    };
    main->show();
    // The root opens a new group, a group opens its rename dialog, and the "create group" label
    // opens a new group.
    QCOMPARE(abre([&] { doble(raiz); }), t("NuevoGrupo"));
    QCOMPARE(abre([&] { doble(raiz->child(0)); }), t("ModificarGrupo"));
    QCOMPARE(abre([&] { QTest::mouseClick(w<QLabel>("JvLabelCrearGrupo"), Qt::LeftButton); }), t("NuevoGrupo"));
    arbol()->setCurrentItem(raiz);
    lista()->seleccionar(1);
    // With station 2 selected, Return opens the station editor in modify mode.
    QCOMPARE(abre([&] { QTest::keyClick(lista()->vistaActiva(), Qt::Key_Return); }),
             editor.text(QStringLiteral("ModificarPuesto")));
    auto *v = qobject_cast<QAbstractItemView *>(lista()->vistaActiva());
    v->clearSelection();
    // With the selection cleared, a double click near the viewport's bottom-left opens the editor
    // in new-station mode.
    QCOMPARE(abre([&] { QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, QPoint(5, v->viewport()->height() - 5)); }),
             editor.text(QStringLiteral("NuevoPuesto")));
}

// The swap, volume and wake-on-LAN actions of the supervision bars, with no right asked.
void TestAccionesEquipos::accionesDeSupervision()
{
    // Both rights are removed, so the actions below are shown to run without them.
    QVERIFY(datos.db().exec(QStringLiteral("UPDATE operadores SET CONFPUE = 0, GRUPOS = 0")));
    navegacion()->setCurrentIndex(1);
    auto *vista = w<TVistaPuestos>("JvContenidoStringGrid");
    auto clic = [vista](int fila, Qt::KeyboardModifiers mods = {}) {
        // Rows are numbered from 1 here; the model index uses fila - 1.
        const QRect r = vista->visualRect(vista->model()->index(fila - 1, 0));
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, mods, r.center());
    };
    auto ejecutar = [this](const char *accion) {
        QVERIFY(main->registro_acciones().registrada(QLatin1String(accion)));
        main->registro_acciones().ejecutar(QLatin1String(accion));
    };

    // No station to swap with: the error box, no dialog.
    puesto(2)->estado_puesto = DESACTIVADO;
    // With stations 2 and 7 disabled there is no swap target, so an error box appears and no
    // dialog opens.
    puesto(7)->estado_puesto = DESACTIVADO;
    clic(1);
    cajas.clear();
    ejecutar("IntercambiarPuestosClick");
    QCOMPARE(cajas.size(), 1);
    QCOMPARE(cajas[0].text, TFrmIntercPuestos::texto("NoPuestos"));
    QCOMPARE(cajas[0].icon, MessageBox::Icon::Error);

    // Station 1's use moves to station 2, the only target.
    puesto(2)->estado_puesto = LIBRE;
    puesto(1)->estado_puesto = OCUPADO;
    puesto(1)->cuenta_sesion = QStringLiteral("ana");
    answerNextModal<TFrmIntercPuestos>([](TFrmIntercPuestos *d) {
        QCOMPARE(d->ComboBox2->count(), 1);
        QCOMPARE(d->ComboBox2->currentText(), QStringLiteral("2"));
        d->BtnOK->click();
    });
    ejecutar("IntercambiarPuestosClick");
    QCOMPARE(puesto(2)->cuenta_sesion, QStringLiteral("ana"));
    QCOMPARE(puesto(2)->estado_puesto, quint8(OCUPADO));
    QCOMPARE(puesto(1)->estado_puesto, quint8(LIBRE));

    // The volume of the first selected station, applied on its agent's wire.
    FakeAgent a2(FakeAgent::address(2));
    QVERIFY(a2.connectTo(main->consola()->servidor().puerto()));
    QVERIFY(a2.sendPayload("MSG\t"));
    // The dialog must start from the record's volume; Apply sends the new value while keeping the
    // dialog open.
    puesto(2)->volumen_audio = 5000;
    clic(2);
    answerNextModal<TFrmVol>([](TFrmVol *d) {
        QCOMPARE(d->TrackBar->value(), 5000);
        d->TrackBar->setValue(20000);
        d->BtnAplicar->click();
        QVERIFY(d->isVisible());
        d->BtnClose->click();
    });
    ejecutar("VolumenAudioClick");
    QCOMPARE(puesto(2)->volumen_audio, 20000);
    // The new volume reaches station 2's agent as "VOL\t20000".
    QCOMPARE(esperar_texto(a2, "VOL\t"), QByteArray("VOL\t20000"));

    // One station: the row of the last plain click, not the first selected.
    clic(3);
    clic(1, Qt::ShiftModifier);
    answerNextModal<TFrmWol>([](TFrmWol *d) {
        QCOMPARE(d->registro, 7);
        QVERIFY(!d->todos);
        QCOMPARE(d->modo, TTrabajoWol::Modo::Despertar);
        QVERIFY(d->lbl_wol_one->isVisibleTo(d));
        d->reject();
    });
    ejecutar("EncenderEquipoClick");
    // The room.
    bool abierto = false;
    answerNextModal<TFrmWol>([&abierto](TFrmWol *d) {
        abierto = true;
        QVERIFY(d->todos);
        // Group 0 stands for the whole room.
        QCOMPARE(d->grupo, qint64(0));
        QVERIFY(d->lbl_wol->isVisibleTo(d));
        d->reject();
    });
    ejecutar("EncenderEquiposClick");
    QVERIFY(abierto);
}

void TestAccionesEquipos::enterEnUnaPreguntaDeBorrarDiceNo_data()
{
    QTest::addColumn<QString>("accion");
    QTest::addColumn<int>("nodo");
    QTest::addColumn<int>("fila");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("nombre");
    // Station 2 is list row 1; group "Sala A" is node 0.
    QTest::newRow("delete a station") << L("eliminar_puesto") << -1 << 1 << L("EliminarPuesto") << L("2");
    QTest::newRow("delete a group") << L("eliminar_grupo") << 0 << -1 << L("BorrarGrupo") << L("Sala A");
}

// The question is really shown and the operator presses Enter at once: the answer is No and
// nothing is deleted.
void TestAccionesEquipos::enterEnUnaPreguntaDeBorrarDiceNo()
{
    QFETCH(QString, accion);
    QFETCH(int, nodo);
    QFETCH(int, fila);
    QFETCH(QString, clave);
    QFETCH(QString, nombre);
    if (nodo >= 0)
        arbol()->setCurrentItem(arbol()->topLevelItem(0)->child(nodo));
    if (fila >= 0)
        lista()->seleccionar(fila);
    // enter records the box that was really shown, its text and the button Enter pressed.
    EnterEnCaja enter;
    main->registro_acciones().ejecutar(accion);
    QVERIFY(enter.vista);
    // The text is the key's translation with the name in place of %1, e.g. "¿Desea eliminar el
    // puesto 2?".
    QCOMPARE(enter.texto, main->traductor().text(clave).arg(nombre));
    QCOMPARE(enter.pulsado, QMessageBox::No);
    // Both rows check station 2, the group of station 1 and the baseline, so neither delete may
    // touch anything.
    QVERIFY(puesto(2));
    QCOMPARE(puesto(1)->grupo_nombre, L("Sala A"));
    nada_cambia(*this);
}

QTEST_MAIN(TestAccionesEquipos)
#include "test_acciones_equipos.moc"
