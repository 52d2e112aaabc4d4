// Station and group administration: which stations may be deleted, what a deletion frees, and
// groups renamed or deleted in their rows and in the records at once.
#include "SalaEnRed.h"

#include "AdministracionPuestos.h"
#include "EstadoPuesto.h"

#include <QTest>

// A Qt Test suite whose slots each run between init and cleanup, so every test starts from its own
// room and database.
class TestAdministracionPuestos : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;

    bool fila(int n, int estado, const char *libre = "0", qint64 grupo = 0)
    {
        return s->sql("INSERT INTO puestos (npuesto, ip, estado, libre, cuenta, grupo) VALUES (?, ?, ?, ?, ?, ?)",
                      {n, QStringLiteral("127.0.0.%1").arg(n), estado, QLatin1String(libre),
                       estado == 11 ? QString() : QStringLiteral("u%1").arg(n), grupo});
    }

private slots:
    // A new SalaEnRed for each test, so the rows, triggers and agents of one test never reach the
    // next.
    void init() { s = std::make_unique<SalaEnRed>(); }
    void cleanup() { s.reset(); }

    // The rows are inserted after the start, yet the expected number follows them. With an empty
    // table it gives 1; with 1, 2 and 7 it gives 8, one past the highest, not the gap at 3.
    void newNumbers()
    {
        QVERIFY(s->arrancar());
        TAdministracionPuestos admin(*s->consola, s->datos);
        QCOMPARE(admin.nuevo_numero(), 1);
        for (int n : {1, 2, 7})
            QVERIFY(fila(n, 11));
        QCOMPARE(admin.nuevo_numero(), 8);
    }

    // Codes of puestos.estado: saved state + 1, then state + 1.
    void deletionIsRefusedOverAUse()
    {
        // One row per state code. libre is written to the row as text, and se_borra says whether
        // motivo_no_eliminar lets the station go.
        struct Caso {
            const char *nombre;
            int estado;
            const char *libre;
            bool se_borra;
        } casos[] = {
            {"free", 11, "0", true},
            {"free use", 11, "1", true},
            {"administrator mode from free", 15, "0", true},
            {"deactivated when free", 14, "0", true},
            {"in use (1)", 22, "0", false},
            {"prepaid (2)", 33, "0", false},
            {"counter stopped (5)", 26, "0", false},
            {"card use (6)", 77, "0", false},
            {"administrator mode over a use", 25, "0", false},
            {"deactivated over a use", 24, "0", false},
        };
        for (int i = 0; i < int(std::size(casos)); ++i)
            QVERIFY(fila(i + 1, casos[i].estado, casos[i].libre));
        TConsolaSala::Arranque arranque = SalaEnRed::arranque_de_prueba();
        // Timers are on so the test can check that neither the refusals nor the deletion leave the
        // station timer stopped.
        arranque.temporizadores = true;
        QVERIFY(s->arrancar(arranque));
        TAdministracionPuestos admin(*s->consola, s->datos);
        using E = TAdministracionPuestos::Eliminacion;
        for (int i = 0; i < int(std::size(casos)); ++i) {
            const Caso &c = casos[i];
            // An empty reason means the station may be deleted, and a refused one gives
            // "Eliminar". By the codes above, 25 is saved state 1 with state 4, so administrator
            // mode over a use is refused, while 15 (over a free station) is not.
            QVERIFY2(admin.motivo_no_eliminar(i + 1) == (c.se_borra ? QString() : QStringLiteral("Eliminar")), c.nombre);
            // Asked to delete all the same (the station turned busy while the operator was
            // asked): refused, and nothing goes.
            if (!c.se_borra) {
                QString error;
                QVERIFY2(admin.eliminar_puesto(i + 1, &error) == E::EnUso, c.nombre);
                // After EnUso, both the record and its row must still be there.
                QVERIFY2(s->puesto(i + 1), c.nombre);
                QCOMPARE(s->valor("SELECT COUNT(*) FROM puestos WHERE npuesto = ?", {i + 1}).toInt(), 1);
            }
        }
        QVERIFY(s->consola->TimerPuestos().isActive());

        // A deletion ends the record and its row; the others are renumbered; the timer runs again.
        FakeAgent *a1 = s->agente(1);
        // Agent 1 sends a first message and waits for an answer, so station 1 has a live link
        // whose pings can be watched.
        QVERIFY(a1 && a1->sendPayload("MSG\t") && a1->waitForTexts(1));
        // One simulated second lets the timer send a PING, which shows the link is polled before
        // the deletion.
        s->segundos(1);
        QVERIFY(!SalaEnRed::esperar(*a1, "PING").isEmpty());
        QPointer<QObject> registro(s->puesto(1));
        QString error;
        QVERIFY2(admin.eliminar_puesto(1, &error) == E::Eliminado, qPrintable(error));
        QVERIFY(registro.isNull());
        QCOMPARE(s->puesto(1), nullptr);
        QCOMPARE(s->valor("SELECT COUNT(*) FROM puestos WHERE npuesto = 1").toInt(), 0);
        QCOMPARE(s->sala->lista_puestos.contar(), int(std::size(casos)) - 1);
        QCOMPARE(s->puesto(2)->posicion, 1);
        QVERIFY(s->consola->TimerPuestos().isActive());
        // A text the link had on its way when the record ended may still come; nothing after.
        QTest::qWait(100);
        // After the 100 ms grace, any PING still in flight is dropped; then 300 ms must pass with
        // no new one.
        a1->clearTexts();
        QVERIFY(SalaEnRed::esperar(*a1, "PING", 300).isEmpty());
        // A message from the deleted station's address no longer reaches any record.
        QCOMPARE(s->enviar(*a1, "127.0.0.1\t127.0.0.1\tMSG\thola"), nullptr);
    }

    // The row cannot be deleted: the record stays in the list with its sends, as the row that
    // the next start loads it from; once the row can go, record and row go together.
    void aDeletionTheDatabaseRefusesKeepsTheStation()
    {
        QVERIFY(fila(1, 11));
        QVERIFY(fila(2, 11));
        TConsolaSala::Arranque arranque = SalaEnRed::arranque_de_prueba();
        arranque.temporizadores = true;
        QVERIFY(s->arrancar(arranque));
        TAdministracionPuestos admin(*s->consola, s->datos);
        FakeAgent *a1 = s->agente(1);
        QVERIFY(a1 && a1->sendPayload("MSG\t") && a1->waitForTexts(1));
        // The trigger aborts every DELETE on puestos, so deleting the row fails much as it would
        // on a full disk.
        QVERIFY(s->sql("CREATE TRIGGER no_borrar BEFORE DELETE ON puestos BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
        QPointer<QObject> registro(s->puesto(1));
        QString error;
        QVERIFY(admin.eliminar_puesto(1, &error) == TAdministracionPuestos::Eliminacion::Fallo);
        QVERIFY(!error.isEmpty());
        QVERIFY(!registro.isNull());
        // The very same record object is kept, not a reloaded one, and the list count and its
        // position stay as they were.
        QCOMPARE(s->puesto(1), registro.data());
        QCOMPARE(s->sala->lista_puestos.contar(), 2);
        QCOMPARE(s->puesto(1)->posicion, 1);
        QCOMPARE(s->valor("SELECT COUNT(*) FROM puestos WHERE npuesto = 1").toInt(), 1);
        QVERIFY(s->consola->TimerPuestos().isActive());
        // The texts are cleared first, so the PING awaited here was sent after the failed
        // deletion.
        a1->clearTexts();
        QVERIFY(!SalaEnRed::esperar(*a1, "PING").isEmpty());

        // Without the trigger the same call succeeds, and station 2 moves up to position 1.
        QVERIFY(s->sql("DROP TRIGGER no_borrar"));
        QVERIFY2(admin.eliminar_puesto(1, &error) == TAdministracionPuestos::Eliminacion::Eliminado, qPrintable(error));
        QVERIFY(registro.isNull());
        QCOMPARE(s->valor("SELECT COUNT(*) FROM puestos WHERE npuesto = 1").toInt(), 0);
        QCOMPARE(s->puesto(2)->posicion, 1);
    }

    void groupsInRowsAndRecordsAtOnce()
    {
        QVERIFY(s->sql("INSERT INTO Grupos (Nombre) VALUES ('Norte'), ('Sur')"));
        const qint64 norte = s->valor("SELECT ID FROM Grupos WHERE Nombre = 'Norte'").toLongLong();
        const qint64 sur = s->valor("SELECT ID FROM Grupos WHERE Nombre = 'Sur'").toLongLong();
        QVERIFY(fila(1, 11, "0", norte));
        QVERIFY(fila(2, 11, "0", sur));
        QVERIFY(fila(3, 11, "0", norte));
        QVERIFY(s->arrancar());
        TAdministracionPuestos admin(*s->consola, s->datos);
        // The spy counts record-change signals, one per station whose group name changes.
        QSignalSpy cambios(s->sala, &TSala::puesto_cambiado);

        QString error;
        QVERIFY2(admin.renombrar_grupo(norte, QStringLiteral("Norte"), QStringLiteral("Planta 1"), &error), qPrintable(error));
        QCOMPARE(s->puesto(1)->grupo_nombre, QStringLiteral("Planta 1"));
        QCOMPARE(s->puesto(3)->grupo_nombre, QStringLiteral("Planta 1"));
        QCOMPARE(s->puesto(2)->grupo_nombre, QStringLiteral("Sur"));
        // Only stations 1 and 3 are in Norte, so the rename emits two changes and leaves station 2
        // of Sur alone.
        QCOMPARE(cambios.count(), 2);
        QCOMPARE(s->valor("SELECT Nombre FROM Grupos WHERE ID = ?", {norte}).toString(), QStringLiteral("Planta 1"));

        // Deleting the group empties the name in its stations' records and takes their rows off
        // its id. Station 2, its row and the Sur group remain.
        QVERIFY2(admin.eliminar_grupo(norte, &error), qPrintable(error));
        QCOMPARE(s->puesto(1)->grupo_nombre, QString());
        QCOMPARE(s->puesto(3)->grupo_nombre, QString());
        QCOMPARE(s->puesto(2)->grupo_nombre, QStringLiteral("Sur"));
        QCOMPARE(s->valor("SELECT COUNT(*) FROM puestos WHERE grupo = ?", {norte}).toInt(), 0);
        QCOMPARE(s->valor("SELECT grupo FROM puestos WHERE npuesto = 2").toLongLong(), sur);
        QCOMPARE(s->valor("SELECT COUNT(*) FROM Grupos").toInt(), 1);

        // The new group's id is expected above Sur's; the error text is only shown when it is not.
        const qint64 nuevo = admin.nuevo_grupo(QStringLiteral("Este"), &error);
        QVERIFY2(nuevo > sur, qPrintable(error));
    }

    // The group name dialog: empty, unchanged, taken by another group (letter case ignored),
    // or this group's own name in other letters.
    void groupNames()
    {
        QVERIFY(s->sql("INSERT INTO Grupos (Nombre) VALUES ('Norte'), ('Sur')"));
        const qint64 norte = s->valor("SELECT ID FROM Grupos WHERE Nombre = 'Norte'").toLongLong();
        QVERIFY(s->arrancar());
        TAdministracionPuestos admin(*s->consola, s->datos);
        using N = TAdministracionPuestos::NombreGrupo;
        struct Caso {
            qint64 id;
            const char *anterior;
            const char *nombre;
            N resultado;
        } casos[] = {
            {norte, "Norte", "", N::Vacio},
            {norte, "Norte", "Norte", N::SinCambio},
            {norte, "Norte", "NORTE", N::Aceptado},
            {norte, "Norte", "sur", N::Duplicado},
            {norte, "Norte", "Oeste", N::Aceptado},
            {0, "", "norte", N::Duplicado},
            {0, "", "Oeste", N::Aceptado},
        };
        // With id 0 and no former name, "norte" still clashes with Norte, since letter case is
        // ignored. "NORTE" for Norte itself is accepted as a change of letters only.
        for (const Caso &c : casos)
            QVERIFY2(admin.comprobar_nombre_grupo(c.id, QLatin1String(c.anterior), QLatin1String(c.nombre)) == c.resultado,
                     c.nombre);
    }

    void addressModeIsStoredAtOnce()
    {
        QVERIFY(s->arrancar());
        TAdministracionPuestos admin(*s->consola, s->datos);
        QString error;
        // Setting the mode writes option Host as 1 or 0 and sets the room's modo_host at once,
        // with no restart.
        QVERIFY(admin.poner_modo_host(true, &error));
        QCOMPARE(s->datos.opcion(QStringLiteral("Host")).toInt(), 1);
        QVERIFY(s->sala->modo_host);
        QVERIFY(admin.poner_modo_host(false, &error));
        QCOMPARE(s->datos.opcion(QStringLiteral("Host")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAdministracionPuestos)
#include "test_administracion_puestos.moc"
