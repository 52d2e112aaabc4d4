/*
 * Drives the personal-card dialog end to end: each test loads a card image into the emulator,
 * waits until the private pcscd sees it, then opens the dialog through abrir. The handler given to
 * abrir inspects the dialog and clicks it while it is modal. A new database holding the account
 * ana is built before every test, and the card is withdrawn after it. The pcscd instance lives
 * across tests unless a data-driven test replaces it with another reader. Card traffic is checked
 * through the emulator's command counters and log, and leftover workers by counting the process's
 * threads named TrabajoTarjeta.
 */
#include "Capturas.h"
#include "ConnectedDatabase.h"
#include "EmuladorTarjeta.h"
#include "EspacioPcscd.h"
#include "ModalAnswer.h"
#include "PantallaXvfb.h"

#include "UFrmVentaTar.h"
#include "UPCSC.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {


} // namespace

// The personal-card dialog over pcscd, vpcd ("C3PO LTC31") and the card emulator, on a real X
// display of its own; its picture after a read goes to MV_SCREENSHOT_DIR.
class TestVentanaTarjeta : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void leer_y_aceptar();
    void login_sin_cuenta();
    void tarjeta_prepago();
    void otra_emision();
    void grabar_en_prepago();
    void grabar_con_un_codigo_rechazado();
    void cerrar_durante_una_grabacion_lenta();
    void cancelar_con_una_tarjeta_que_no_responde_data();
    void cancelar_con_una_tarjeta_que_no_responde();
    void otros_lectores_data();
    void otros_lectores();

private:
    // Looks a key up in the dialog's language file loaded in init, so the expected lines use the
    // same texts the dialog shows.
    QString t(const char *clave) const { return m_textos.text(QString::fromLatin1(clave)); }
    void insertar(const QByteArray &memoria);
    // Opens the dialog; handler runs while it is shown (after its start procedure ended, unless
    // sin_esperar).
    int abrir(bool grabar, const std::function<void(TFrmVentaTar *)> &handler, bool sin_esperar = false);
    // The card workers alive in this process.
    static int hilos()
    {
        // Linux lists one directory per thread under /proc/self/task, and comm holds the thread
        // name cut to 15 bytes; TrabajoTarjeta has 14, so the whole name is compared. A thread
        // that ends between the listing and the open fails to open and is not counted.
        int n = 0;
        const QString tareas = QStringLiteral("/proc/self/task/");
        for (const QString &t : QDir(tareas).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile nombre(tareas + t + QStringLiteral("/comm"));
            if (nombre.open(QIODevice::ReadOnly) && nombre.readAll().trimmed() == "TrabajoTarjeta")
                ++n;
        }
        return n;
    }

    // Rebuilt in init for each test, and reset in cleanup only after the card is withdrawn.
    std::unique_ptr<ConnectedDatabase> m_bd;
    // Started in initTestCase with the default reader; the data-driven tests assign another reader
    // here, and that replacement stays for the tests that follow.
    std::unique_ptr<PcscdPrivado> m_pcscd;
    std::unique_ptr<EmuladorTarjeta> m_tarjeta;
    LanguageFile m_textos;
    // Every login the dialog asked the account lookup for, in order; cleared in init so each test
    // sees only its own lookups.
    QStringList m_localizados;
};

void TestVentanaTarjeta::initTestCase()
{
    MV_REQUIERE_PANTALLA();
    const QString motivo = PcscdPrivado::no_disponible();
    // An empty reason means pcscd can run here. Otherwise the whole case fails when CI is set and
    // is skipped elsewhere; QFAIL returns, so QSKIP is reached only outside CI.
    if (!motivo.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL(qPrintable(motivo));
        QSKIP(qPrintable(motivo));
    }
    // The default reader, used by every test up to the data-driven ones.
    m_pcscd = std::make_unique<PcscdPrivado>(QStringLiteral("C3PO LTC31"));
    QString error;
    QVERIFY2(m_pcscd->arrancar(&error), qPrintable(error));
}

