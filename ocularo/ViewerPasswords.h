#pragma once

#include <QString>

// The viewer password of each station, kept in the console's Config.ini, section "OCULARO",
// key = the station number as the command line spells it, value = the password in plain text.
// The file holds secrets: it is made writable by its owner alone before it is opened.
namespace ViewerPasswords {

// Clears every permission but the owner's read and write (the file may have been left
// read-only). Nothing happens when the file does not exist.
void makeWritable(const QString &configPath);

// The stored password; empty when the file or the key is missing.
QString read(const QString &configPath, const QString &stationNumber);

// Writes the password under the station's key; false with *error set when it cannot.
bool store(const QString &configPath, const QString &stationNumber, const QString &password,
           QString *error = nullptr);

} // namespace ViewerPasswords
