#pragma once

#include <QString>

namespace DatabaseName {

// A name whose extension (from the last full stop on) is not exactly ".mdb" gets ".mdb" added.
QString withMdb(const QString &name);
// "BD~" + n + name, n the smallest number from 0 for which no such file exists in folder.
QString importedCopyName(const QString &folder, const QString &name);

} // namespace DatabaseName
