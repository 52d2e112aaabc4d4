#pragma once

#include <QString>

class TConsolaSala;
class TDatos;

// Station and group administration of the "Equipos" page, with no window: what the main
// window's handlers do once the operator has answered.
class TAdministracionPuestos
{
public:
    TAdministracionPuestos(TConsolaSala &consola, TDatos &datos) : m_consola(consola), m_datos(datos) {}

    // MAX(npuesto) + 1, 1 on an empty table.
    qint32 nuevo_numero();
    // Why the station cannot be deleted ("Eliminar": in use, or a use beneath administrator
    // mode or a deactivation); empty when it can.
    QString motivo_no_eliminar(qint32 npuesto);
    // The supervision timer stopped, the row deleted, then the record's sends ended and the
    // record freed, the timer restarted; a row that cannot be deleted leaves the record as it
    // was (Fallo, with error). A station that has turned busy since the operator was asked
    // (a login meanwhile) is not deleted (EnUso, motivo_no_eliminar's reason): the check is
    // made again in the deleting transaction. After Eliminado the caller clears every node's
    // selection.
    enum class Eliminacion { Eliminado, EnUso, Fallo };
    Eliminacion eliminar_puesto(qint32 npuesto, QString *error);

    // opciones.Host stored at once; records built from now on take this identity.
    bool poner_modo_host(bool host, QString *error);

    // The group name dialog's check of a typed name.
    enum class NombreGrupo { Vacio, SinCambio, Aceptado, Duplicado };
    NombreGrupo comprobar_nombre_grupo(qint64 id_grupo, const QString &anterior, const QString &nombre);
    // Characters a group name is entered with.
    static constexpr int kLargoNombreGrupo = 49;

    // The new group's ID, 0 with the reason.
    qint64 nuevo_grupo(const QString &nombre, QString *error);
    // The row and, at once, every record that showed the former name.
    bool renombrar_grupo(qint64 id, const QString &anterior, const QString &nombre, QString *error);
    // Its stations lose it in their rows (auto-save timer stopped meanwhile) and records, then
    // the row goes.
    bool eliminar_grupo(qint64 id, QString *error);

private:
    bool fallo(QString *error);

    TConsolaSala &m_consola;
    TDatos &m_datos;
};
