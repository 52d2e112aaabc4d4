/*
 * Drives the console's time and print top-up windows the way an operator does, with key presses
 * and combo choices, against a SalaEnRed harness that holds the database, the console and a
 * loopback station. init gives each test a fresh harness with station 3, two time vouchers and one
 * print pack. It also routes every message box into avisos, so tests can count and read refusals.
 * After each sale the tests check the stored balance column, the newest movcuentas row, and what a
 * station already in use was told or kept. cleanup undoes the global answerer and locale so they
 * do not carry into the next test.
 */
#include "SalaEnRed.h"

#include "MessageBox.h"
#include "Umovcueimpresiones.h"
#include "Umovcuetiempo.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Top-ups sold in their windows while the account may be in use at a station: the station
// side runs on loopback with a fake agent, on a manual clock.
class TestRecargas : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> red;
    // Texts of every message box shown since init, in order, each answered Ok so no dialog blocks
    // the test; an empty list means the action raised no notice.
    QStringList avisos;

    // The column name is spliced into the SQL text while the login is bound as a parameter, so col
    // must be a fixed column name written in the test itself.
    QVariant columna(const char *col, const QString &login)
    {
        return red->valor(QStringLiteral("SELECT %1 FROM cuentas WHERE Login = ?").arg(QLatin1String(col)).toUtf8(),
                          {login});
    }
    // Reads only the newest journal row (highest ID) as balance before, balance after and movement
    // text; an empty list when nothing has been journalled yet.
    QStringList ultimo_movimiento()
    {
        Statement q = red->db().query(QStringLiteral(
            "SELECT SALDOTI_ANT_BONO, SALDOTI_FIN_BONO, SALDOTI_MOV FROM movcuentas ORDER BY ID DESC LIMIT 1"));
        return q.next() ? QStringList{q.text(0), q.text(1), q.text(2)} : QStringList();
    }
    // Tests compare this count before and after an action to show that a refused sale journals
    // nothing.
    qint64 movimientos() { return red->valor("SELECT COUNT(*) FROM movcuentas").toLongLong(); }

    // The account logs in at station 3 with its login in lower case, as typed there.
    TTareaCliente *entrar(const QString &login, FakeAgent *&agente)
    {
        agente = red->agente(3);
        if (!agente)
            return nullptr;
        // The login is sent lower-cased, so the session must still find the upper-case account
        // row.
        TTareaCliente *p = red->enviar(*agente, "127.0.0.3\t127.0.0.3\tCLI\t" + login.toLower().toLatin1() + "\tclave");
        // Zero seconds pass here, so the use starts with its whole balance: ANA's 600 s read 400
        // only after the 200 s the test then lets run.
        red->segundos(0);
        // A session that came back without an account counts as a failed login, so callers need
        // only check the pointer.
        return p && !p->cuenta_sesion.isEmpty() ? p : nullptr;
    }

    // Sells in the time window as the operator does: F1, a voucher, the quantity, F2.
    void vender_tiempo(const QString &login, int bono, const QString &cantidad)
    {
        // A fresh window per sale over the harness's own data, account list and room; cargar must
        // find the login before any key is sent.
        Tfrmmovcuetiempo v(red->datos, red->consola->cuentas(), red->sala);
        QVERIFY(v.cargar(login));
        v.show();
        // F1 opens a new entry, which must enable the voucher combo.
        QTest::keyClick(&v, Qt::Key_F1);
        QVERIFY(v.combo->isEnabled());
        v.combo->setCurrentIndex(bono);
        // setCurrentIndex does not emit activated, which Qt raises only on user interaction, so
        // the signal is emitted by hand to make the window react as it would to a click.
        emit v.combo->activated(bono);
        // The choice fills the quantity field (with 1 in this window), so it is cleared before the
        // wanted quantity is typed.
        v.cantidad->clear();
        QTest::keyClicks(v.cantidad, cantidad);
        // F2 confirms; any refusal lands in avisos instead of a blocking dialog.
        QTest::keyClick(&v, Qt::Key_F2);
    }

