#include "TextosConsola.h"

#include "Database.h"
#include "LanguageFile.h"

#include <sqlite3.h>

#ifndef SQLITE_READONLY_DIRECTORY
#define SQLITE_READONLY_DIRECTORY (SQLITE_READONLY | (6 << 8))
#endif

namespace {

// Read at each message: messages are rare, and the program folder may change under tests.
QString texto(const char *ventana, const char *clave)
{
    return LanguageFile(QLatin1String(ventana)).text(QLatin1String(clave));
}

const char *clave_error_bd(int codigo)
{
    if (codigo == SQLITE_READONLY_DIRECTORY)
        return "CarpetaSoloLectura";
    switch (codigo & 0xff) {
    case SQLITE_READONLY:
        return "BDSoloLectura";
    case SQLITE_CORRUPT:
        return "BDDanada";
    case SQLITE_NOTADB:
        return "NoEsBD";
    case SQLITE_FULL:
        return "DiscoLleno";
    case SQLITE_IOERR:
        return "ErrorDisco";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "BDBloqueada";
    case SQLITE_CANTOPEN:
        return "NoAbreFichero";
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "SinPermiso";
    case SQLITE_CONSTRAINT:
        return "ValorNoPermitido";
    case SQLITE_MISUSE:
        return "BDCerrada";
    case SQLITE_NOMEM:
        return "SinMemoria";
    default:
        return nullptr;
    }
}

} // namespace

QString texto_datos(const char *clave)
{
    return texto("Datos", clave);
}

QString texto_principal(const char *clave)
{
    return texto("FrmMain", clave);
}

namespace {

QString texto_codigo(int codigo, const QString &texto_motor)
{
    if (const char *clave = clave_error_bd(codigo))
        return texto_datos(clave);
    // Failures nobody foresaw keep the engine's own words after the number.
    return texto_datos("ErrorBD").arg(codigo).arg(texto_motor);
}

} // namespace

QString texto_error_bd(const Database &db)
{
    // A change refused because an earlier failure rolled it back is told by that failure.
    if (db.lastErrorCode() == SQLITE_ABORT && db.lastCauseCode() != 0)
        return texto_datos("CambioDeshecho").arg(texto_codigo(db.lastCauseCode(), db.lastCause()));
    return texto_codigo(db.lastErrorCode(), db.lastError());
}
