/*
 * Performs the Equipos page's station and group changes on the database and on the room's live
 * station list. Deleting a station holds the supervision timer, the list lock and a transaction
 * together, checks again that the station is free, and removes its row before its record. Renaming
 * or deleting a group updates its row and every record showing its name. Failures return false or
 * Fallo, with the data layer's last error copied out when asked.
 */
#include "AdministracionPuestos.h"

#include "AccionesPuesto.h"
#include "ConsolaSala.h"
#include "Database.h"
#include "Sala.h"
#include "Uclient.h"
#include "Umdatos.h"

namespace {

// Restarts a timer that was running when the step began.
struct Pausa {
    // Stops the timer on construction and restarts it on destruction only if it was active, so
    // every early return restores it.
    explicit Pausa(QTimer &t) : timer(t), activo(t.isActive()) { timer.stop(); }
    ~Pausa()
    {
        if (activo)
            timer.start();
    }
    QTimer &timer;
    bool activo;
};

} // namespace

// Always returns false, so a caller can return its result directly.
bool TAdministracionPuestos::fallo(QString *error)
{
    if (error)
        *error = m_datos.ultimoError();
    return false;
}

qint32 TAdministracionPuestos::nuevo_numero()
{
    // One past the highest number; e.g. numbers 3 and 7 give 8.
    return qint32(m_datos.db().scalar(QStringLiteral("SELECT MAX(npuesto) FROM puestos")).toLongLong()) + 1;
}

QString TAdministracionPuestos::motivo_no_eliminar(qint32 npuesto)
{
    TAccionesPuesto &a = m_consola.acciones();
    // Refused when either the live state or the saved use shows a use.
    if (!a.puesto_libre(npuesto) || !a.puesto_libre_guardado(npuesto))
        return QStringLiteral("Eliminar");
    return {};
}

TAdministracionPuestos::Eliminacion TAdministracionPuestos::eliminar_puesto(qint32 npuesto, QString *error)
{
    // Destroyed last, after the transaction and the lock, so the timer restarts only once both are
    // gone.
    Pausa pausa(m_consola.TimerPuestos());
    TListaPuestos &lista = m_consola.sala().lista_puestos;
    auto bloqueo = lista.bloquear();
    Transaction unidad(m_datos.db());
    if (!unidad.ok()) {
        fallo(error);
        return Eliminacion::Fallo;
    }
    // Asked again: the question gave the station time to turn busy, and its use would never
    // be charged.
    if (!motivo_no_eliminar(npuesto).isEmpty())
        return Eliminacion::EnUso;
    // The row first: a station whose row stays keeps its record, and does not come back at
    // the next start after it was gone from the screen.
    if (!m_datos.db().exec(QStringLiteral("DELETE FROM puestos WHERE npuesto = ?"), {npuesto}) || !unidad.commit()) {
        fallo(error);
        return Eliminacion::Fallo;
    }
    // The record leaves the list only once the row's delete has been committed.
    if (TTareaCliente *p = lista.buscar(npuesto))
        lista.eliminar(p);
    // Renumbers the remaining records 1, 2, 3 in list order; e.g. deleting the second of three
    // gives the third posicion 2.
    int posicion = 0;
    for (TTareaCliente *p : bloqueo)
        p->posicion = ++posicion;
    return Eliminacion::Eliminado;
}

bool TAdministracionPuestos::poner_modo_host(bool host, QString *error)
{
    if (!m_datos.poner_opcion(QStringLiteral("Host"), host ? 1 : 0))
        return fallo(error);
    m_consola.sala().modo_host = host;
    return true;
}

TAdministracionPuestos::NombreGrupo TAdministracionPuestos::comprobar_nombre_grupo(
    qint64 id_grupo, const QString &anterior, const QString &nombre)
{
    // Empty and unchanged names are answered before any query. A name found in this group's own
    // row, or in no row, is Aceptado; one found in another group's row is Duplicado.
    if (nombre.isEmpty())
        return NombreGrupo::Vacio;
    if (nombre == anterior)
        return NombreGrupo::SinCambio;
    Statement s = m_datos.db().query(QStringLiteral("SELECT ID FROM Grupos WHERE Nombre = ?"), {nombre});
    if (s.next())
        return s.intValue(0) == id_grupo ? NombreGrupo::Aceptado : NombreGrupo::Duplicado;
    return NombreGrupo::Aceptado;
}

qint64 TAdministracionPuestos::nuevo_grupo(const QString &nombre, QString *error)
{
    // The name is cut to kLargoNombreGrupo characters; on failure fallo's false converts to 0.
    if (!m_datos.db().exec(QStringLiteral("INSERT INTO Grupos (Nombre) VALUES (?)"), {nombre.left(kLargoNombreGrupo)}))
        return fallo(error);
    return m_datos.db().lastInsertId();
}

bool TAdministracionPuestos::renombrar_grupo(qint64 id, const QString &anterior, const QString &nombre,
                                             QString *error)
{
    // Records are renamed before the row is written, and stay renamed even when the update fails.
    const QString nuevo = nombre.left(kLargoNombreGrupo);
    {
        auto bloqueo = m_consola.sala().lista_puestos.bloquear();
        for (TTareaCliente *p : bloqueo) {
            if (p->grupo_nombre == anterior) {
                p->grupo_nombre = nuevo;
                p->avisar(TTareaCliente::Cambio::Fila);
            }
        }
    }
    return m_datos.db().exec(QStringLiteral("UPDATE Grupos SET Nombre = ? WHERE ID = ?"), {nuevo, id}) || fallo(error);
}

bool TAdministracionPuestos::eliminar_grupo(qint64 id, QString *error)
{
    // Read before any change so records can be matched by name; an empty name matches no record.
    const QString nombre = m_datos.db().scalar(QStringLiteral("SELECT Nombre FROM Grupos WHERE ID = ?"), {id}).toString();
    {
        Pausa pausa(m_consola.TimerAutoGuardar());
        if (!m_datos.db().exec(QStringLiteral("UPDATE puestos SET grupo = 0 WHERE grupo = ?"), {id}))
            return fallo(error);
    }
    {
        auto bloqueo = m_consola.sala().lista_puestos.bloquear();
        for (TTareaCliente *p : bloqueo) {
            if (!nombre.isEmpty() && p->grupo_nombre == nombre) {
                p->grupo_nombre.clear();
                p->avisar(TTareaCliente::Cambio::Fila);
            }
        }
    }
    return m_datos.db().exec(QStringLiteral("DELETE FROM Grupos WHERE ID = ?"), {id}) || fallo(error);
}
