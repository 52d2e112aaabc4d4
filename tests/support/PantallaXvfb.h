#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Starts Xvfb on a display number it picks itself and tells on its output; the display
// (":N"), or empty with motivo saying why.
inline QString arrancar_xvfb(QProcess &xvfb, const QString &pantalla, QString *motivo)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        *motivo = QStringLiteral("Xvfb is missing (xvfb)");
        return {};
    }
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), pantalla, QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    QByteArray numero;
    while (!numero.contains('\n') && xvfb.waitForReadyRead(15000))
        numero += xvfb.readAllStandardOutput();
    if (numero.trimmed().isEmpty()) {
        *motivo = QStringLiteral("Xvfb did not start");
        return {};
    }
    return QLatin1Char(':') + QString::fromLatin1(numero.trimmed());
}

// A window manager (openbox) on a display, stopped with this object: with it a window is
// maximized, placed and decorated as on an operator's desktop. arrancar() returns once openbox
// manages the display; false, with motivo saying why, when it does not.
class GestorVentanas
{
public:
    GestorVentanas() = default;
    ~GestorVentanas() { parar(); }
    GestorVentanas(const GestorVentanas &) = delete;
    GestorVentanas &operator=(const GestorVentanas &) = delete;

    bool arrancar(const QString &pantalla, QString *motivo)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            *motivo = QStringLiteral("openbox is missing (openbox)");
            return false;
        }
        // Openbox's own defaults, whatever the user running the tests has configured.
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("DISPLAY"), pantalla);
        entorno.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir::tempPath() + QStringLiteral("/mv-openbox-sin-ajustes"));
        m_proceso.setProcessEnvironment(entorno);
        m_proceso.setProcessChannelMode(QProcess::SeparateChannels);
        m_proceso.setStandardErrorFile(QProcess::nullDevice());
        // The startup command runs once openbox has taken the display.
        m_proceso.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                                                    QStringLiteral("echo openbox-listo")});
        QByteArray salida;
        while (!salida.contains("openbox-listo") && m_proceso.waitForReadyRead(30000))
            salida += m_proceso.readAllStandardOutput();
        if (!salida.contains("openbox-listo")) {
            *motivo = QStringLiteral("openbox did not start on ") + pantalla;
            return false;
        }
        return true;
    }

    void parar()
    {
        if (m_proceso.state() == QProcess::NotRunning)
            return;
        m_proceso.terminate();
        if (!m_proceso.waitForFinished(5000)) {
            m_proceso.kill();
            m_proceso.waitForFinished(5000);
        }
    }

private:
    QProcess m_proceso;
};

// An Xvfb of a test's own, stopped with this object: start it with arrancar(), then name the
// display to the programs that draw on it.
class ServidorXvfb
{
public:
    ServidorXvfb() = default;
    ~ServidorXvfb()
    {
        if (m_proceso.state() == QProcess::NotRunning)
            return;
        m_proceso.terminate();
        if (!m_proceso.waitForFinished(5000)) {
            m_proceso.kill();
            m_proceso.waitForFinished(5000);
        }
    }
    ServidorXvfb(const ServidorXvfb &) = delete;
    ServidorXvfb &operator=(const ServidorXvfb &) = delete;

    // The display (":N"), or empty with motivo saying why; Xvfb's messages go to registro
    // when one is named.
    QString arrancar(const QString &pantalla, QString *motivo, const QString &registro = {})
    {
        if (!registro.isEmpty())
            m_proceso.setStandardErrorFile(registro);
        m_pantalla = arrancar_xvfb(m_proceso, pantalla, motivo);
        return m_pantalla;
    }
    const QString &pantalla() const { return m_pantalla; }

private:
    QProcess m_proceso;
    QString m_pantalla;
};

// A private X display for a window test, set as DISPLAY for the program before its
// QApplication exists, with a window manager when asked for one (the desktop's tests, where
// maximizing and placing windows matter). Without Xvfb or the window manager the program runs
// offscreen and motivo() says why, for QSKIP.
class PantallaXvfb
{
public:
    enum class Gestor { Ninguno, Openbox };

    explicit PantallaXvfb(const QString &pantalla = QStringLiteral("1280x1024x24"), Gestor gestor = Gestor::Ninguno)
    {
        const QString display = arrancar_xvfb(m_xvfb, pantalla, &m_motivo);
        if (!display.isEmpty() && gestor == Gestor::Openbox && !m_gestor.arrancar(display, &m_motivo))
            m_gestor_caido = true;
        if (!display.isEmpty() && !m_gestor_caido) {
            qputenv("DISPLAY", display.toLatin1());
            qputenv("QT_QPA_PLATFORM", "xcb");
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    ~PantallaXvfb()
    {
        m_gestor.parar();
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            m_xvfb.waitForFinished(5000);
        }
    }
    PantallaXvfb(const PantallaXvfb &) = delete;
    PantallaXvfb &operator=(const PantallaXvfb &) = delete;

    // Empty when the display is up.
    const QString &motivo() const { return m_motivo; }

    // The display of the running window test, set by MV_MAIN_XVFB.
    static PantallaXvfb *&actual()
    {
        static PantallaXvfb *pantalla = nullptr;
        return pantalla;
    }

private:
    QProcess m_xvfb;
    QString m_motivo;
    GestorVentanas m_gestor;
    bool m_gestor_caido = false;
};

// In a Qt Test body (initTestCase): without the display the test fails under CI and is
// skipped elsewhere.
#define MV_REQUIERE_PANTALLA()                                                                    \
    do {                                                                                         \
        const QString motivo_ = PantallaXvfb::actual() ? PantallaXvfb::actual()->motivo()      \
                                                       : QStringLiteral("no display made");     \
        if (!motivo_.isEmpty()) {                                                                \
            if (qEnvironmentVariableIsSet("CI"))                                                 \
                QFAIL(qPrintable(motivo_));                                                      \
            QSKIP(qPrintable(motivo_));                                                          \
        }                                                                                        \
    } while (0)

// The main() of a window test on a display of its own, made before the application.
#define MV_MAIN_XVFB(Clase)                                                                      \
    int main(int argc, char **argv)                                                              \
    {                                                                                            \
        PantallaXvfb pantalla;                                                                   \
        PantallaXvfb::actual() = &pantalla;                                                      \
        QApplication app(argc, argv);                                                            \
        Clase t;                                                                                 \
        return QTest::qExec(&t, argc, argv);                                                     \
    }

// The same with openbox managing the display, at the size MV_PANTALLA_XVFB names when set
// ("1024x768x24"), 1280x1024 otherwise.
#define MV_MAIN_XVFB_CON_GESTOR(Clase)                                                           \
    int main(int argc, char **argv)                                                              \
    {                                                                                            \
        const QString tamano_ = qEnvironmentVariableIsEmpty("MV_PANTALLA_XVFB")                 \
                                    ? QStringLiteral("1280x1024x24")                             \
                                    : qEnvironmentVariable("MV_PANTALLA_XVFB");                  \
        PantallaXvfb pantalla(tamano_, PantallaXvfb::Gestor::Openbox);                           \
        PantallaXvfb::actual() = &pantalla;                                                      \
        QApplication app(argc, argv);                                                            \
        Clase t;                                                                                 \
        return QTest::qExec(&t, argc, argv);                                                     \
    }
