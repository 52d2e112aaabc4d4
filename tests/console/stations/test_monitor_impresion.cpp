// The print monitor over fake agents: the decision on each reported job, what goes back on the
// wire, the charge of a confirmed job (movement, account, record) and event 6 in the log.
#include "SalaEnRed.h"

#include "DatabaseWork.h"
#include "MonitorImpresion.h"
#include "URegistroActividad.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

namespace {

// Station 3 on the wire: both identities its own address.
QByteArray de3(const QByteArray &carga)
{
    return "127.0.0.3\t127.0.0.3\t" + carga;
}

// Expected rows are written as C literals and read as UTF-8, so they compare directly with the
// QString rows taken from the database and the log.
QStringList textos(std::initializer_list<const char *> l)
{
    QStringList r;
    for (const char *t : l)
        r << QString::fromUtf8(t);
    return r;
}

} // namespace

class TestMonitorImpresion : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;
    // Built on the room, the console's accounts and the data once the console has started. Every
    // teardown here resets it before the console and the agents.
    std::unique_ptr<TMonitorImpresion> monitor;
    // Station 3's agent. reiniciar clears s->agentes, so it fetches this pointer again after each
    // restart.
    FakeAgent *a3 = nullptr;

    // The IMPCON texts station 3 got, up to a marker the test sends to every station last
    // (queued after whatever still waits, so nothing sent before it is missed).
    QList<QByteArray> impcon_recibidos()
    {
        // The marker is a cancel-all for a printer named FIN, which no job uses. Every station
        // then gets "IMPCON\t0\tFIN\t0" behind whatever was already queued for it.
        monitor->cancelar_todos(QStringLiteral("FIN"));
        // If the marker never arrives, a one-element list comes back that no expected wire list
        // equals, so the comparison fails and shows why.
        if (SalaEnRed::esperar(*a3, "IMPCON\t0\tFIN\t0").isEmpty())
            return {"sin marca"};
        QList<QByteArray> l;
        // texts() keeps everything the agent received, including texts esperar already waited for.
        // The result is the whole IMPCON history, as decidesAndCharges compares it with the full
        // wire column.
        for (const QByteArray &t : a3->texts()) {
            if (t == "IMPCON\t0\tFIN\t0")
                break;
            if (t.startsWith("IMPCON\t"))
                l << t;
        }
        return l;
    }

    // The account's use at the station as a login leaves it: the record's print credit is the
    // stored one (unlimited keeps the stored one as it is).
    void sesion(TTareaCliente *p, const char *cuenta, int credito, bool pausado)
    {
        // A negative credit means unlimited. It leaves BonoCopias untouched, so for the -1 case
        // the stored value stays ANA's 0 from init.
        if (credito >= 0)
            QVERIFY(s->sql("UPDATE cuentas SET BonoCopias = ? WHERE Login = ?", {credito, QLatin1String(cuenta)}));
        // The three fields are written while the station list's lock is held. The lock lasts until
        // the function returns.
        auto bloqueo = s->sala->lista_puestos.bloquear();
        p->cuenta_sesion = QLatin1String(cuenta);
        p->credito_copias = credito;
        p->pausar_trabajos = pausado;
    }

    // The console closed and started again on the same database, station 3's agent connected.
    void reiniciar()
    {
        // The order is the monitor first, then the agents, then the console, the same as in the
        // older-database tests.
        monitor.reset();
        s->agentes.clear();
        s->consola.reset();
        // This start takes no Arranque, unlike the login test, and runs on the database file left
        // by the previous run.
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        // Set up exactly as in init: built on the new console's accounts, listening to its
        // handler, and with the printer list reloaded.
        monitor = std::make_unique<TMonitorImpresion>(*s->sala, s->consola->cuentas(), s->datos);
        monitor->escuchar(s->consola->manejador());
        QVERIFY(monitor->cargar_impresoras());
        a3 = s->agente(3);
        QVERIFY(a3);
    }

    // Names come back in list order, so each comparison checks the order of the jobs as well as
    // the names.
    static QStringList documentos(const QList<TTrabajo *> &trabajos)
    {
        QStringList l;
        for (const TTrabajo *t : trabajos)
            l << t->nombre_documento;
        return l;
    }

    // One row per movement in ID order: account, type, amount, balance before, balance after,
    // concept. For example, "ANA 1 -4 1 0 ..." is a 4-copy charge that took a balance of 1 to 0.
    QStringList movimientos()
    {
        QStringList l;
        Statement q = s->db().query(QStringLiteral(
            "SELECT CUENTA, TIPOMOV, SALDOTI_MOV, SALDOTI_ANT_BONO, SALDOTI_FIN_BONO, CONCEPTO FROM movcuentas ORDER BY ID"));
        while (q.next())
            l << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5));
        return l;
    }

    // Events 6 of today's log: station, account, mode, number.
    QStringList eventos6()
    {
        // Field 2 is the event number. For example, "3 ANA CONTADOR 6" is station 3, account ANA,
        // mode CONTADOR and 6 pages.
        QStringList lineas, l;
        // The file is chosen by the manual clock's day, so after reloj.advance over midnight this
        // reads the new day's log.
        const QString f = RegistroActividad::fichero_del_dia(s->reloj.today());
        if (!QFile::exists(f))
            return l;
        RegistroActividad::leer_registro(f, &lineas);
        for (const QString &linea : lineas) {
            const QStringList c = RegistroActividad::campos(linea);
            if (c.value(2) == QLatin1String("6"))
                l << QStringList{c.value(1), c.value(3), c.value(4), c.value(5)}.join(QLatin1Char(' '));
        }
        return l;
    }

    // Sends every message, each read on its own by the link, before the window thread takes
    // any of them: they are handled in one turn. The commits meanwhile.
    int en_un_turno(const QList<std::pair<FakeAgent *, QByteArray>> &mensajes)
    {
        // Every handled message emits mensajeLeido once. The count tells when the whole batch has
        // been taken.
        QSignalSpy leidos(s->servidor, &TServidorPuestos::mensajeLeido);
        for (const auto &[agente, mensaje] : mensajes) {
            // After each send, the loop spins until the link's pending count moves from its value
            // before the send, for at most 5 s, before the next message goes out.
            const int antes = s->servidor->enlace().pendientes();
            // -1 tells the caller a send failed. That differs from the -2 timeout and from any
            // commit count.
            if (!agente->send(mensaje))
                return -1;
            QElapsedTimer limite;
            limite.start();
            while (s->servidor->enlace().pendientes() == antes && limite.elapsed() < 5000)
                QThread::yieldCurrentThread();
        }
        int commits = 0;
        // The hook goes in only after every message is queued, so it counts the commits made while
        // the window thread handles them. Returning 0 lets each commit go through.
        sqlite3_commit_hook(s->db().handle(), [](void *n) { ++*static_cast<int *>(n); return 0; }, &commits);
        QElapsedTimer limite;
        limite.start();
        // The loop waits until one mensajeLeido has arrived per message sent, or until 5 s have
        // passed.
        while (leidos.size() < mensajes.size() && limite.elapsed() < 5000)
            leidos.wait(10);
        // The hook is removed before commits, a local variable, goes out of scope. The hook holds
        // a pointer to it.
        sqlite3_commit_hook(s->db().handle(), nullptr, nullptr);
        // -2 when not every message was handled in time. Otherwise the number of commits, which
        // theConfirmationsOfATurn expects to be 1.
        return leidos.size() == mensajes.size() ? commits : -2;
    }

