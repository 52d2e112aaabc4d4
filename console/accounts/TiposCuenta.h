#pragma once

#include <QString>

// The kinds of account (cuentas.Tipo).
namespace TipoCuenta {

// With a time limit and/or an access schedule: its use counts down what it may use now.
inline const QString Limitada = QStringLiteral("1");
// With a time credit in seconds, charged at the end of every use.
inline const QString Bono = QStringLiteral("2");
// An access code: never expires, never changes its password.
inline const QString Codigo = QStringLiteral("9");

// A use of these kinds counts down from what was granted.
inline bool cuenta_atras(const QString &tipo)
{
    return tipo == Limitada || tipo == Bono;
}

} // namespace TipoCuenta
