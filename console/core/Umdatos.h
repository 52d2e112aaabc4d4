#pragma once

#include "Database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A message of the data module for the operator, which the window that called shows.
struct TMensajeDatos
{
    QString titulo;   // the caption
    QString texto;
};

// A row of bonos (time vouchers) with its calculated duration text.
struct TBono
{
    QString CODIGO;
    QString DESCRIPCION;
    qint64 PRECIO = 0;   // currency, 1/10000
    qint32 tiempo_bono = 0;   // minutes
    QString tiempo_bono_str;
};

// A row of tareocupacion (occupancy rates) with its calculated label.
struct TTarOcup
{
    qint64 id_tarocup = 0;
    qint32 npuestosocup = 0;
    qint32 id_tar = 0;
    QString tarifa;
    QString label;
};

// The data module: the one connection to the working database and what every subsystem reads
// through it. It does not connect when created; the login window connects it.
class TDatos
{
public:
    TDatos() = default;

    // Connects to database/<fichero> with the password. Remembers both for reconnect(). The
    // file, which holds the account passwords, is made readable by its owner only first.
    // textos: Later leaves text indexes of another order for AperturaBD.
    Database::OpenResult conectar(const QString &fichero, const QString &password,
                                  Database::TextIndexes textos = Database::TextIndexes::Rebuild);
    // A connection of a worker's own to the same file, keyed as this one.
    Database::OpenResult conectar_otra(Database &otra) const;
    bool reconectar();
    void desconectar();
    bool conectado() const { return m_db.isOpen(); }
    QString fichero() const { return m_fichero; }
    QString ruta() const;
    // The last failure as the operator reads it, in the active language.
    QString ultimoError() const;
    Database &db() { return m_db; }

    // The tables the module keeps open for the run, in its order.
    static const QStringList &tablas();
    // Opens them at loading, in the module's order with the accounts query between contador
    // and limites: each table must exist with every column the schema gives it.
    bool abrir_tablas(QString *error);
    // Whether db has every table of the module with every column the schema gives it.
    static bool comprobar_tablas(Database &db, QString *error);
    // Adds what the console added to its own tables after databases were made without it
    // (puestos.instante_tiempo, the table supervision ...), as the schema declares it. False
    // when the database refuses (lastError()).
    static bool completar_esquema(Database &db);

    // The indexes of the schema that the console added after databases had been made without
    // them, those db lacks (on tables it has), each with its table and the statement that
    // makes it. Making one grows with the table, so it is left to AperturaBD, off the window
    // thread.
    struct IndicePendiente {
        QString tabla;
        QString sql;
    };
    static QList<IndicePendiente> indices_pendientes(Database &db);

    // Deletes the lines of one ticket (the replica's dated purge).
    bool ADOCommand(qint64 idTicket);

    // The accounts grid's query, its text and values; the account search may replace both.
    QString sql_QSQLCuentas = QStringLiteral(
        "SELECT Login, Nombre,Tipo,Tarifa,Escritorio FROM Cuentas WHERE tipo <> ? ORDER BY 1");
    QVariantList valores_QSQLCuentas = {QStringLiteral("9")};
    Statement QSQLCuentas();

    // The single row of opciones, which the settings write straight into once it is open.
    void OpcionesAfterOpen();
    bool poner_opcion(const QString &column, const QVariant &value);

    // Vouchers in table order, each with its duration text.
    QList<TBono> bonos();
    static void BonosCalcFields(TBono &bono);
    // Posts a voucher: a new row when codigo_anterior is empty, else the row of that code.
    // A refused row (a code already there) fills mensaje with BonosPostError's message.
    bool guardar_bono(const TBono &bono, const QString &codigo_anterior, TMensajeDatos *mensaje);
    TMensajeDatos BonosPostError() const;

    // Occupancy rates ordered by npuestosocup, each with its label.
    QList<TTarOcup> tareocupacion();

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
    // The station numbers in order, as texts (the reports dialog's choice of station).
    QStringList numeros_puestos();
    // Groups in their stored order.
    QList<Elemento> grupos_vista();
    // Operators by ID.
    QList<Elemento> operadores_vista();
    bool cambiar_grupo_puesto(qint32 npuesto, qint32 grupo);
    bool hay_cuentas();

private:
    QVariant singleRow(const QString &table, const QString &column);

    void QTarOcupCalcFields(QList<TTarOcup> &filas);

    Database m_db;
    QString m_fichero;
    QString m_password;
    Database::OpenResult m_apertura = Database::OpenResult::Ok;
    qint64 m_opciones_id = -1;   // -1: no row yet; the first setting written adds it
};
