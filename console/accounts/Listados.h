#pragma once

#include "Report.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class Database;

// The reports dialog's logic without its window: the six kinds, their rights, the statements
// of the database kinds and the handlers their templates name.
namespace Listados {

struct Tipo
{
    int tipo;
    const char *clave;      // caption key of the combo item
    const char *pagina;     // option page
    const char *derecho;    // operadores column
};

// The combo's items in order (positions 0 to 5).
const QList<Tipo> &tipos();
// The operadores column behind a kind or the design code (20); empty: nothing is asked.
QString columna_derecho(int codigo);
constexpr int kDisenar = 20;

enum class Permiso { Concedido, Denegado, SinOperador };
// The row whose NOMBRE equals the name exactly, letter case included.
Permiso consultar_permiso(Database &db, const QString &operador, int codigo);

// The statement of a database kind, in parts, so that it can be run whole (sql()) or read in
// short parts (leer).
struct Consulta
{
    QString columnas;          // as SELECT lists them
    QStringList tablas;        // the first is the one the parts go through
    QString condicion;         // the WHERE besides the days, with its "?"
    QVariantList valores;      // those of condicion
    bool porDias = false;      // also movcuentas.FECHA between desde and hasta, day numbers
    int desde = 0;
    int hasta = 0;
    QStringList orden;         // ORDER BY, every key ascending

    // The whole statement and its values.
    QString sql() const;
    QVariantList parametros() const;
};

// Kind 3: every account but the hidden ones, sorted by the keys of the sort list's items
// ("05: Ultima visita", "01: Cuenta" ...) in their order.
Consulta consulta_cuentas(const QStringList &orden);
QString texto_orden(const QStringList &orden);

enum class Movimientos { Todos = 0, Cargos = 1, Abonos = 2 };
// Kinds 5 (time) and 13 (copies); login empty with todas false selects the empty login.
Consulta consulta_movimientos(int tipo, bool todas, const QString &login, Movimientos filtro, int desde,
                              int hasta);

// How far a reading has gone, 0 to 100; returning false stops it.
using Avance = std::function<bool(int porcentaje)>;

// The rows of the statement as the pipeline "DBSource", the same and in the same order as the
// whole statement gives them, read in parts of at most filasPorTramo rows and a few ms each,
// each part a statement of its own that is let go before the next, so that the file is never
// held long from the connection's other users (a writer waits for the part being read, not for
// the whole report). A part goes on from the key of the last row read: the rowid of the first
// table, or (FECHA, ID) of the journal for a kind read by days; the rows are then sorted as the
// statement orders them. Rows written meanwhile are read when their key comes after the part
// read. avance is asked between parts. nullptr with the database's error, or stopped (error
// empty).
std::shared_ptr<QueryPipeline> leer(Database &db, const Consulta &consulta, const Avance &avance, QString *error,
                                    int filasPorTramo = 4096);

// The template file of a kind (option: "Datos personales" for 3, "Copias utilizadas" for 11).
QString plantilla(int tipo, bool opcion);

// Binds the handlers that the templates of kind tipo name (ppDBText32Format ...).
void enlazar_manejadores(Report &report, int tipo);

// Loads the kind's template from the reports folder, attaches the pipeline, binds the
// handlers and fills the date labels "ppDate1" and "ppDate2" (kinds 5, 13, 11, 12). False with
// the engine's text when the template cannot be loaded.
bool preparar(Report &report, int tipo, bool opcion, std::shared_ptr<ReportPipeline> pipeline,
              const QDate &desde, const QDate &hasta, QString *error);

// The short date text of a day number, as the date labels show it.
QString fecha_corta(const QDate &fecha);

} // namespace Listados
