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
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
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
    void cerrar_durante_una_grabacion_lenta();
    void otros_lectores_data();
    void otros_lectores();

private:
    QString t(const char *clave) const { return m_textos.text(QString::fromLatin1(clave)); }
    void insertar(const QByteArray &memoria);
    // Opens the dialog; handler runs while it is shown (after its start procedure ended).
    int abrir(bool grabar, const std::function<void(TFrmVentaTar *)> &handler);

    std::unique_ptr<ConnectedDatabase> m_bd;
    std::unique_ptr<PcscdPrivado> m_pcscd;
    std::unique_ptr<EmuladorTarjeta> m_tarjeta;
    LanguageFile m_textos;
    QStringList m_localizados;
};

void TestVentanaTarjeta::initTestCase()
{
    MV_REQUIERE_PANTALLA();
    const QString motivo = PcscdPrivado::no_disponible();
    if (!motivo.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL(qPrintable(motivo));
        QSKIP(qPrintable(motivo));
    }
    m_pcscd = std::make_unique<PcscdPrivado>(QStringLiteral("C3PO LTC31"));
    QString error;
    QVERIFY2(m_pcscd->arrancar(&error), qPrintable(error));
}

void TestVentanaTarjeta::init()
{
    m_bd = std::make_unique<ConnectedDatabase>();
    QVERIFY(m_bd->cuenta_en_bd(QStringLiteral("ana"), QStringLiteral("secreto"), "0", 0));
    QVERIFY(m_bd->sql("UPDATE cuentas SET Nombre = ? WHERE Login = 'ana'", {QStringLiteral("Ana Muñoz")}));
    m_textos = LanguageFile(QStringLiteral("FrmVentaTar"));
    m_tarjeta = std::make_unique<EmuladorTarjeta>();
    m_localizados.clear();
}

void TestVentanaTarjeta::cleanup()
{
    if (m_tarjeta)
        m_tarjeta->retirar();
    if (m_pcscd)
        m_pcscd->esperar_tarjeta(false);
    m_tarjeta.reset();
    m_bd.reset();
}

void TestVentanaTarjeta::insertar(const QByteArray &memoria)
{
    m_tarjeta->setMemoria(memoria);
    QVERIFY(m_tarjeta->insertar());
    QVERIFY(m_pcscd->esperar_tarjeta(true));
}

int TestVentanaTarjeta::abrir(bool grabar, const std::function<void(TFrmVentaTar *)> &handler)
{
    answerNextModal<TFrmVentaTar>([handler](TFrmVentaTar *d) {
        QSignalSpy fin(d, &TFrmVentaTar::procesoTerminado);
        QVERIFY(fin.wait(15000));
        handler(d);
    });
    TCuentaActual cuenta;
    cuenta.login = [] { return QStringLiteral("ana"); };
    cuenta.localizar = [this](const QString &login) {
        m_localizados << login;
        Statement q = m_bd->datos.db().query(QStringLiteral("SELECT Login FROM Cuentas WHERE Login = ?"), {login});
        return q.next();
    };
    return abrir_tarjeta_personal(m_bd->datos, cuenta, grabar, nullptr);
}

void TestVentanaTarjeta::leer_y_aceptar()
{
    insertar(EmuladorTarjeta::tarjeta_personal("ana", "secreto", "Ana Mu\xF1oz"));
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
    QCOMPARE(r, int(QDialog::Accepted));
    QCOMPARE(m_localizados, QStringList{QStringLiteral("ana")});
    QCOMPARE(tarjeta_sc, nullptr);
}

void TestVentanaTarjeta::login_sin_cuenta()
{
    insertar(EmuladorTarjeta::tarjeta_personal("nadie", "x", "Nadie"));
    const int r = abrir(false, [this](TFrmVentaTar *d) {
        QVERIFY(d->BtnOK->isEnabled());
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(d->lineas().last(), t("noexiste"));
        QTest::mouseClick(d->BtnCancel, Qt::LeftButton);
    });
    QCOMPARE(r, int(QDialog::Rejected));
    QCOMPARE(m_localizados, QStringList{QStringLiteral("nadie")});
}

