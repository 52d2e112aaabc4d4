#pragma once

#include <QString>

class Database;

// Texts of the console's messages in the active language. What the data module and the rest
// of the console core report comes from the data module's language file (Datos.sil); what the
// station side reports, from the main window's (FrmMain.sil), whose window shows it.
QString texto_datos(const char *clave);
QString texto_principal(const char *clave);

// The operator's text for the last failure of db, told by its result code.
QString texto_error_bd(const Database &db);