private slots:
    void init()
    {
        // A locale whose decimal separator is not ".": a typed "." still means it.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        avisos.clear();
        // Every message box is recorded and answered Ok, so a sale that asks or refuses never
        // waits for a person.
        MessageBox::setAnswerer([this](const MessageBox::Shown &s) {
            avisos << s.text;
            return QMessageBox::Ok;
        });
        red = std::make_unique<SalaEnRed>();
        // Registers station 3 at the address entrar's login line names.
        QVERIFY(red->puesto_en_bd(3, QStringLiteral("127.0.0.3")));
        // Combo index 0 is H60 (60 minutes, 1:00:00 when sold once) and index 1 is M30 (30
        // minutes, 1,800 s); the data rows pass these indices as bono.
        QVERIFY(red->sql("INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES "
                         "('H60', 'Hora', 10000, 60), ('M30', 'Media', 5000, 30)"));
        // P10 adds 10 copies per unit and is the only print pack, so the print tests pick index 0.
        QVERIFY(red->sql("INSERT INTO copias (CODIGO, DESCRIPCION, NUM_COPIAS) VALUES ('P10', 'Diez', 10)"));
        QVERIFY(red->arrancar());
    }
    void cleanup()
    {
        // The harness goes first, then the answerer and the locale are put back, so nothing set by
        // init outlives the test.
        red.reset();
        MessageBox::setAnswerer({});
        QLocale::setDefault(QLocale::c());
    }

    // ANA has 600 s; after 200 s of use the station has 400 s left while the stored balance is
    // still 600, because use is charged when it ends.
    void aSaleExtendsTheRunningUseAndItsEndChargesFromIt()
    {
        QVERIFY(red->cuenta_en_bd(QStringLiteral("ANA"), QStringLiteral("clave"), "2", 600));
        FakeAgent *agente = nullptr;
        TTareaCliente *p = entrar(QStringLiteral("ANA"), agente);
        QVERIFY(p);
        QCOMPARE(p->cuenta_sesion, QStringLiteral("ana"));
        red->segundos(200);
        QCOMPARE(p->tiempo_ms / 1000, 400);
        vender_tiempo(QStringLiteral("ANA"), 0, QStringLiteral("1"));
        QVERIFY2(avisos.isEmpty(), qPrintable(avisos.join(QLatin1Char('|'))));
        // 600 stored plus the 3,600 s of one H60 voucher; the 200 s already used have not been
        // taken yet.
        QCOMPARE(columna("BonoTiempo", QStringLiteral("ANA")).toInt(), 4200);
        QCOMPARE(ultimo_movimiento(), (QStringList{QStringLiteral("600"), QStringLiteral("4200"), QStringLiteral("1:00:00")}));
        // The station is told of the new credit: first _OFFGNIP, then a PING carrying 1:06:40, the
        // 400 s left plus 3,600 s.
        QVERIFY(!SalaEnRed::esperar(*agente, "_OFFGNIP\t").isEmpty());
        const QByteArray ping = SalaEnRed::esperar(*agente, "PING\tPREPAGO");
        QVERIFY2(ping.contains("1:06:40"), ping.constData());
        // Closed at 300 seconds of use: those are charged from the credit sold.
        red->segundos(100);
        QVERIFY(p->terminar_uso());
        red->segundos(1);
        // 300 s of use in all (200 + 100) come off the 4,200 sold into, leaving 3,900.
        QCOMPARE(columna("BonoTiempo", QStringLiteral("ANA")).toInt(), 3900);
    }

    // tipo is the account kind, saldo the stored seconds, en_uso whether the account first logs in
    // at station 3, bono the combo index, cantidad the typed quantity, rechazada whether one
    // notice is expected, despues the stored seconds afterwards and texto the journal's movement
    // text.
    void timeSales_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("saldo");
        QTest::addColumn<bool>("en_uso");
        QTest::addColumn<int>("bono");
        QTest::addColumn<QString>("cantidad");
        QTest::addColumn<bool>("rechazada");
        QTest::addColumn<int>("despues");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("falla");   // the database refuses the journal row
        // aviso: the key of the refusal's text in the window's language file; "*" the database's own error.
        QTest::addColumn<QString>("aviso");
        // Kind 0 still gets the 3,600 s stored and the station is sent _OFFGNIP, but its running
        // time stays what it was at login.
        QTest::newRow("kind 0 in use: told, not extended") << "0" << 0 << true << 0 << "1" << false << 3600 << "1:00:00" << false << "";
        // 1,799,000 + 1,800 = 1,800,800 s is refused with the Bono text while the next row's
        // 1,799,900 is accepted, so the cap lies between the two.
        QTest::newRow("one minute over the cap") << "2" << 1799000 << false << 1 << "1" << true << 1799000 << "" << false << "Bono";
        // Half of M30 is 900 s; the typed "." counts as a decimal point under the Spanish locale
        // set in init.
        QTest::newRow("half a voucher fits") << "2" << 1799000 << false << 1 << "0.5" << false << 1799900 << "0:15:00" << false << "";
        // The journal tells what the balance lost: 1,000 s, not the voucher's hour.
        QTest::newRow("a deduction stops at 0") << "2" << 1000 << false << 0 << "-1" << false << 0 << "-0:16:40" << false << "";
        // An unparsable quantity gets its own notice and the balance stays 1,000.
        QTest::newRow("not a number") << "2" << 1000 << false << 0 << "x" << true << 1000 << "" << false << "CantidadNoValida";
        // The falla trigger makes the journal insert fail; the notice is the database's own text,
        // so only its presence is checked.
        QTest::newRow("a refused sale leaves the use alone") << "2" << 600 << true << 0 << "1" << true << 600 << "" << true << "*";
    }
    void timeSales()
    {
        QFETCH(QString, tipo);
        QFETCH(int, saldo);
        QFETCH(bool, en_uso);
        QFETCH(int, bono);
        QFETCH(QString, cantidad);
        QFETCH(bool, rechazada);
        QFETCH(int, despues);
        QFETCH(QString, texto);
        QFETCH(bool, falla);
        QFETCH(QString, aviso);
        const QString login = QStringLiteral("CTA");
        QVERIFY(red->cuenta_en_bd(login, QStringLiteral("clave"), tipo.toLatin1().constData(), saldo));
        FakeAgent *agente = nullptr;
        TTareaCliente *p = nullptr;
        qint32 restante = 0;
        if (en_uso) {
            p = entrar(login, agente);
            QVERIFY(p);
            // Remaining milliseconds at login, compared after the sale to show whether the running
            // use was extended.
            restante = p->tiempo_ms;
        }
        // RAISE(ABORT) in a BEFORE INSERT trigger makes every movcuentas insert fail, so the sale
        // cannot be journalled.
        if (falla)
            QVERIFY(red->sql("CREATE TRIGGER no_journal BEFORE INSERT ON movcuentas BEGIN SELECT RAISE(ABORT, 'no'); END"));
        const qint64 antes = movimientos();
        // Seconds granted to the use before the sale; a refused sale must leave them as they were.
        const qint32 concedidos = p ? p->segundos_concedidos : 0;
        vender_tiempo(login, bono, cantidad);
        // Accepted sales show no notice and refused ones exactly one.
        QCOMPARE(avisos.size(), rechazada ? 1 : 0);
        if (aviso == QStringLiteral("*"))
            QVERIFY(!avisos.constFirst().isEmpty());
        else if (!aviso.isEmpty())
            QCOMPARE(avisos.constFirst(), LanguageFile(QStringLiteral("frmmovcuetiempo")).text(aviso));
        // Checked for both outcomes: every rechazada row sets despues equal to saldo.
        QCOMPARE(columna("BonoTiempo", login).toInt(), despues);
        // A refusal writes no journal row and, for a logged-in account, keeps its grant and credit
        // and queues no _OFFGNIP order.
        if (rechazada) {
            QCOMPARE(movimientos(), antes);
            if (p) {
                QCOMPARE(p->segundos_concedidos, concedidos);
                QCOMPARE(p->credito_segundos, saldo);
                QVERIFY(p->orden_pendiente() != ORDEN_OFFGNIP);
            }
            return;
        }
        QCOMPARE(ultimo_movimiento(), (QStringList{QString::number(saldo), QString::number(despues), texto}));
        if (p) {
            QVERIFY(!SalaEnRed::esperar(*agente, "_OFFGNIP\t").isEmpty());
            // The station is told, yet the use's remaining time is what it was at login, as the
            // kind 0 row expects.
            QCOMPARE(p->tiempo_ms, restante);
        }
    }

    void theTimeWindowShowsTheLineAndKeepsItsStates()
    {
        QVERIFY(red->cuenta_en_bd(QStringLiteral("VER"), QStringLiteral("clave"), "2", 1000));
        Tfrmmovcuetiempo v(red->datos, red->consola->cuentas(), red->sala);
        QVERIFY(v.cargar(QStringLiteral("VER")));
        v.show();
        // VER's 1,000 s show as 0:16:40.
        QCOMPARE(v.Editsaldo->text(), QStringLiteral("0:16:40"));
        // Idle: close and the quantity stay disabled until F1 starts an entry.
        QVERIFY(!v.btncerrar->isEnabled());
        QVERIFY(!v.cantidad->isEnabled());
        QTest::keyClick(&v, Qt::Key_F2);   // idle: nothing to confirm
        QVERIFY(avisos.isEmpty());
        QTest::keyClick(&v, Qt::Key_F1);
        QVERIFY(v.btncerrar->isEnabled());
        // While entering, Salir is disabled and Esc does not close the window.
        QVERIFY(!v.BtnSalir->isEnabled());
        QTest::keyClick(&v, Qt::Key_Escape);   // entering: Esc is off
        QVERIFY(v.isVisible());
        QTest::keyClick(&v, Qt::Key_F2);
        // F2 with no voucher chosen is refused with the NoDescripcion text.
        QCOMPARE(avisos, QStringList{LanguageFile(QStringLiteral("frmmovcuetiempo")).text(QStringLiteral("NoDescripcion"))});
        v.combo->setCurrentIndex(1);
        emit v.combo->activated(1);
        // Choosing M30 presets quantity 1: the sale reads 0:30:00 and the new balance 1,000 +
        // 1,800 = 2,800 s, shown as 0:46:40.
        QCOMPARE(v.cantidad->text(), QStringLiteral("1"));
        QCOMPARE(v.resultado->text(), QStringLiteral("0:30:00"));
        QCOMPARE(v.Editsaldores->text(), QStringLiteral("0:46:40"));
        // Leaving the quantity shows the line of the one typed.
        v.cantidad->setText(QStringLiteral("-2"));
        QFocusEvent salida(QEvent::FocusOut);
        QApplication::sendEvent(v.cantidad, &salida);
        // −2 × 1,800 s gives −1:00:00; 1,000 − 3,600 floors at zero, shown with two hour digits.
        QCOMPARE(v.resultado->text(), QStringLiteral("-1:00:00"));
        QCOMPARE(v.Editsaldores->text(), QStringLiteral("00:00:00"));
        // No F2 was accepted, so the previews journalled nothing.
        QCOMPARE(movimientos(), 0);
    }

    // Print balances are not floored: NEG goes from 5 to 5 − 10 = −5 and journals −10.
    void printSales()
    {
        QVERIFY(red->cuenta_en_bd(QStringLiteral("NEG"), QStringLiteral("clave"), "0", 0));
        // NEG starts with 5 copies, set straight in the table.
        QVERIFY(red->sql("UPDATE cuentas SET BonoCopias = 5 WHERE Login = 'NEG'"));
        QVERIFY(red->cuenta_en_bd(QStringLiteral("USO"), QStringLiteral("clave"), "0", 0));
        QVERIFY(red->cuenta_en_bd(QStringLiteral("DOS"), QStringLiteral("clave"), "0", 0));
        QVERIFY(red->cuenta_en_bd(QStringLiteral("CERO"), QStringLiteral("clave"), "0", 0));
        FakeAgent *agente = nullptr;
        TTareaCliente *p = entrar(QStringLiteral("USO"), agente);
        QVERIFY(p);
        // Before any sale the use at station 3 holds a print credit of −1.
        QCOMPARE(p->credito_copias, -1);

        struct Caso {
            const char *login;
            QStringList cantidades;
            qint64 despues;
            const char *importe;      // of the last row, nullptr when nothing is written
        };
        // DOS sells twice in one window, so its balance is 20 while its last row journals 10; the
        // next DOS case starts from that 20.
        const Caso casos[] = {
            {"NEG", {QStringLiteral("-1")}, -5, "-10"},
            {"USO", {QStringLiteral("1")}, 10, "10"},
            {"DOS", {QStringLiteral("1"), QStringLiteral("1")}, 20, "10"},
            {"DOS", {QStringLiteral("abc")}, 20, nullptr},
            // The quantity "Nuevo [F1]" presets: no sale, nothing journalled.
            {"CERO", {QStringLiteral("0")}, 0, nullptr},
        };
        for (const Caso &c : casos) {
            const QString login = QString::fromLatin1(c.login);
            avisos.clear();
            const qint64 antes = movimientos();
            Tfrmmovcueimpresiones v(red->datos, red->consola->cuentas(), red->sala);
            QVERIFY(v.cargar(login));
            v.show();
            for (const QString &cantidad : c.cantidades) {
                QTest::keyClick(&v, Qt::Key_F1);
                v.combo->setCurrentIndex(0);
                v.cantidad->setText(cantidad);
                emit v.combo->activated(0);   // the choice shows the line of the quantity typed
                // Set again after the choice so F2 confirms the typed quantity, whatever the
                // choice put in the field.
                v.cantidad->setText(cantidad);
                QTest::keyClick(&v, Qt::Key_F2);
            }
            QCOMPARE(columna("BonoCopias", login).toLongLong(), c.despues);
            // No row expected means a refused sale, and its notice must be the invalid-quantity
            // one, CERO's 0 included.
            if (!c.importe) {
                QCOMPARE(movimientos(), antes);
                QCOMPARE(avisos, QStringList{LanguageFile(QStringLiteral("frmmovcueimpresiones")).text(QStringLiteral("CantidadNoValida"))});
                continue;
            }
            QVERIFY(avisos.isEmpty());
            // SALDOTI_MOV of the newest row holds the copies sold as signed text.
            Statement q = red->db().query(QStringLiteral("SELECT SALDOTI_MOV FROM movcuentas ORDER BY ID DESC LIMIT 1"));
            QVERIFY(q.next());
            QCOMPARE(q.text(0), QString::fromLatin1(c.importe));
        }
        // The use got the balance as its print credit, and no command.
        QCOMPARE(p->credito_copias, 10);
        // credito_copias went from −1 to USO's new balance of 10.
        QCOMPARE(p->orden_pendiente(), quint8(ORDEN_PING));
    }

    void theSecondSaleInOneWindowPreviewsFromTheOpeningBalance()
    {
        QVERIFY(red->cuenta_en_bd(QStringLiteral("DOS"), QStringLiteral("clave"), "0", 0));
        Tfrmmovcueimpresiones v(red->datos, red->consola->cuentas(), red->sala);
        QVERIFY(v.cargar(QStringLiteral("DOS")));
        v.show();
        // Each pass opens an entry with btnnuevo and closes it with btncerrar, both in the same
        // window.
        for (int i = 0; i < 2; ++i) {
            v.btnnuevo->click();
            v.combo->setCurrentIndex(0);
            v.cantidad->setText(QStringLiteral("1"));
            emit v.combo->activated(0);
            // Both passes preview 10: the second still adds 10 to the 0 the window opened with,
            // not to the 10 already sold.
            QCOMPARE(v.Editsaldores->text(), QStringLiteral("10"));
            v.btncerrar->click();
        }
        // The balance field and the table still count both sales: 20.
        QCOMPARE(v.Editsaldo->text(), QStringLiteral("20"));
        QCOMPARE(columna("BonoCopias", QStringLiteral("DOS")).toInt(), 20);
    }
};

QTEST_MAIN(TestRecargas)
#include "test_recargas.moc"
