#pragma once

#include "SingleInstance.h"

#include "UMain.h"

#include <QPointer>

#include <memory>

class TDatos;
class TFrmAcceso;
class TFrmColaMensajes;
class TFrmMonitor;

// The program entry: the single-instance guard and the windows and objects that live for the
// whole run, created in their order. The QApplication must exist.
class ProgramEntry
{
public:
    ProgramEntry();
    ~ProgramEntry();

    // False when another console runs (the operator has been told where): the caller ends.
    bool start();

    TFrmMain *main() const { return m_main; }
    TDatos *datos() const { return m_datos.get(); }

private:
    SingleInstance m_instance;
    std::unique_ptr<TDatos> m_datos;
    QPointer<TFrmMain> m_main;
    QPointer<TFrmMonitor> m_monitor;
    QPointer<TFrmColaMensajes> m_cola;
};

// Runs the console; the result is the process's exit code.
int runConsole(int &argc, char **argv);
