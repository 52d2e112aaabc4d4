#pragma once

#include <QString>

// Every path of the program is built here from the program folder, with canonical spellings.
// An existing file or folder is found whatever the letter case of the name asked for, and
// Windows backslashes are taken as "/".
namespace Paths {

// The executable's folder, or $MENHIRVISTA_DIR when set (tests).
QString programFolder();

QString databaseFolder();   // <program>/database
QString languageFolder();   // <program>/language
QString reportsFolder();    // <program>/reports
QString iconFolder();       // <program>/Icon
QString configIni();        // <program>/database/Config.ini
QString printerIni();       // <program>/database/printer.ini
QString setupIni();         // <program>/setup.ini

// A path below the program folder, given as the console spells it ("\Database\Orvel.mdb",
// "reports\Monitor.rtm", "config.ini"): each existing component is matched ignoring case; the
// first component that does not exist and everything after it keep the spelling given.
QString resolve(const QString &relative);

// The same below any folder (absolute), for names chosen inside a known folder.
QString resolveIn(const QString &folder, const QString &relative);

} // namespace Paths
