#pragma once

#include <QString>

#include <functional>

class TDatos;

// The replica: the working database is copied to an archive in the database folder, then its
// history (tickets with their lines, account movements, stock movements) is purged and it is
// compacted. The archive keeps every row.
namespace Replica {

enum class Nombre { Valido, Vacio, Existe, FueraDeCarpeta };
// The archive name as typed (without ".mdb"): empty, already there, or one that would leave
// the database folder ("/", "\", "..") is refused.
Nombre validar_nombre(const QString &nombre, const QString &carpeta);

struct Opciones
{
    bool tickets = true;
    bool movcuentas = true;
    bool movtpv = true;
    bool porFecha = false;   // false: every row; true: the rows dated before fecha
    int fecha = 0;           // day number
};

enum class Resultado { Completada, CopiaFallida, Cancelada, Fallida };

struct Avisos
{
    std::function<void(const QString &clave)> linea;                   // "esp", "c00", "c0" ...
    std::function<void(int maximo)> mostrarProgreso;                    // the dated ticket walk
    std::function<void(int posicion)> progreso;
    // Asked after every walked ticket (the window lets its events run here).
    std::function<bool()> cancelado;
};

class Purga
{
public:
    Purga(TDatos &datos, Avisos avisos) : m_datos(datos), m_avisos(std::move(avisos)) {}

    // bd_origen and archivo are names in the database folder; clave is the stored password.
    // The data module is left disconnected.
    Resultado ejecutar(const QString &bd_origen, const QString &archivo, const QString &clave,
                       const Opciones &opciones);
    QString error() const { return m_error; }
    bool compactada() const { return m_compactada; }

    // The purge alone, on the connected working database.
    Resultado purgar(const Opciones &opciones);

private:
    void linea(const char *clave);
    bool purgar_tickets(const Opciones &opciones, bool *cancelada);
    // Deletes the rows dated before the chosen date (por_fecha) or all of them (todas); false
    // with the error kept when the database refuses.
    bool borrar_filas(const Opciones &opciones, const QString &por_fecha, const QString &todas);

    TDatos &m_datos;
    Avisos m_avisos;
    QString m_error;
    bool m_compactada = false;
};

} // namespace Replica
