/*
 * Sets up what the console child runs in: a throw-away program folder with a fresh database it
 * connects to, failures reported on standard error, and an end to the Qt event loop once standard
 * input closes.
 */
#include "EntornoConsola.h"

#include "ProgramFolderFixture.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <unistd.h>

EntornoConsola::EntornoConsola() = default;

EntornoConsola::~EntornoConsola() = default;

bool EntornoConsola::abrir()
{
    try {
        // Laying down the folder and the database reports failure by throwing; the exception's
        // text goes to standard error.
        m_carpeta = std::make_unique<ProgramFolderFixture>();
        m_carpeta->makeDatabase();
    } catch (const std::exception &e) {
        falloConsola(QString::fromLocal8Bit(e.what()));
        return false;
    }
    if (m_datos.conectar(QStringLiteral("Orvel.mdb"), QString()) != Database::OpenResult::Ok) {
        falloConsola(m_datos.ultimoError());
        return false;
    }
    return true;
}

void EntornoConsola::terminarAlCerrarEntrada()
{
    m_entrada = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(m_entrada.get(), &QSocketNotifier::activated, [this] {
        char basura[256];
        // Incoming bytes are thrown away. Only end of input (0) or a read error quits the loop,
        // and the notifier is disabled so it does not fire again.
        if (read(STDIN_FILENO, basura, sizeof basura) <= 0) {
            m_entrada->setEnabled(false);
            QCoreApplication::quit();
        }
    });
}

int falloConsola(const QString &texto)
{
    std::fprintf(stderr, "console: %s\n", qPrintable(texto));
    return 1;
}
