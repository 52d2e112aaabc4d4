#pragma once

// The query object that the console hands to each step of the upgrade library (libquerlan.so).
// Each export takes it, runs its statements on the connection it holds and returns nothing;
// a failure leaves its text in error (the console rolls the whole upgrade back).

struct sqlite3;

extern "C" {

struct TQuerlanConsulta
{
    int version;                     // 1
    sqlite3 *conexion;               // the database being upgraded, inside its transaction
    const char *esquema;             // the current schema's SQL text (UTF-8)
    // Writes the default opciones and webconfig rows where those tables are empty; 0 on success.
    int (*filas_por_defecto)(TQuerlanConsulta *consulta);
    void *contexto;                  // the console's own, for filas_por_defecto
    char error[1024];                // empty on success
};

using TPasoQuerlan = void (*)(TQuerlanConsulta *consulta);

} // extern "C"
