/*
 * Names an event for the timing report by its type and its receiver, such as "Timer:TimerPuestos".
 */
#include "AplicacionCronometrada.h"

#include <QEvent>
#include <QObject>

QString queEvento(const QObject *receptor, const QEvent *evento)
{
    QString nombre = receptor ? receptor->objectName() : QString();
    if (nombre.isEmpty() && receptor)
        nombre = QString::fromLatin1(receptor->metaObject()->className());
    // Other types appear as their QEvent::Type number. A receiver without an objectName appears as
    // its class name.
    const QString tipo = evento->type() == QEvent::Timer     ? QStringLiteral("Timer")
                         : evento->type() == QEvent::MetaCall ? QStringLiteral("MetaCall")
                         : evento->type() == QEvent::SockAct  ? QStringLiteral("Socket")
                         : evento->type() == QEvent::UpdateRequest ? QStringLiteral("Paint")
                                                              : QString::number(int(evento->type()));
    return tipo + QLatin1Char(':') + nombre;
}
