#pragma once

#include <QString>

namespace DatabaseName {

// Whether name can only name a file inside the database folder: not empty, and without a
// slash, a backslash or "..".
bool staysInFolder(const QString &name);
// A name whose extension (from the last full stop on) is not exactly ".mdb" gets ".mdb" added.
QString withMdb(const QString &name);
// "BD~" + n + name, n the smallest number from 0 for which no such file exists in folder.
QString importedCopyName(const QString &folder, const QString &name);

} // namespace DatabaseName
