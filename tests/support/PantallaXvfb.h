#pragma once

#include <QByteArray>
#include <QProcess>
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
// QApplication exists. Without Xvfb (or when it does not come up) the program runs offscreen
// and motivo() says why, for QSKIP.
class PantallaXvfb
{
public:
    // The screen a test asks for, unless MV_PANTALLA_XVFB names another one.
    static QString pedida(const QString &pantalla)
    {
        return qEnvironmentVariableIsEmpty("MV_PANTALLA_XVFB") ? pantalla : qEnvironmentVariable("MV_PANTALLA_XVFB");
    }

    // The screen's size and depth ("WxHxD"); MV_PANTALLA_XVFB, when set, names another one (a
    // run for pictures on a screen of its own size).
    explicit PantallaXvfb(const QString &pantalla = QStringLiteral("1280x1024x24"))
    {
        const QString display = arrancar_xvfb(m_xvfb, pedida(pantalla), &m_motivo);
        if (!display.isEmpty()) {
            qputenv("DISPLAY", display.toLatin1());
            qputenv("QT_QPA_PLATFORM", "xcb");
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    ~PantallaXvfb()
    {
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
