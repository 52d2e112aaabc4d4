/*
 * Checks how an ESCardError escaping an event handler is reported. Before
 * ExcepcionesTarjeta::instalar it gives a message box; afterwards it gives no box and writes one
 * line per error to the PC/SC log. The answerer counts boxes instead of showing them, and the
 * pcscd socket points into the test's own folder.
 */
#include "ConsoleApplication.h"
#include "EnExcepcion.h"
#include "MessageBox.h"
#include "ProgramFolderFixture.h"
#include "UPCSC.h"
#include "vaspcsc.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include <stdexcept>

namespace {
// An object whose events raise, as an uncaught error in a handler would.
class Lanzador : public QObject
{
public:
    // Throws only for QEvent::User, so the other events Qt sends the object are handled as usual.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw ESCardError(LONG(0x80100069), QStringLiteral("Tick"));
        return QObject::event(e);
    }
};
} // namespace

TEST(ExcepcionesTarjeta, AnUncaughtErrorGoesToTheCardLogOnceADialogWasOpened)
{
    ProgramFolderFixture carpeta;
    // Never the machine's own daemon.
    qputenv("PCSCLITE_CSOCK_NAME", QByteArray(QFile::encodeName(carpeta.path()) + "/pcscd.comm"));
    int argc = 1;
    char nombre[] = "test";
    char *argv[] = {nombre, nullptr};
    ConsoleApplication app(argc, argv);
    int cajas = 0;
    MessageBox::setAnswerer([&](const MessageBox::Shown &) {
        ++cajas;
        return QMessageBox::Ok;
    });
    Lanzador l;
    // Before any card dialog: the default error box.
    QEvent primero(QEvent::User);
    QCoreApplication::sendEvent(&l, &primero);
    EXPECT_EQ(cajas, 1);

    // What the dialog's creation does: the handler and the log.
    ExcepcionesTarjeta::instalar();
    registro_activo = true;
    TVASPCSC tarjeta;
    QEvent e(QEvent::User);
    QCoreApplication::sendEvent(&l, &e);
    QCoreApplication::sendEvent(&l, &e);
    EXPECT_EQ(cajas, 1);
    QFile log(ruta_registro_pcsc());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lineas = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lineas.size(), 2);
    const QString esperado = QStringLiteral(": Tick The smart card has been removed, so that further communication is not possible");
    // Each log line carries a running number equal to its index in the log, counted from 0, then
    // the operation and error texts; the two errors take the last two numbers.
    EXPECT_EQ(lineas.at(lineas.size() - 2), QStringLiteral("Desconocido %1").arg(lineas.size() - 2) + esperado);
    EXPECT_EQ(lineas.last(), QStringLiteral("Desconocido %1").arg(lineas.size() - 1) + esperado);
    MessageBox::setAnswerer({});
}