void TestVentanaTarjeta::tarjeta_prepago()
{
    insertar(EmuladorTarjeta::tarjeta_personal("", "", "", '1'));
    abrir(false, [this](TFrmVentaTar *d) {
        QCOMPARE(d->lineas(), (QStringList{t("comprobar"), t("aviso") + t("tarcredito")}));
        QVERIFY(!d->BtnOK->isEnabled());
        d->reject();
    });
}

void TestVentanaTarjeta::otra_emision()
{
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
    abrir(true, [this](TFrmVentaTar *d) {
        QCOMPARE(d->windowTitle(), t("grabar_per"));
        QVERIFY(d->Panel_4->isVisible());
        QCOMPARE(d->lineas(), (QStringList{t("comprobar"), t("aviso") + t("tarcredito"), t("pulsar")}));
        QVERIFY(d->BtnGrabar_tar_per->isEnabled());
        QSignalSpy fin(d, &TFrmVentaTar::procesoTerminado);
        QTest::mouseClick(d->BtnGrabar_tar_per, Qt::LeftButton);
        QVERIFY(!d->BtnGrabar_tar_per->isEnabled());
        QVERIFY(fin.wait(15000));
        QCOMPARE(d->lineas(), (QStringList{t("iniciar"), t("comprobar"), t("grabando_per"), t("exito")}));
        QVERIFY(!d->BtnGrabar_tar_per->isEnabled());
        d->reject();
    });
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

void TestVentanaTarjeta::cerrar_durante_una_grabacion_lenta()
{
    insertar(EmuladorTarjeta::tarjeta_personal("luis", "x", "Luis"));
    m_tarjeta->setLentitud(0xD6, 1500);
    QStringList alCerrar;
    QPointer<TFrmVentaTar> dialogo;
    const auto hilos = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    const qsizetype hilosAntes = hilos();
    abrir(true, [&](TFrmVentaTar *d) {
        dialogo = d;
        QVERIFY(d->BtnGrabar_tar_per->isEnabled());
        QTest::mouseClick(d->BtnGrabar_tar_per, Qt::LeftButton);
        // The first write is on its way to the card when the operator closes.
        QTRY_VERIFY_WITH_TIMEOUT(m_tarjeta->contar(0xD6) >= 1, 15000);
        QVERIFY(d->trabajando());
        const QStringList antes = d->lineas();
        QTest::mouseClick(d->BtnCancel_tar_per, Qt::LeftButton);
        // The click returns once the procedure has ended; nothing was added meanwhile.
        QVERIFY(!d->trabajando());
        alCerrar = d->lineas();
        QCOMPARE(alCerrar, antes);
    });
    QVERIFY(dialogo.isNull());
    QCOMPARE(tarjeta_sc, nullptr);
    // No thread is left behind.
    QTRY_COMPARE(hilos(), hilosAntes);
    QVERIFY(!alCerrar.isEmpty());
    // The procedure ran to its end on the card.
    QCOMPARE(m_tarjeta->memoria().mid(0x20, 3), QByteArray("ana"));

    // The next opening works.
    m_tarjeta->setLentitud(0, 0);
    const int r = abrir(false, [this](TFrmVentaTar *d) {
        QCOMPARE(d->lineas().value(1), QStringLiteral("Login : ana"));
        QTest::mouseClick(d->BtnOK, Qt::LeftButton);
    });
    QCOMPARE(r, int(QDialog::Accepted));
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
    if (!instalada)
        QCOMPARE(m_tarjeta->registro().size(), 0);
}

MV_MAIN_XVFB(TestVentanaTarjeta)
#include "test_ventana_tarjeta.moc"