private slots:
    void init()
    {
        // Each test starts from a fresh room: stations 3 and 4 on their addresses, printers HP and
        // Laser, the monitor switched on, ANA with 0 copies and BEA with 9.
        s = std::make_unique<SalaEnRed>();
        QVERIFY(s->puesto_en_bd(3, QStringLiteral("127.0.0.3")));
        QVERIFY(s->puesto_en_bd(4, QStringLiteral("127.0.0.4")));
        QVERIFY(s->sql("INSERT INTO impresoras (Nom) VALUES ('HP'), ('Laser')"));
        QVERIFY(s->sql("UPDATE opciones SET Activar_Monitor = 1"));
        QVERIFY(s->sql("INSERT INTO cuentas (Login, BonoCopias, BonoCopias_act) VALUES ('ANA', 0, 1), ('BEA', 9, 1)"));
        // On failure the room's collected errors are shown, one per line.
        QVERIFY2(s->arrancar(), qPrintable(s->errores.join(QLatin1Char('\n'))));
        monitor = std::make_unique<TMonitorImpresion>(*s->sala, s->consola->cuentas(), s->datos);
        monitor->escuchar(s->consola->manejador());
        QVERIFY(monitor->cargar_impresoras());
        a3 = s->agente(3);
        QVERIFY(a3);
    }
    void cleanup()
    {
        monitor.reset();
        s.reset();
    }

    // Columns: the station's credit (-1 unlimited), whether jobs are paused, the texts sent, the
    // IMPCON texts expected back, the movements, ANA's stored credit, the station's final credit,
    // the events 6, and the jobs left held on HP and printed.
    void decidesAndCharges_data()
    {
        QTest::addColumn<int>("credito");
        QTest::addColumn<bool>("pausado");
        QTest::addColumn<QList<QByteArray>>("pasos");
        QTest::addColumn<QList<QByteArray>>("wire");
        QTest::addColumn<QStringList>("movs");
        QTest::addColumn<int>("bono");
        QTest::addColumn<int>("credito_final");
        QTest::addColumn<QStringList>("eventos");
        QTest::addColumn<int>("retenidos");
        QTest::addColumn<int>("impresos");
        using L = QList<QByteArray>;

        // 3 pages × 2 copies = 6, which is more than 5. The job gets IMPCON 1 at once, is not
        // listed, and nothing is charged.
        QTest::newRow("3x2, credit 5: cancelled for lack of credit")
            << 5 << false << L{"IMPPAU\tHP\t17\tcarta.doc\t3\t2"} << L{"IMPCON\t1\tHP\t17"} << QStringList{} << 5 << 5
            << QStringList{} << 0 << 0;
        // 6 ≤ 6, so IMPCON 2 releases it. The confirmation then charges 6, taking the stored and
        // the station's credit from 6 to 0.
        QTest::newRow("3x2, credit 6: released, then confirmed and charged")
            << 6 << false << L{"IMPPAU\tHP\t17\tcarta.doc\t3\t2", "IMPCON\t2\tHP\t17\t1"} << L{"IMPCON\t2\tHP\t17"}
            << textos({"ANA 1 -6 6 0 Puesto 3 - HP - 6 Copias"}) << 0 << 0 << textos({"3 ANA CONTADOR 6"}) << 0 << 1;
        // No IMPCON goes out. The job stays held with the credit untouched, so the loop below
        // waits for nothing.
        QTest::newRow("paused: nothing until the operator")
            << 6 << true << L{"IMPPAU\tHP\t17\tcarta.doc\t3\t2"} << L{} << QStringList{} << 6 << 6 << QStringList{} << 1 << 0;
        // 300 × 2 = 600 pages are logged, but no movement is written. ANA's stored 0 stays as it
        // is, and the station's credit stays -1.
        QTest::newRow("unlimited: released, never charged")
            << -1 << false << L{"IMPPAU\tHP\t17\tcarta.doc\t300\t2", "IMPCON\t2\tHP\t17\t1"} << L{"IMPCON\t2\tHP\t17"}
            << QStringList{} << 0 << -1 << textos({"3 ANA CONTADOR 600"}) << 0 << 1;
        // Both jobs cost 4 ≤ 5 when released, because nothing is charged until confirmation. The
        // charges go 5→1, then 1→0, and the second movement still records -4.
        QTest::newRow("two jobs of 4, credit 5: both released, the second takes the balance to 0, not below")
            << 5 << false
            << L{"IMPPAU\tHP\t1\ta\t4\t1", "IMPPAU\tHP\t2\tb\t2\t2", "IMPCON\t2\tHP\t1\t1", "IMPCON\t2\tHP\t2\t1"}
            << L{"IMPCON\t2\tHP\t1", "IMPCON\t2\tHP\t2"}
            << textos({"ANA 1 -4 5 1 Puesto 3 - HP - 4 Copias", "ANA 1 -4 1 0 Puesto 3 - HP - 4 Copias"}) << 0 << 0
            << textos({"3 ANA CONTADOR 4", "3 ANA CONTADOR 4"}) << 0 << 2;
        // Canon is not in the impresoras table. The report is not listed and gets no answer.
        QTest::newRow("printer not monitored") << 6 << false << L{"IMPPAU\tCanon\t17\tcarta.doc\t3\t2"} << L{}
                                               << QStringList{} << 6 << 6 << QStringList{} << 0 << 0;
        // The six reports are: a non-numeric job, pages "3x", empty copies, negative pages,
        // negative copies, and a page count beyond int. Each is dropped without an answer or a
        // listed job.
        QTest::newRow("non-numeric and negative fields")
            << 6 << false
            << L{"IMPPAU\tHP\tx\td\t3\t2", "IMPPAU\tHP\t1\td\t3x\t2", "IMPPAU\tHP\t1\td\t3\t", "IMPPAU\tHP\t1\td\t-3\t2",
                 "IMPPAU\tHP\t1\td\t3\t-2", "IMPPAU\tHP\t1\td\t99999999999\t1"}
            << L{} << QStringList{} << 6 << 6 << QStringList{} << 0 << 0;
        // The job is released, then the confirmations with flag 0, type 0 and type "dos" follow.
        // None of them charges, and the job stays held as the one retained.
        QTest::newRow("flag 0, type 0 and a non-numeric type change nothing")
            << 6 << false
            << L{"IMPPAU\tHP\t17\tcarta.doc\t3\t2", "IMPCON\t2\tHP\t17\t0", "IMPCON\t0\tHP\t17\t1", "IMPCON\tdos\tHP\t17\t1"}
            << L{"IMPCON\t2\tHP\t17"} << QStringList{} << 6 << 6 << QStringList{} << 1 << 0;
        // The two negatives multiply to 6, but the job is still dropped without an answer. It is
        // not taken as a 6-page job refused for credit 0.
        QTest::newRow("negative pages times negative copies are no credit")
            << 0 << false << L{"IMPPAU\tHP\t17\td\t-3\t-2"} << L{} << QStringList{} << 0 << 0 << QStringList{} << 0 << 0;
    }
    void decidesAndCharges()
    {
        QFETCH(int, credito);
        QFETCH(bool, pausado);
        QFETCH(QList<QByteArray>, pasos);
        QFETCH(QList<QByteArray>, wire);
        QFETCH(QStringList, movs);
        QFETCH(int, bono);
        QFETCH(int, credito_final);
        QFETCH(QStringList, eventos);
        QFETCH(int, retenidos);
        QFETCH(int, impresos);
        // sesion puts ANA on station 3 with the row's credit and pause flag. The steps that follow
        // all come from station 3's agent.
        TTareaCliente *p = s->puesto(3);
        sesion(p, "ANA", credito, pausado);
        qsizetype enviados = 0;
        for (const QByteArray &paso : pasos) {
            // enviar returns the station the console attributed the message to. Comparing it with
            // p shows the message was routed to station 3.
            QCOMPARE(s->enviar(*a3, de3(paso)), p);
            // Each answer is on the wire before the next step.
            if (paso.startsWith("IMPPAU") && enviados < wire.size() && !pausado)
                QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), wire.at(enviados++));
        }
        // The full IMPCON history up to the marker must equal the wire column, so no extra or
        // repeated answer goes unnoticed.
        QCOMPARE(impcon_recibidos(), wire);
        QCOMPARE(movimientos(), movs);
        QCOMPARE(s->valor("SELECT BonoCopias FROM cuentas WHERE Login = 'ANA'").toInt(), bono);
        // The station's in-memory credit after the charges, for example 6→0 in the row charged 6.
        QCOMPARE(p->credito_copias, credito_final);
        QCOMPARE(eventos6(), eventos);
        QCOMPARE(monitor->trabajos_de(QStringLiteral("HP")).size(), retenidos);
        QCOMPARE(monitor->impresos().size(), impresos);
    }

    // Another program holds the database's write lock, or a bulk write runs elsewhere in the
    // console (a reindex on its worker): a reported job and then its confirmation wait in
    // memory, no write waits, and nothing is released before its row is written. After each
    // hold the next try writes what waited: the job, then the release, then the charge, each
    // once. The bulk write is waited for without a word.
    void aHoldDelaysTheWritesWithoutLosingThem_data()
    {
        QTest::addColumn<bool>("masiva");
        QTest::newRow("another program's lock") << false;
        QTest::newRow("a bulk write elsewhere") << true;
    }
    void aHoldDelaysTheWritesWithoutLosingThem()
    {
        QFETCH(bool, masiva);
        TTareaCliente *p = s->puesto(3);
        sesion(p, "ANA", 6, false);
        // A second connection to the same database file, opened with the room's key. It takes the
        // write lock with BEGIN IMMEDIATE.
        TDatos otro;
        QCOMPARE(otro.conectar(QStringLiteral("Orvel.mdb"), SalaEnRed::clave()), Database::OpenResult::Ok);
        // Busy-wait time before the test. It is compared at the end to show the monitor never
        // waited on the lock.
        const qint64 esperado = s->db().busyWaitedMs();
        const auto filas = [this] { return s->valor("SELECT count(*) FROM trabajos_impresion").toInt(); };
        std::unique_ptr<BulkWrite> escritura;
        const auto retener = [&] {
            // The bulk case holds a BulkWrite object until soltar resets it. The other case keeps
            // an open immediate transaction on the second connection.
            if (masiva)
                escritura = std::make_unique<BulkWrite>();
            else
                QVERIFY(otro.db().exec(QStringLiteral("BEGIN IMMEDIATE")));
        };
        const auto soltar = [&] {
            if (masiva)
                escritura.reset();
            else
                QVERIFY(otro.db().exec(QStringLiteral("ROLLBACK")));
        };
        // Errors are counted for the whole test, but only checked in the bulk case, which must
        // raise none.
        QSignalSpy errores(monitor.get(), &TMonitorImpresion::error);

        retener();
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t17\tcarta.doc\t3\t2")), p);
        // processEvents lets the turn that received the report finish.
        QCoreApplication::processEvents();
        // The job is in memory while its row is not written. Station 3's pending order is still a
        // plain PING, so no release is queued yet.
        QCOMPARE(monitor->trabajos_de(QStringLiteral("HP")).size(), 1);
        QCOMPARE(filas(), 0);
        QCOMPARE(p->orden_pendiente(), quint8(ORDEN_PING));
        // A retry under the same hold writes nothing and queues nothing.
        monitor->reintentar();
        QCOMPARE(filas(), 0);
        QCOMPARE(p->orden_pendiente(), quint8(ORDEN_PING));
        soltar();
        // Once the hold is gone, one retry writes the row and sends the release.
        monitor->reintentar();
        QCOMPARE(filas(), 1);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t17"));

        retener();
        // The confirmation arrives during a second hold, and a repeat follows before the hold
        // ends.
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t17\t1")), p);
        QCoreApplication::processEvents();
        // A repeat of the confirmation while it waits is not a second one.
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t17\t1")), p);
        QCoreApplication::processEvents();
        // Nothing is charged while held: no movement, the credit still 6, and the job still held.
        QCOMPARE(movimientos(), QStringList{});
        QCOMPARE(p->credito_copias, 6);
        QCOMPARE(monitor->trabajos_de(QStringLiteral("HP")).size(), 1);
        soltar();
        // Two retries after the hold. The first writes the waiting charge and the second must add
        // nothing, so exactly one movement follows.
        monitor->reintentar();
        monitor->reintentar();
        QCOMPARE(movimientos(), textos({"ANA 1 -6 6 0 Puesto 3 - HP - 6 Copias"}));
        QCOMPARE(s->valor("SELECT BonoCopias FROM cuentas WHERE Login = 'ANA'").toInt(), 0);
        QCOMPARE(p->credito_copias, 0);
        QCOMPARE(monitor->impresos().size(), 1);
        QCOMPARE(s->valor("SELECT Impreso FROM trabajos_impresion").toInt(), 1);
        QCOMPARE(eventos6(), textos({"3 ANA CONTADOR 6"}));
        // An unchanged busy-wait total shows that no write blocked on the other connection or the
        // bulk write.
        QCOMPARE(s->db().busyWaitedMs(), esperado);
        QCoreApplication::processEvents();
        if (masiva)
            QCOMPARE(errores.count(), 0);
    }

    // Paused, the operator releases: the credit is checked at that moment.
    void theOperatorsReleaseChecksUserAndCredit()
    {
        // The fields are set directly rather than through sesion, so ANA's stored BonoCopias stays
        // at 0.
        TTareaCliente *p = s->puesto(3);
        {
            auto bloqueo = s->sala->lista_puestos.bloquear();
            p->cuenta_sesion = QStringLiteral("ANA");
            p->credito_copias = 5;
            p->pausar_trabajos = true;
        }
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t17\tcarta.doc\t3\t2")), p);
        TTrabajo *t = monitor->trabajos_de(QStringLiteral("HP")).value(0);
        QVERIFY(t);
        // With paused jobs nothing went out. Releasing with a check against credit 5 for 6 pages
        // gives NoCredito.
        QCOMPARE(monitor->imprimir(t, true), TMonitorImpresion::Liberacion::NoCredito);
        p->credito_copias = 6;
        p->cuenta_sesion = QStringLiteral("BEA");
        // The job belongs to ANA, so with BEA on the station both the user check and the release
        // report NoUsuario.
        QCOMPARE(monitor->comprobar_usuario(t), TMonitorImpresion::Liberacion::NoUsuario);
        QCOMPARE(monitor->imprimir(t, true), TMonitorImpresion::Liberacion::NoUsuario);
        p->cuenta_sesion = QStringLiteral("ANA");
        // The release succeeds, and the job is marked with a summary.
        QCOMPARE(monitor->imprimir(t, true), TMonitorImpresion::Liberacion::Liberado);
        QVERIFY(t->con_resumen);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t17"));
        // Releasing does not charge. The credit stays 6 until the station confirms.
        QCOMPARE(p->credito_copias, 6);
    }

    void operatorCancelReprintAndDelete()
    {
        TTareaCliente *p = s->puesto(3);
        // 100 copies, paused, so both jobs are held until the operator acts.
        sesion(p, "ANA", 100, true);
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t1\ta\t1\t1")), p);
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t2\tb\t1\t1")), p);
        // Cancelling job 1 sends IMPCON 0 for it and removes it from the list.
        monitor->cancelar(monitor->trabajos_de(QStringLiteral("HP")).at(0));
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t0\tHP\t1"));
        // After the cancellation at(0) is job 2. Its release sends IMPCON 2.
        QCOMPARE(monitor->imprimir(monitor->trabajos_de(QStringLiteral("HP")).at(0), false),
                 TMonitorImpresion::Liberacion::Liberado);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t2"));
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t2\t1")), p);
        TTrabajo *impreso = monitor->impresos().value(0);
        QVERIFY(impreso);
        // Reprinting a printed job sends IMPCON 3 for it.
        monitor->reimprimir(impreso);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t3\tHP\t2"));
        // Printed again: charged and logged again, the job stays where it is.
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t2\t1")), p);
        QCOMPARE(monitor->impresos().size(), 1);
        QCOMPARE(movimientos().size(), 2);
        QCOMPARE(eventos6().size(), 2);
        // Two 1-page, 1-copy charges: 100 - 1 - 1 = 98.
        QCOMPARE(p->credito_copias, 98);
        // Deleting removes the job from the printed list.
        monitor->eliminar(impreso);
        QVERIFY(monitor->impresos().isEmpty());
        // Jobs 3 and 4 are held and then confirmed. The printed list grows to 2 before everything
        // is deleted.
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t3\tc\t1\t1")), p);
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t4\tc\t1\t1")), p);
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t3\t1")), p);
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t4\t1")), p);
        QCOMPARE(monitor->impresos().size(), 2);
        monitor->eliminar_todos();
        QVERIFY(monitor->lista_trabajos().isEmpty());
    }

    // Cancel all reaches every station, also one without jobs; a command queued for another
    // thing still goes.
    void cancelAllGoesToEveryStation()
    {
        // Station 4 sends a message first. As jobsKeptWithoutTheReleaseMark notes, a station must
        // be heard before the console's sends reach it.
        FakeAgent *a4 = s->agente(4);
        QVERIFY(a4);
        QCOMPARE(s->enviar(*a4, "127.0.0.4\t127.0.0.4\tIMPCON\t0\tHP\t0\t0"), s->puesto(4));
        TTareaCliente *p = s->puesto(3);
        // No account is set, and station 3's jobs stay held because it is paused.
        p->credito_copias = 100;
        p->pausar_trabajos = true;
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t1\ta\t1\t1")), p);
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tLaser\t2\ta\t1\t1")), p);
        {
            auto bloqueo = s->sala->lista_puestos.bloquear();
            s->puesto(4)->chat_saliente = QStringLiteral("hola");
            s->puesto(4)->poner_orden(ORDEN_MSG);
            // The cancel-all for HP is issued while the station list's lock is held, with station
            // 4's chat order already queued.
            monitor->cancelar_todos(QStringLiteral("HP"));
        }
        // QTRY: the cancel-all travels to the agents asynchronously.
        QTRY_VERIFY(a3->texts().contains("IMPCON\t0\tHP\t0"));
        QTRY_VERIFY(a4->texts().contains("IMPCON\t0\tHP\t0"));
        QVERIFY(a4->texts().contains("MSG\thola"));
        QVERIFY(monitor->trabajos_de(QStringLiteral("HP")).isEmpty());
        // Only HP's jobs were cancelled, so the Laser job is still listed.
        QCOMPARE(monitor->trabajos_de(QStringLiteral("Laser")).size(), 1);
    }

    void switchingTheMonitorOffKeepsThePrintedList()
    {
        TTareaCliente *p = s->puesto(3);
        // Unlimited and paused: jobs are held, and confirmations charge nothing.
        p->credito_copias = -1;
        p->pausar_trabajos = true;
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t1\ta\t1\t1")), p);
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t2\ta\t1\t1")), p);
        // Job 1 is confirmed into the printed list, while job 2 stays held.
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t1\t1")), p);
        QCOMPARE(monitor->lista_impresoras().size(), 2);
        // Reloading after the Laser row is deleted drops that printer from the monitored list.
        QVERIFY(s->sql("DELETE FROM impresoras WHERE Nom = 'Laser'"));
        QVERIFY(monitor->cargar_impresoras());
        QCOMPARE(monitor->lista_impresoras().size(), 1);
        // With the monitor switched off the reload lists no printer, yet the held job and the
        // printed list stay in memory.
        QVERIFY(s->sql("UPDATE opciones SET Activar_Monitor = 0"));
        QVERIFY(monitor->cargar_impresoras());
        QVERIFY(monitor->lista_impresoras().isEmpty());
        QCOMPARE(monitor->lista_trabajos().size(), 1);
        QCOMPARE(monitor->impresos().size(), 1);
        // No longer monitored: ignored.
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t3\ta\t1\t1")), p);
        QCOMPARE(monitor->lista_trabajos().size(), 1);
    }

    // The job is charged to its own account: in use elsewhere now, or stored when nowhere.
    void aConfirmationChargesTheJobsOwnAccount()
    {
        FakeAgent *a4 = s->agente(4);
        QVERIFY(a4);
        TTareaCliente *p = s->puesto(3);
        // ANA at station 3 with 10 copies, unpaused, so the 2-copy job is released at once.
        p->cuenta_sesion = QStringLiteral("ANA");
        p->credito_copias = 10;
        p->pausar_trabajos = false;
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t17\tcarta.doc\t2\t1")), p);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t17"));
        // ANA moves to station 4 (letters changed) with 7 copies; BEA logs in at 3.
        p->cuenta_sesion = QStringLiteral("BEA");
        p->credito_copias = 9;
        sesion(s->puesto(4), "ana", 7, false);
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t17\t1")), p);
        // Station 4's live credit for ANA goes 7→5. The concept still names station 3, where the
        // job was printed.
        QCOMPARE(movimientos(), textos({"ANA 1 -2 7 5 Puesto 3 - HP - 2 Copias"}));
        QCOMPARE(s->puesto(4)->credito_copias, 5);
        QCOMPARE(p->credito_copias, 9);
        // BEA, now on station 3, is untouched in memory and in her stored row.
        QCOMPARE(s->valor("SELECT BonoCopias FROM cuentas WHERE Login = 'BEA'").toInt(), 9);

        // ANA's use ended everywhere: her stored credit is charged.
        QVERIFY(s->sql("UPDATE cuentas SET BonoCopias = 3 WHERE Login = 'ANA'"));
        // Station 4 is emptied, and ANA logs in at 3 only long enough for job 18 to be released.
        s->puesto(4)->cuenta_sesion.clear();
        s->puesto(4)->credito_copias = -1;
        p->cuenta_sesion = QStringLiteral("ANA");
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t18\tcarta.doc\t1\t1")), p);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t18"));
        // With ANA on no station, the confirmation charges her stored credit, 3→2.
        p->cuenta_sesion.clear();
        p->credito_copias = -1;
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t18\t1")), p);
        QCOMPARE(movimientos().value(1), QStringLiteral("ANA 1 -1 3 2 Puesto 3 - HP - 1 Copias"));
        QCOMPARE(s->valor("SELECT BonoCopias FROM cuentas WHERE Login = 'ANA'").toInt(), 2);
    }

    // A station reuses a job number: the held job is confirmed, not the printed one.
    void aReusedJobNumberConfirmsTheHeldJob()
    {
        TTareaCliente *p = s->puesto(3);
        sesion(p, "ANA", 50, false);
        // The first job 5 is printed, charging 50→49. The second job 5 is then held under the same
        // number.
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t5\tviejo\t1\t1")), p);
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t5\t1")), p);
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t5\tnuevo\t2\t1")), p);
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t5\t1")), p);
        // The second confirmation takes the held job, leaving none on HP. It charges 2 copies,
        // 49→47.
        QVERIFY(monitor->trabajos_de(QStringLiteral("HP")).isEmpty());
        const QList<TTrabajo *> impresos = monitor->impresos();
        QCOMPARE(impresos.size(), 2);
        QCOMPARE(impresos.at(1)->nombre_documento, QStringLiteral("nuevo"));
        QCOMPARE(movimientos().value(1), QStringLiteral("ANA 1 -2 49 47 Puesto 3 - HP - 2 Copias"));
    }

    // Only the first confirmation of a job, or the first after a reprint was asked, charges; the
    // station's other repeats are ignored (c: the station confirms, r: the operator asks a reprint).
    void aRepeatedConfirmationChargesOnce_data()
    {
        // For example, "crcc" goes: charge, reprint, charge, ignored, giving 2 charges.
        QTest::addColumn<QString>("pasos");
        QTest::addColumn<int>("cargos");
        QTest::newRow("three confirmations") << QStringLiteral("ccc") << 1;
        QTest::newRow("a reprint between") << QStringLiteral("crcc") << 2;
        QTest::newRow("a reprint asked twice, then confirmed twice") << QStringLiteral("crrcc") << 2;
        QTest::newRow("two reprints") << QStringLiteral("crccrcc") << 3;
    }
    void aRepeatedConfirmationChargesOnce()
    {
        QFETCH(QString, pasos);
        QFETCH(int, cargos);
        TTareaCliente *p = s->puesto(3);
        sesion(p, "ANA", 100, false);
        // 2 copies against 100, released at once.
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t17\tcarta.doc\t2\t1")), p);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t17"));
        for (const QChar paso : pasos) {
            if (paso == QLatin1Char('c')) {
                QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t17\t1")), p);
            } else {
                // Reprints the one printed job. The station gets IMPCON 3 for it.
                monitor->reimprimir(monitor->impresos().value(0));
                QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t3\tHP\t17"));
            }
        }
        QCOMPARE(movimientos().size(), cargos);
        QCOMPARE(eventos6().size(), cargos);
        // Each charge is 2 copies, so "crccrcc" with 3 charges ends at 94.
        QCOMPARE(p->credito_copias, 100 - 2 * cargos);
        QCOMPARE(s->valor("SELECT BonoCopias FROM cuentas WHERE Login = 'ANA'").toInt(), 100 - 2 * cargos);
        QCOMPARE(monitor->impresos().size(), 1);
    }

    // A station holds at most 50 jobs waiting: the next is cancelled at once, as a job it has no
    // credit for, and never listed; another station is not concerned.
    void aStationHoldsAtMostFiftyJobsWaiting()
    {
        FakeAgent *a4 = s->agente(4);
        QVERIFY(a4);
        TTareaCliente *p = s->puesto(3);
        // Both stations are paused with 1000 copies, so every job stays held and none is refused
        // for credit.
        sesion(p, "ANA", 1000, true);
        sesion(s->puesto(4), "BEA", 1000, true);
        for (int i = 1; i <= 50; ++i)
            QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t" + QByteArray::number(i) + "\td\t1\t1")), p);
        QCOMPARE(monitor->trabajos_de(QStringLiteral("HP")).size(), 50);
        // The 51st gets IMPCON 1, the same answer as a job refused for credit, and the list stays
        // at 50.
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t51\td\t1\t1")), p);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t1\tHP\t51"));
        QCOMPARE(monitor->trabajos_de(QStringLiteral("HP")).size(), 50);
        // Station 4's own count is separate: its Laser job is listed.
        QCOMPARE(s->enviar(*a4, "127.0.0.4\t127.0.0.4\tIMPPAU\tLaser\t1\td\t1\t1"), s->puesto(4));
        QCOMPARE(monitor->trabajos_de(QStringLiteral("Laser")).size(), 1);
        // One leaves: the next is taken.
        monitor->cancelar(monitor->trabajos_de(QStringLiteral("HP")).at(0));
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t0\tHP\t1"));
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t52\td\t1\t1")), p);
        QCOMPARE(monitor->trabajos_de(QStringLiteral("HP")).size(), 50);
        QCOMPARE(monitor->trabajos_de(QStringLiteral("HP")).constLast()->id_trabajo, 52);
        QVERIFY(SalaEnRed::esperar(*a3, "IMPCON\t", 300).isEmpty());
    }

    // The printed list keeps the jobs printed today, the last 500 of them.
    void thePrintedListKeepsTodaysLastFiveHundred()
    {
        TTareaCliente *p = s->puesto(3);
        // Unlimited credit, so the 503 confirmations write no movements.
        sesion(p, "ANA", -1, false);
        for (int i = 1; i <= 503; ++i) {
            const QByteArray n = QByteArray::number(i);
            QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t" + n + "\td" + n + "\t1\t1")), p);
            QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t" + n + "\t1")), p);
        }
        QList<TTrabajo *> impresos = monitor->impresos();
        // Jobs 1 to 3 were dropped, leaving 4..503.
        QCOMPARE(impresos.size(), 500);
        QCOMPARE(impresos.constFirst()->id_trabajo, 4);
        QCOMPARE(impresos.constLast()->id_trabajo, 503);
        // The next day, yesterday's jobs leave with the first job printed.
        s->reloj.advance(24 * 3600 * 1000);
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t600\tmanana\t1\t1")), p);
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t600\t1")), p);
        QCOMPARE(documentos(monitor->impresos()), QStringList{QStringLiteral("manana")});
        // QTRY: the rows of the previous day are removed after the turn, leaving only manana's.
        QTRY_COMPARE(s->valor("SELECT COUNT(*) FROM trabajos_impresion").toInt(), 1);
    }

    // Held, released and printed jobs outlive a restart; the station's confirmation of a job
    // released before it charges once.
    void jobsSurviveARestart()
    {
        TTareaCliente *p = s->puesto(3);
        sesion(p, "ANA", 10, true);
        // Three jobs are held. Job 3 is released and confirmed, charging 10→9. Job 2 is released
        // with the check and left unconfirmed.
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t1\tretenido\t1\t1")), p);
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t2\tliberado\t2\t1")), p);
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t3\timpreso\t1\t1")), p);
        QCOMPARE(monitor->imprimir(monitor->trabajos_de(QStringLiteral("HP")).at(2), false),
                 TMonitorImpresion::Liberacion::Liberado);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t3"));
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t3\t1")), p);
        QCOMPARE(monitor->imprimir(monitor->trabajos_de(QStringLiteral("HP")).at(1), true),
                 TMonitorImpresion::Liberacion::Liberado);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t2"));
        QCOMPARE(movimientos().size(), 1);

        reiniciar();
        if (QTest::currentTestFailed())
            return;
        p = s->puesto(3);
        // sesion writes the stored credit 9 as well, matching the balance after the first charge.
        sesion(p, "ANA", 9, true);
        QCOMPARE(documentos(monitor->trabajos_de(QStringLiteral("HP"))),
                 QStringList({QStringLiteral("retenido"), QStringLiteral("liberado")}));
        QCOMPARE(documentos(monitor->impresos()), QStringList{QStringLiteral("impreso")});
        QVERIFY(monitor->trabajos_de(QStringLiteral("HP")).at(1)->con_resumen);
        // The released job still waits for its confirmation, apart from the held one.
        QVERIFY(!monitor->trabajos_de(QStringLiteral("HP")).at(0)->liberado);
        QVERIFY(monitor->trabajos_de(QStringLiteral("HP")).at(1)->liberado);
        // The released job's confirmation charges once; repeats, and one of the job printed
        // before the restart, charge nothing.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t2\t1")), p);
            QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t3\t1")), p);
        }
        // Before the restart 10→9, after it 9→7.
        QCOMPARE(movimientos(),
                 textos({"ANA 1 -1 10 9 Puesto 3 - HP - 1 Copias", "ANA 1 -2 9 7 Puesto 3 - HP - 2 Copias"}));
        QCOMPARE(p->credito_copias, 7);
        QCOMPARE(documentos(monitor->impresos()), QStringList({QStringLiteral("impreso"), QStringLiteral("liberado")}));
        // The job held before the restart can be released and cancelled.
        TTrabajo *retenido = monitor->trabajos_de(QStringLiteral("HP")).value(0);
        QVERIFY(retenido);
        // The job held before the restart is released with IMPCON 2, then cancelled with IMPCON 0.
        QCOMPARE(monitor->imprimir(retenido, false), TMonitorImpresion::Liberacion::Liberado);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t1"));
        monitor->cancelar(retenido);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t0\tHP\t1"));

        // Once more: the printed list as it was, and still no second charge.
        reiniciar();
        if (QTest::currentTestFailed())
            return;
        p = s->puesto(3);
        // After the second restart no held job remains, because retenido was cancelled. The repeat
        // of job 2's confirmation writes nothing.
        sesion(p, "ANA", 7, true);
        QVERIFY(monitor->trabajos_de(QStringLiteral("HP")).isEmpty());
        QCOMPARE(documentos(monitor->impresos()), QStringList({QStringLiteral("impreso"), QStringLiteral("liberado")}));
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t2\t1")), p);
        QCOMPARE(movimientos().size(), 2);
        // Two rows remain, impreso and liberado. The cancelled job has no row left.
        QCOMPARE(s->valor("SELECT COUNT(*) FROM trabajos_impresion").toInt(), 2);
    }

    // A database made before the jobs were kept opens, and gets their table.
    void anOlderDatabaseGetsTheTableOfJobs()
    {
        // The console is closed before the table is dropped. The data layer then reopens its
        // tables without the jobs table.
        monitor.reset();
        s->agentes.clear();
        s->consola.reset();
        QVERIFY(s->sql("DROP TABLE trabajos_impresion"));
        QString error;
        QVERIFY2(s->datos.abrir_tablas(&error), qPrintable(error));
        reiniciar();
        if (QTest::currentTestFailed())
            return;
        TTareaCliente *p = s->puesto(3);
        sesion(p, "ANA", 10, true);
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t1\tcarta\t1\t1")), p);
        // Written at the end of the turn that brought it.
        QTRY_COMPARE(s->valor("SELECT Documento FROM trabajos_impresion").toString(), QStringLiteral("carta"));
    }

    // Jobs kept before releases were marked: the database gets the mark when it opens, and
    // those jobs come back held; a release marks them.
    void jobsKeptWithoutTheReleaseMarkComeBackHeld()
    {
        monitor.reset();
        s->agentes.clear();
        s->consola.reset();
        QVERIFY(s->sql("DROP TABLE trabajos_impresion"));
        // The jobs table is rebuilt with the same columns minus Liberado, and one job is stored
        // without it.
        QVERIFY(s->sql("CREATE TABLE trabajos_impresion (ID INTEGER PRIMARY KEY AUTOINCREMENT, NPuesto INTEGER, "
                       "Grupo TEXT, Cuenta TEXT, Impresora TEXT, Trabajo INTEGER, Documento TEXT, Paginas INTEGER, "
                       "Copias INTEGER, Fecha TEXT, Hora TEXT, Resumen INTEGER NOT NULL DEFAULT 0, "
                       "Impreso INTEGER NOT NULL DEFAULT 0, Reimprimir INTEGER NOT NULL DEFAULT 0, Dia INTEGER, "
                       "Orden INTEGER)"));
        QVERIFY(s->sql("INSERT INTO trabajos_impresion (NPuesto, Cuenta, Impresora, Trabajo, Documento, Paginas, "
                       "Copias) VALUES (3, 'ANA', 'HP', 1, 'viejo', 1, 1)"));
        QString error;
        // Opening the tables on this schema must succeed and add the release mark.
        QVERIFY2(s->datos.abrir_tablas(&error), qPrintable(error));
        reiniciar();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(documentos(monitor->trabajos_de(QStringLiteral("HP"))), QStringList{QStringLiteral("viejo")});
        TTrabajo *viejo = monitor->trabajos_de(QStringLiteral("HP")).at(0);
        QVERIFY(!viejo->liberado);
        // The station is heard again: the console's sends go to it.
        QCOMPARE(s->enviar(*a3, de3("ACK\t")), s->puesto(3));
        // With the station heard again, ANA is back on it with 10 copies, paused.
        sesion(s->puesto(3), "ANA", 10, true);
        QCOMPARE(monitor->imprimir(viejo, false), TMonitorImpresion::Liberacion::Liberado);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t1"));
        // The release wrote the mark in the added column.
        QCOMPARE(s->valor("SELECT Liberado FROM trabajos_impresion").toInt(), 1);
    }

    // The charge and the printed mark are written together: when either fails, neither is
    // written, the job stays held and the station's next confirmation charges it once.
    void aConfirmationThatCannotBeWrittenLeavesTheJobHeld_data()
    {
        QTest::addColumn<QString>("disparador");
        QTest::newRow("the journal") << QStringLiteral(
            "CREATE TRIGGER fallo BEFORE INSERT ON movcuentas BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
        QTest::newRow("the job") << QStringLiteral(
            "CREATE TRIGGER fallo BEFORE UPDATE ON trabajos_impresion BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
    }
    void aConfirmationThatCannotBeWrittenLeavesTheJobHeld()
    {
        QFETCH(QString, disparador);
        TTareaCliente *p = s->puesto(3);
        // 10 copies and not paused, so the 2-copy job is released before the trigger exists.
        sesion(p, "ANA", 10, false);
        QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t17\tcarta.doc\t2\t1")), p);
        QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t17"));
        QSignalSpy errores(monitor.get(), &TMonitorImpresion::error);
        // The trigger exists only for the confirmation, so the release itself was written
        // normally.
        QVERIFY(s->db().exec(disparador));
        QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t17\t1")), p);
        // QTRY: the failure is reported once as an error signal.
        QTRY_COMPARE(errores.size(), 1);
        // No partial write: no movement, the credit still 10, the job still held, none printed and
        // no event.
        QVERIFY(movimientos().isEmpty());
        QCOMPARE(p->credito_copias, 10);
        QCOMPARE(monitor->trabajos_de(QStringLiteral("HP")).size(), 1);
        QVERIFY(monitor->impresos().isEmpty());
        QVERIFY(eventos6().isEmpty());
        QVERIFY(s->sql("DROP TRIGGER fallo"));
        // With the trigger dropped, two confirmations give one charge, 10→8.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(s->enviar(*a3, de3("IMPCON\t2\tHP\t17\t1")), p);
        QCOMPARE(movimientos(), textos({"ANA 1 -2 10 8 Puesto 3 - HP - 2 Copias"}));
        QCOMPARE(monitor->impresos().size(), 1);
        QCOMPARE(s->valor("SELECT Impreso FROM trabajos_impresion").toInt(), 1);
    }
    // The charged confirmations of one turn are charged in one transaction, each once (a repeat in
    // the same turn is ignored); one the database refuses is charged for nothing, its job stays
    // held and its station's credit as it was, while the others are charged.
    void theConfirmationsOfATurnAreChargedInOneTransaction_data()
    {
        QTest::addColumn<bool>("rehusada");
        QTest::newRow("all written") << false;
        QTest::newRow("one refused") << true;
    }
    void theConfirmationsOfATurnAreChargedInOneTransaction()
    {
        QFETCH(bool, rehusada);
        FakeAgent *a4 = s->agente(4);
        QVERIFY(a4);
        TTareaCliente *p3 = s->puesto(3);
        TTareaCliente *p4 = s->puesto(4);
        // ANA gets 100 copies in memory and stored. BEA gets 9, set in memory and stored by
        // sesion.
        sesion(p3, "ANA", 100, false);
        sesion(p4, "BEA", 9, false);
        QVERIFY(s->sql("UPDATE cuentas SET BonoCopias = 100 WHERE Login = 'ANA'"));
        // Jobs 1..5 of 2 pages are released one at a time, each answer awaited before the next.
        for (int i = 1; i <= 5; ++i) {
            const QByteArray n = QByteArray::number(i);
            QCOMPARE(s->enviar(*a3, de3("IMPPAU\tHP\t" + n + "\td" + n + "\t2\t1")), p3);
            QCOMPARE(SalaEnRed::esperar(*a3, "IMPCON\t"), "IMPCON\t2\tHP\t" + n);
        }
        // BEA's 3-page job 7 on station 4 is released, since 3 ≤ 9.
        QCOMPARE(s->enviar(*a4, "127.0.0.4\t127.0.0.4\tIMPPAU\tHP\t7\tbea\t3\t1"), p4);
        QCOMPARE(SalaEnRed::esperar(*a4, "IMPCON\t"), QByteArray("IMPCON\t2\tHP\t7"));
        // The trigger refuses only BEA's movement, so ANA's charges in the same turn must still be
        // written.
        if (rehusada)
            QVERIFY(s->db().exec(QStringLiteral("CREATE TRIGGER fallo BEFORE INSERT ON movcuentas WHEN NEW.CUENTA = 'BEA' "
                                                "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END")));
        QSignalSpy errores(monitor.get(), &TMonitorImpresion::error);
        // Station 4's stored print credit before the turn. It must be unchanged when the charge is
        // refused.
        const int fila4 = s->valor("SELECT CreditoImpresion FROM puestos WHERE npuesto = 4").toInt();

        // The turn, in order: jobs 1, 2, 3, BEA's 7, 4, a repeat of 2, then 5.
        QList<std::pair<FakeAgent *, QByteArray>> turno;
        for (const char *n : {"1", "2", "3"})
            turno.append({a3, de3(QByteArray("IMPCON\t2\tHP\t") + n + "\t1")});
        turno.append({a4, "127.0.0.4\t127.0.0.4\tIMPCON\t2\tHP\t7\t1"});
        for (const char *n : {"4", "2", "5"})
            turno.append({a3, de3(QByteArray("IMPCON\t2\tHP\t") + n + "\t1")});
        // The whole turn commits exactly once.
        QCOMPARE(en_un_turno(turno), 1);

        // ANA's rows go 100→98 down to 92→90, five in all. BEA's goes in at index 3, after job 3,
        // as in the turn.
        QStringList esperados;
        for (int credito = 100; credito > 90; credito -= 2)
            esperados << QStringLiteral("ANA 1 -2 %1 %2 Puesto 3 - HP - 2 Copias").arg(credito).arg(credito - 2);
        if (!rehusada)
            esperados.insert(3, QStringLiteral("BEA 1 -3 9 6 Puesto 4 - HP - 3 Copias"));
        QCOMPARE(movimientos(), esperados);
        QCOMPARE(p3->credito_copias, 90);
        QCOMPARE(s->valor("SELECT BonoCopias FROM cuentas WHERE Login = 'ANA'").toInt(), 90);
        // Refused: BEA's memory, stored and station credit all stay 9. Written: each goes 9→6.
        QCOMPARE(p4->credito_copias, rehusada ? 9 : 6);
        QCOMPARE(s->valor("SELECT BonoCopias FROM cuentas WHERE Login = 'BEA'").toInt(), rehusada ? 9 : 6);
        QCOMPARE(s->valor("SELECT CreditoImpresion FROM puestos WHERE npuesto = 4").toInt(), rehusada ? fila4 : 6);
        // The refused job stays out of the printed list and stays held on HP.
        QCOMPARE(documentos(monitor->impresos()),
                 rehusada ? textos({"d1", "d2", "d3", "d4", "d5"}) : textos({"d1", "d2", "d3", "bea", "d4", "d5"}));
        QCOMPARE(documentos(monitor->trabajos_de(QStringLiteral("HP"))), rehusada ? textos({"bea"}) : QStringList());
        QCOMPARE(s->valor("SELECT count(*) FROM trabajos_impresion WHERE Impreso = 1").toInt(), rehusada ? 5 : 6);
        QCOMPARE(eventos6().size(), rehusada ? 5 : 6);
        // QTRY: the error signal may arrive after the turn.
        QTRY_COMPARE(errores.size(), rehusada ? 1 : 0);

        if (!rehusada)
            return;
        // Written again, the refused one is charged once at the station's next confirmation.
        QVERIFY(s->sql("DROP TRIGGER fallo"));
        // Two confirmations after the trigger is dropped: one charge, 9→6, as the sixth movement.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(s->enviar(*a4, "127.0.0.4\t127.0.0.4\tIMPCON\t2\tHP\t7\t1"), p4);
        QCOMPARE(movimientos().constLast(), QStringLiteral("BEA 1 -3 9 6 Puesto 4 - HP - 3 Copias"));
        QCOMPARE(movimientos().size(), 6);
        QCOMPARE(p4->credito_copias, 6);
        QVERIFY(monitor->trabajos_de(QStringLiteral("HP")).isEmpty());
    }
};

// Runs the tests with a non-GUI application object, as the console under test needs no window.
QTEST_GUILESS_MAIN(TestMonitorImpresion)
#include "test_monitor_impresion.moc"
