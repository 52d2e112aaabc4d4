/*
 * The application object sets its name and installs dialog fitting and language following on
 * itself at construction. It also wraps every event delivery in try/catch. An exception that
 * escapes a handler is reported through ExcepcionesTarjeta when that is installed, and otherwise
 * in an error box over the active window, titled with the application name.
 */
#include "ConsoleApplication.h"

#include "DialogFit.h"
#include "EnExcepcion.h"
#include "MessageBox.h"
#include "TextosQt.h"

#include <exception>

ConsoleApplication::ConsoleApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Menhirvista 2008"));
    DialogFit::install(*this);
    TextosQt::seguir_idioma(*this);
}

bool ConsoleApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        // The text of what() is read in the local 8-bit encoding.
        if (ExcepcionesTarjeta::instalado())
            ExcepcionesTarjeta::EnExcepcion(QString::fromLocal8Bit(e.what()));
        else
            MessageBox::show(activeWindow(), applicationName(), QString::fromLocal8Bit(e.what()),
                             MessageBox::Icon::Error);
    } catch (...) {
        if (ExcepcionesTarjeta::instalado())
            ExcepcionesTarjeta::EnExcepcion(QStringLiteral("Unexpected error."));
        else
            MessageBox::show(activeWindow(), applicationName(),
                             QStringLiteral("Unexpected error."), MessageBox::Icon::Error);
    }
    // This is reached only after a caught exception: the event counts as not handled.
    return false;
}
