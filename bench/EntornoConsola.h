#pragma once

#include "Umdatos.h"

#include <QSocketNotifier>
#include <QString>

#include <memory>

class ProgramFolderFixture;

// What the console child of a bench runs in: a throw-away program folder with a fresh database
// it is connected to, and its end when its standard input closes.
class EntornoConsola
{
public:
    EntornoConsola();
    ~EntornoConsola();

    // Lays the folder and its database down and connects to it; false, with the reason printed
    // on standard error, when it cannot.
    bool abrir();
    TDatos &datos() { return m_datos; }
    // From now on the event loop ends once standard input closes.
    void terminarAlCerrarEntrada();

private:
    // In this order: the connection closes before the folder goes.
    std::unique_ptr<ProgramFolderFixture> m_carpeta;
    TDatos m_datos;
    std::unique_ptr<QSocketNotifier> m_entrada;
};

// Prints "console: <texto>" on standard error; returns 1, the child's exit code for a failure.
int falloConsola(const QString &texto);
