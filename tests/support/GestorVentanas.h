#pragma once

#include "PantallaXvfb.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

// A real window manager (openbox) on a test's display, so that windows get frames, placement
// and focus as an operator's desktop gives them. Start it once the display is up and before
// the first window shows; it stops with the object.
class GestorVentanas
{
public:
    explicit GestorVentanas(const QString &display)
    {
        if (display.isEmpty()) {
            m_motivo = QStringLiteral("no display for the window manager");
            return;
        }
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            m_motivo = QStringLiteral("openbox is missing (scripts/install-deps.sh installs it)");
            return;
        }
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("DISPLAY"), display);
        m_openbox.setProcessEnvironment(entorno);
        m_openbox.setProcessChannelMode(QProcess::SeparateChannels);
        // The startup command runs once openbox manages the screen: its line says it is ready.
        m_openbox.start(QStringLiteral("openbox"),
                        {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("echo listo")});
        QByteArray salida;
        while (!salida.contains("listo") && m_openbox.waitForReadyRead(15000))
            salida += m_openbox.readAllStandardOutput();
        if (!salida.contains("listo"))
            m_motivo = QStringLiteral("openbox did not start on %1").arg(display);
    }
    ~GestorVentanas()
    {
        if (m_openbox.state() != QProcess::NotRunning) {
            m_openbox.terminate();
            if (!m_openbox.waitForFinished(5000))
                m_openbox.kill();
        }
    }
    GestorVentanas(const GestorVentanas &) = delete;
    GestorVentanas &operator=(const GestorVentanas &) = delete;

    // Empty when openbox runs.
    const QString &motivo() const { return m_motivo; }

    // The window manager of the running window test, set by MV_MAIN_XVFB_OPENBOX.
    static GestorVentanas *&actual()
    {
        static GestorVentanas *gestor = nullptr;
        return gestor;
    }

private:
    QProcess m_openbox;
    QString m_motivo;
};

// In a Qt Test body: without the display or the window manager the test fails under CI and
// is skipped elsewhere.
#define MV_REQUIERE_GESTOR_VENTANAS()                                                             \
    do {                                                                                         \
        MV_REQUIERE_PANTALLA();                                                                  \
        const QString motivo_gestor_ = GestorVentanas::actual() ? GestorVentanas::actual()->motivo() \
                                                                : QStringLiteral("no window manager made"); \
        if (!motivo_gestor_.isEmpty()) {                                                         \
            if (qEnvironmentVariableIsSet("CI"))                                                 \
                QFAIL(qPrintable(motivo_gestor_));                                               \
            QSKIP(qPrintable(motivo_gestor_));                                                   \
        }                                                                                        \
    } while (0)

// The main() of a window test on a display of its own with openbox running on it.
#define MV_MAIN_XVFB_OPENBOX(Clase)                                                              \
    int main(int argc, char **argv)                                                              \
    {                                                                                            \
        PantallaXvfb pantalla;                                                                   \
        PantallaXvfb::actual() = &pantalla;                                                      \
        GestorVentanas gestor(pantalla.motivo().isEmpty() ? qEnvironmentVariable("DISPLAY") : QString()); \
        GestorVentanas::actual() = &gestor;                                                      \
        QApplication app(argc, argv);                                                            \
        Clase t;                                                                                 \
        return QTest::qExec(&t, argc, argv);                                                     \
    }
