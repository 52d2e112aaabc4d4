#pragma once

#include <QString>

// A login or password that every station, card and receipt can carry: each character has a
// byte in Windows-1252, none is a control character (C0, DEL or C1), and no blank stands before
// or after the text (a station trims what it sends). An empty text passes.
bool credencial_valida(const QString &texto);