void TestVentanaTarjeta::init()
{
    // Each test gets a new database with account ana, password secreto, and a display name set
    // through a UTF-8 literal so the dialog's name line can be compared with Ana Muñoz.
    m_bd = std::make_unique<ConnectedDatabase>();
    QVERIFY(m_bd->cuenta_en_bd(QStringLiteral("ana"), QStringLiteral("secreto"), "0", 0));
    QVERIFY(m_bd->sql("UPDATE cuentas SET Nombre = ? WHERE Login = 'ana'", {QStringLiteral("Ana Muñoz")}));
    m_textos = LanguageFile(QStringLiteral("FrmVentaTar"));
    m_tarjeta = std::make_unique<EmuladorTarjeta>();
    m_localizados.clear();
}

void TestVentanaTarjeta::cleanup()
{
    // The card is withdrawn and pcscd is waited on until it reports no card, so the next insertar
    // waits for a real insertion instead of seeing the old card; the emulator is destroyed only
    // after that.
    if (m_tarjeta)
        m_tarjeta->retirar();
    if (m_pcscd)
        m_pcscd->esperar_tarjeta(false);
    m_tarjeta.reset();
    m_bd.reset();
}

// Loads the card image into the emulator and inserts it, then blocks until pcscd reports a card
// present, so the dialog opened next finds it.
void TestVentanaTarjeta::insertar(const QByteArray &memoria)
{
    m_tarjeta->setMemoria(memoria);
    QVERIFY(m_tarjeta->insertar());
    QVERIFY(m_pcscd->esperar_tarjeta(true));
}

int TestVentanaTarjeta::abrir(bool grabar, const std::function<void(TFrmVentaTar *)> &handler, bool sin_esperar)
{
    // The handler is armed before the dialog exists and runs once it is shown modal; by default it
    // first waits up to 15 s for procesoTerminado, the end of the dialog's start procedure.
    answerNextModal<TFrmVentaTar>([handler, sin_esperar](TFrmVentaTar *d) {
        if (!sin_esperar) {
            QSignalSpy fin(d, &TFrmVentaTar::procesoTerminado);
            QVERIFY(fin.wait(15000));
        }
        handler(d);
    });
    // The current account always answers ana. localizar records each login it is asked for and
    // answers whether Cuentas holds it; m_localizados is what the tests later compare.
    TCuentaActual cuenta;
    cuenta.login = [] { return QStringLiteral("ana"); };
    cuenta.localizar = [this](const QString &login) {
        m_localizados << login;
        Statement q = m_bd->datos.db().query(QStringLiteral("SELECT Login FROM Cuentas WHERE Login = ?"), {login});
        return q.next();
    };
    // Blocks until the dialog closes and returns its result code; grabar selects the write mode
    // instead of the read mode.
    return abrir_tarjeta_personal(m_bd->datos, cuenta, grabar, nullptr);
}

