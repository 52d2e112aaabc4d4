#pragma once

#include "Database.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The data module: the one connection to the working database and what every subsystem reads
// through it. It does not connect when created; the login window connects it.
class TDatos
{
public:
    TDatos() = default;

    // Connects to database/<fichero> with the password. Remembers both for reconnect().
    Database::OpenResult conectar(const QString &fichero, const QString &password);
    bool reconectar();
    void desconectar();
    bool conectado() const { return m_db.isOpen(); }
    QString fichero() const { return m_fichero; }
    QString ruta() const;
    QString ultimoError() const { return m_db.lastError(); }
    Database &db() { return m_db; }

    // The tables the module keeps open for the run, in its order.
    static const QStringList &tablas();
    // Opens them at loading: each must exist with every column the schema gives it.
    bool abrir_tablas(QString *error);

    // A column of the single row of opciones / webconfig (null when absent).
    QVariant opcion(const QString &column);
    QVariant webconfig(const QString &column);

    // Nombre of the group with that ID; empty when there is none (0 is no group).
    QString nombre_grupo(qint32 id);

    // Operator names in table order.
    QStringList operadores();
    // Whether name is an operator whose stored password the typed one matches.
    bool comprobar_pass_operador(const QString &nombre, const QString &typed);

    // What the main window's views show (UmdatosVistas.cpp).
    struct FilaPuesto {
        qint32 npuesto = 0;
        QString ip;
        QString host;
        bool libre = false;      // a free-use station
        qint32 grupo = 0;
        QString nombre_grupo;    // empty when the group does not exist
    };
    struct Elemento {
        qint32 id = 0;
        QString nombre;
    };
    // Stations by number; grupo -1: all of them.
    QList<FilaPuesto> puestos_vista(qint32 grupo);
    // Groups in their stored order.
    QList<Elemento> grupos_vista();
    // Operators by ID.
    QList<Elemento> operadores_vista();
    bool cambiar_grupo_puesto(qint32 npuesto, qint32 grupo);
    bool hay_cuentas();

private:
    QVariant singleRow(const QString &table, const QString &column);

    Database m_db;
    QString m_fichero;
    QString m_password;
};
