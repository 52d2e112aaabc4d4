#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

// Starts the console child (consola-bajo-carga) and waits up to 30 s for its "LISTO" line.
// False with what it wrote on its error output when it does not get ready.
inline bool arrancar_consola_hija(QProcess &consola, const QStringList &args, QByteArray *error)
{
    consola.setProgram(QStringLiteral(MV_CONSOLA_BAJO_CARGA));
    consola.setArguments(args);
    consola.start();
    if (!consola.waitForStarted()) {
        *error = consola.errorString().toUtf8();
        return false;
    }
    QElapsedTimer t;
    t.start();
    while (!consola.canReadLine() && t.elapsed() < 30000)
        consola.waitForReadyRead(100);
    if (consola.readLine().startsWith("LISTO"))
        return true;
    *error = consola.readAllStandardError();
    return false;
}