void TestVentanaTarjeta::leer_y_aceptar()
{
    insertar(EmuladorTarjeta::tarjeta_personal("ana", "secreto", "Ana Mu\xF1oz"));
    // Read mode shows panel 3 without panel 4, at a fixed 337 by 251 size, with three lines ending
    // in the account name. The screenshot is taken only after the window is exposed on the X
    // display.
    const int r = abrir(false, [this](TFrmVentaTar *d) {
        QCOMPARE(d->windowTitle(), t("consultar_per"));
        QVERIFY(d->Panel_3->isVisible());
        QVERIFY(!d->Panel_4->isVisible());
        QCOMPARE(d->size(), QSize(337, 251));
        QCOMPARE(d->lineas(), (QStringList{t("comprobar"), QStringLiteral("Login : ana"), t("name") + QStringLiteral("Ana Muñoz")}));
        QVERIFY(d->BtnOK->isEnabled());
        QCOMPARE(d->login_leido, QStringLiteral("ana"));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QVERIFY(capturar(d, QStringLiteral("FrmVentaTar-lectura")));
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    // Accepting looked the card's login up exactly once, and closing left the global card object
    // tarjeta_sc null.
    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(m_localizados, QStringList{QStringLiteral("ana")});
    QCOMPARE(tarjeta_sc, nullptr);
}

void TestVentanaTarjeta::login_sin_cuenta()
{
    // The card names a login absent from Cuentas. OK stays enabled, but clicking it keeps the
    // dialog open with noexiste as its last line, and only Cancel closes it.
    insertar(EmuladorTarjeta::tarjeta_personal("nadie", "x", "Nadie"));
    const int r = abrir(false, [this](TFrmVentaTar *d) {
        QVERIFY(d->BtnOK->isEnabled());
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(d->lineas().last(), t("noexiste"));
        QTest::mouseClick(d->BtnCancel, Qt::LeftButton);
    });
    QCOMPARE(r, int(QDialog::Rejected));
    // The single lookup used the card's login, not the current account ana.
    QCOMPARE(m_localizados, QStringList{QStringLiteral("nadie")});
}

void TestVentanaTarjeta::tarjeta_prepago()
{
    // Empty login, password and name with '1' as the fourth argument: the dialog warns with
    // tarcredito and leaves OK disabled.
    insertar(EmuladorTarjeta::tarjeta_personal("", "", "", '1'));
    abrir(false, [this](TFrmVentaTar *d) {
        QCOMPARE(d->lineas(), (QStringList{t("comprobar"), t("aviso") + t("tarcredito")}));
        QVERIFY(!d->BtnOK->isEnabled());
        d->reject();
    });
}

void TestVentanaTarjeta::otra_emision()
{
    // The account ana written with other values in the last three arguments: the dialog reports
    // error 101 and novalida and keeps OK disabled.
    insertar(EmuladorTarjeta::tarjeta_personal("ana", "secreto", "Ana", '0', "MVOR08", 'X'));
    abrir(false, [this](TFrmVentaTar *d) {
        QCOMPARE(d->lineas(), (QStringList{t("comprobar"), QStringLiteral("Error 101: ") + t("novalida"), t("novalida")}));
        QVERIFY(!d->BtnOK->isEnabled());
        d->reject();
    });
}

void TestVentanaTarjeta::grabar_en_prepago()
{
    insertar(EmuladorTarjeta::tarjeta_personal("", "", "", '1'));
    // Write mode on the same kind of card shows its own title, panel 4 and a closing pulsar line.
    abrir(true, [this](TFrmVentaTar *d) {
        QCOMPARE(d->windowTitle(), t("grabar_per"));
        QVERIFY(d->Panel_4->isVisible());
        QCOMPARE(d->lineas(), (QStringList{t("comprobar"), t("aviso") + t("tarcredito"), t("pulsar")}));
        QVERIFY(d->BtnGrabar_tar_per->isEnabled());
        QSignalSpy fin(d, &TFrmVentaTar::procesoTerminado);
        QTest::mouseClick(d->BtnGrabar_tar_per, Qt::LeftButton);
        // The button is already disabled at the click, before the procedure ends, so the click
        // cannot be repeated during the write.
        QVERIFY(!d->BtnGrabar_tar_per->isEnabled());
        QVERIFY(fin.wait(15000));
        // The write restarts the lines with iniciar, and the button stays disabled after success.
        QCOMPARE(d->lineas(), (QStringList{t("iniciar"), t("comprobar"), t("grabando_per"), t("exito")}));
        QVERIFY(!d->BtnGrabar_tar_per->isEnabled());
        d->reject();
    });
    // Expected memory from offset 0x20: login padded to 15 bytes, the byte '0', password padded to
    // 16, and name padded to 192, for 15 + 1 + 16 + 192 = 224 bytes. The '0' lands at 0x20 + 15 =
    // 0x2F.
    QByteArray esperado("ana");
    esperado.resize(15, '\0');
    esperado += "0";
    QByteArray pass("secreto");
    pass.resize(16, '\0');
    esperado += pass;
    QByteArray nombre("Ana Mu\xF1oz");
    nombre.resize(192, '\0');
    esperado += nombre;
    QCOMPARE(m_tarjeta->memoria().mid(0x20), esperado);
}

void TestVentanaTarjeta::grabar_con_un_codigo_rechazado()
{
    // Kept so the end of the test can show that no refused attempt changed the card.
    const QByteArray luis = EmuladorTarjeta::tarjeta_personal("luis", "x", "Luis");
    insertar(luis);
    // The card gets a code of its own, and the code the dialog shows it is expected to be refused
    // at every Grabar.
    m_tarjeta->setClave(QByteArray::fromHex("010203"));
    // Each opening gets one Grabar; the card is shown the code once per Grabar and says what
    // tries it has left, down to none.
    const QStringList ultimas[] = {
        {t("errorcodigo"), t("intentos") + QStringLiteral("2"), t("errorgrab")},
        {t("errorcodigo"), t("intentos") + QStringLiteral("1"), t("errorgrab")},
        {t("errorcodigo"), t("bloqueada"), t("errorgrab")},
    };
    for (int i = 0; i < 3; ++i) {
        // The emulator's log is cleared for each opening, so the counts below cover one opening:
        // command 0x20 once, matching the single showing of the code, and 0xD6 never, so nothing
        // was written.
        m_tarjeta->limpiar_registro();
        QStringList vistas;
        abrir(true, [&](TFrmVentaTar *d) {
            QVERIFY(d->BtnGrabar_tar_per->isEnabled());
            QSignalSpy fin(d, &TFrmVentaTar::procesoTerminado);
            QTest::mouseClick(d->BtnGrabar_tar_per, Qt::LeftButton);
            QVERIFY(fin.wait(15000));
            vistas = d->lineas();
            QVERIFY(!d->BtnGrabar_tar_per->isEnabled());
            QTest::mouseClick(d->BtnCancel_tar_per, Qt::LeftButton);
        });
        QCOMPARE(vistas.mid(vistas.size() - 3), ultimas[i]);
        QCOMPARE(m_tarjeta->contar(0x20), 1);
        QCOMPARE(m_tarjeta->contar(0xD6), 0);
        // Tries left fall from 2 to 0 over the three openings, matching the lines intentos 2,
        // intentos 1 and bloqueada.
        QCOMPARE(m_tarjeta->intentos(), 2 - i);
    }
    QCOMPARE(m_tarjeta->memoria(), luis);
}

void TestVentanaTarjeta::cerrar_durante_una_grabacion_lenta()
{
    insertar(EmuladorTarjeta::tarjeta_personal("luis", "x", "Luis"));
    // Each 0xD6 now takes 1500 ms in the emulator, long enough for Cancel to be clicked while the
    // first write is pending.
    m_tarjeta->setLentitud(0xD6, 1500);
    QStringList alCerrar;
    // The QPointer turns null once the dialog object is deleted, which shows the dialog is gone
    // once abrir returns.
    QPointer<TFrmVentaTar> dialogo;
    // Counted before opening, so the later check can tell the worker started for this dialog has
    // ended.
    const int hilosAntes = hilos();
    qint64 ms = -1;
    abrir(true, [&](TFrmVentaTar *d) {
        dialogo = d;
        QVERIFY(d->BtnGrabar_tar_per->isEnabled());
        QTest::mouseClick(d->BtnGrabar_tar_per, Qt::LeftButton);
        // The first write is on its way to the card when the operator closes.
        QTRY_VERIFY_WITH_TIMEOUT(m_tarjeta->contar(0xD6) >= 1, 15000);
        QVERIFY(d->trabajando());
        const QStringList antes = d->lineas();
        QElapsedTimer reloj;
        reloj.start();
        QTest::mouseClick(d->BtnCancel_tar_per, Qt::LeftButton);
        ms = reloj.elapsed();
        // Nothing was added meanwhile, and nothing runs for the dialog any more.
        QVERIFY(!d->trabajando());
        alCerrar = d->lineas();
        QCOMPARE(alCerrar, antes);
    });
    QVERIFY(dialogo.isNull());
    QCOMPARE(tarjeta_sc, nullptr);
    // The click did not wait for the slow write (a guard, far above what it takes).
    qInfo("Cancel during a slow write returned after %lld ms", ms);
    QVERIFY2(ms >= 0 && ms < 5000, qPrintable(QString::number(ms)));
    // The write on its way ends; nothing follows it and no thread is left behind.
    QTRY_COMPARE_WITH_TIMEOUT(hilos(), hilosAntes, 10000);
    // Exactly one write reached the card, the one pending at Cancel; none was sent after it.
    QCOMPARE(m_tarjeta->contar(0xD6), 1);
    QVERIFY(!alCerrar.isEmpty());
    // The card was left saying it holds no account, never a mix of two.
    QCOMPARE(m_tarjeta->memoria().at(0x2F), '\0');

    // The next opening works, and reads the card as not valid.
    m_tarjeta->setLentitud(0, 0);
    abrir(false, [this](TFrmVentaTar *d) {
        QCOMPARE(d->lineas(), (QStringList{t("comprobar"), t("novalida")}));
        QVERIFY(!d->BtnOK->isEnabled());
        d->reject();
    });
}

void TestVentanaTarjeta::cancelar_con_una_tarjeta_que_no_responde_data()
{
    QTest::addColumn<QString>("lector");
    QTest::addColumn<QString>("biblioteca");
    // The keys of the lines a second opening shows while the card still hangs.
    QTest::addColumn<QStringList>("mientras");
    // An empty library means the plain PC/SC path. The other rows pair a reader name with the
    // library copied for it, and each expects its own second line while the card hangs: novalida,
    // noactivar or notarjeta.
    QTest::newRow("PC/SC") << QStringLiteral("C3PO LTC31") << QString()
                           << QStringList{QStringLiteral("comprobar"), QStringLiteral("novalida")};
    QTest::newRow("C3LTC32") << QStringLiteral("C3PO LTC3x USB") << QStringLiteral("libc3ltc32.so")
                             << QStringList{QStringLiteral("comprobar"), QStringLiteral("noactivar")};
    QTest::newRow("MCSCM") << QStringLiteral("SCM Microsystems Inc. SCR33x USB Smart Card Reader")
                           << QStringLiteral("libmcscm.so")
                           << QStringList{QStringLiteral("comprobar"), QStringLiteral("notarjeta")};
}

void TestVentanaTarjeta::cancelar_con_una_tarjeta_que_no_responde()
{
    QFETCH(QString, lector);
    QFETCH(QString, biblioteca);
    QFETCH(QStringList, mientras);
    if (!biblioteca.isEmpty())
        QVERIFY(QFile::copy(QStringLiteral(MV_PROGRAM_DIR "/") + biblioteca, m_bd->folder.path() + QLatin1Char('/') + biblioteca));
    // The previous PcscdPrivado is destroyed here, and this reader stays for the later tests.
    m_pcscd = std::make_unique<PcscdPrivado>(lector);
    QString error;
    QVERIFY2(m_pcscd->arrancar(&error), qPrintable(error));
    insertar(EmuladorTarjeta::tarjeta_personal("ana", "secreto", "Ana Mu\xF1oz"));
    // A card that never answers a read; the guard lets it answer at last, so that a Cancel that
    // waits for the card ends the test instead of hanging it.
    m_tarjeta->retener(0xB0);
    // A single-shot 15 s guard; while it is still active, the card has not been released.
    QTimer guarda;
    guarda.setSingleShot(true);
    connect(&guarda, &QTimer::timeout, this, [this] { m_tarjeta->soltar(); });
    guarda.start(15000);
    const int hilosAntes = hilos();
    QPointer<TFrmVentaTar> dialogo;
    QStringList antes, despues;
    bool sinRespuesta = false;
    qint64 ms = -1;
    // sin_esperar is true because the start procedure cannot end while the read is held; the
    // handler waits for the first 0xB0 instead.
    const int r = abrir(false, [&](TFrmVentaTar *d) {
        dialogo = d;
        QTRY_VERIFY_WITH_TIMEOUT(m_tarjeta->contar(0xB0) >= 1, 15000);
        QVERIFY(d->trabajando());
        antes = d->lineas();
        QElapsedTimer reloj;
        reloj.start();
        QTest::mouseClick(d->BtnCancel, Qt::LeftButton);
        ms = reloj.elapsed();
        // The card has not answered yet: the click did not wait for it.
        sinRespuesta = guarda.isActive();
        despues = d->lineas();
    }, true);
    qInfo("Cancel with a card that does not answer returned after %lld ms", ms);
    QVERIFY(sinRespuesta);
    // Cancelled: the dialog is closed with nothing added, its card object given up.
    QCOMPARE(r, int(QDialog::Rejected));
    QVERIFY(dialogo.isNull());
    QCOMPARE(tarjeta_sc, nullptr);
    QCOMPARE(despues, antes);
    QVERIFY2(ms >= 0 && ms < 5000, qPrintable(QString::number(ms)));
    // The worker the card holds is still there, let go.
    QCOMPARE(hilos(), hilosAntes + 1);

    // While the card still hangs the console goes on: the dialog opens again and tells what it
    // finds of a card it cannot reach.
    QStringList lineasMientras;
    // The row holds keys, so they are turned into texts here with the dialog's language file.
    for (const QString &clave : mientras)
        lineasMientras << m_textos.text(clave);
    abrir(false, [&](TFrmVentaTar *d) {
        QCOMPARE(d->lineas(), lineasMientras);
        d->reject();
    });
    // Still active, so the second opening finished before the card was released.
    QVERIFY(guarda.isActive());

    // The card answers at last: the procedure it held ends without sending anything more, and
    // what it held is freed.
    const qsizetype apdus = m_tarjeta->registro().size();
    m_tarjeta->soltar();
    // Waits up to 10 s for the worker held by the card to exit once the card answers.
    QTRY_COMPARE_WITH_TIMEOUT(hilos(), hilosAntes, 10000);
    QCOMPARE(m_tarjeta->registro().size(), apdus);
    guarda.stop();

    // Clears any delay so the last opening reads normally and can be accepted.
    m_tarjeta->setLentitud(0, 0);
    const int r2 = abrir(false, [this](TFrmVentaTar *d) {
        QCOMPARE(d->lineas().value(1), QStringLiteral("Login : ana"));
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    QCOMPARE(r2, int(QDialog::Accepted));
}

void TestVentanaTarjeta::otros_lectores_data()
{
    QTest::addColumn<QString>("lector");
    QTest::addColumn<QString>("biblioteca");
    QTest::addColumn<bool>("instalada");
    QTest::addColumn<QStringList>("lineas");
    const QString ana = QStringLiteral("Login : ana");
    const QString c3 = QStringLiteral("C3PO LTC3x USB");
    const QString scm = QStringLiteral("SCM Microsystems Inc. SCR33x USB Smart Card Reader");
    // With its library copied in, each reader gives the same lines as the PC/SC reader. Without
    // it, the C3 reader shows errorcom and the SCM reader shows notarjeta.
    QTest::newRow("C3LTC32") << c3 << QStringLiteral("libc3ltc32.so") << true
                             << QStringList{t("comprobar"), ana, t("name") + QStringLiteral("Ana Muñoz")};
    QTest::newRow("C3LTC32 without its library") << c3 << QStringLiteral("libc3ltc32.so") << false
                                                 << QStringList{t("comprobar"), t("errorcom")};
    QTest::newRow("MCSCM") << scm << QStringLiteral("libmcscm.so") << true
                           << QStringList{t("comprobar"), ana, t("name") + QStringLiteral("Ana Muñoz")};
    QTest::newRow("MCSCM without its library") << scm << QStringLiteral("libmcscm.so") << false
                                               << QStringList{t("comprobar"), t("notarjeta")};
}

void TestVentanaTarjeta::otros_lectores()
{
    QFETCH(QString, lector);
    QFETCH(QString, biblioteca);
    QFETCH(bool, instalada);
    QFETCH(QStringList, lineas);
    // The program folder's own library (no fault hook), as the build lays it down.
    if (instalada)
        QVERIFY(QFile::copy(QStringLiteral(MV_PROGRAM_DIR "/") + biblioteca, m_bd->folder.path() + QLatin1Char('/') + biblioteca));
    m_pcscd = std::make_unique<PcscdPrivado>(lector);
    QString error;
    QVERIFY2(m_pcscd->arrancar(&error), qPrintable(error));
    insertar(EmuladorTarjeta::tarjeta_personal("ana", "secreto", "Ana Mu\xF1oz"));
    QStringList vistas;
    abrir(false, [&](TFrmVentaTar *d) {
        vistas = d->lineas();
        d->reject();
    });
    QCOMPARE(vistas, lineas);
    // Without the library no command reached the emulator at all.
    if (!instalada)
        QCOMPARE(m_tarjeta->registro().size(), 0);
}

// Builds the executable's main for this test class.
MV_MAIN_XVFB(TestVentanaTarjeta)
#include "test_ventana_tarjeta.moc"
