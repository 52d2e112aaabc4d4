#pragma once

#include "ImportadorJet.h"
#include "VersionBD.h"

#include <QString>

#include <functional>

class Database;

// The upgrade of an older database. It works on a new copy beside the file (the Jet file's
// import, or a copy of the database): every step in one transaction there, then the operator
// passwords are hashed and the result is checked; only then the copy replaces the file.
// Otherwise the file stays as it was and no copy is left. It may run off the window thread:
// it opens its own connections.
class ActualizacionBD
{
public:
    struct Linea
    {
        enum class Tipo { Hecho, Omitido, Fallido };
        Tipo tipo;
        QString paso;     // the routine's name ("paso_trans_50")
        QString detalle;  // why a step was skipped or failed
    };

    // libreria: the absolute path of libquerlan.so; importador: that of menhirvista-jet.
    ActualizacionBD(const QString &libreria, const QString &importador);

    // Called on the thread that upgrades.
    std::function<void(const Linea &)> alLinea;
    // Asked before each step and while the importer runs; true stops the upgrade, which then
    // leaves the file as it was.
    std::function<bool()> cancelado;
    ImportadorJet::Limites limites;
    int iteracionesHash = 0;   // 0: the normal strength

    // Upgrades the file (keyed with clave, or a Jet file). False with the reason in error.
    bool actualizar(const QString &ruta, const QString &clave, QString *error);
    QString version() const { return m_version; }
    // The last upgrade stopped because cancelado answered true.
    bool cancelada() const { return m_cancelada; }
    // The last upgrade failed because the importer went over its limits (or crashed) on the file.
    bool importadorDetenido() const { return m_importadorDetenido; }

    // Where the copy may be made: "Orvel.mdb" -> "Orvel~act.mdb" (n = 1), "Orvel~act2.mdb" ...;
    // the first free one is taken.
    static QString ruta_copia(const QString &ruta, int n = 1);

    // The steps, on the open copy.
    bool paso_transformar_bd(Database &db);
    bool paso_migracion_bd(Database &db);
    bool paso_dynamic_bd(Database &db);
    bool paso_trans_40(Database &db);
    bool paso_franjas_por_dia(Database &db);
    bool paso_trans_50(Database &db);
    bool paso_trans_final(Database &db);

    // Every operator PASS not yet a hash is hashed.
    bool hashear_pass_operadores(Database &db, QString *error);
    // esquemas, every table and column of the data module and at least one operator.
    static bool comprobar_resultado(Database &db, QString *error);

private:
    bool ejecutar(VersionBD::Paso paso, Database &db);
    bool paso_libreria(VersionBD::Paso paso, Database &db);
    // The time bands copied once per weekday, dia 0 to 7, from the rows present before.
    bool copia_por_dia(Database &db, bool tarifaComoTexto);
    bool fallo(const QString &paso, const QString &detalle);
    bool pedida_cancelacion();
    void linea(Linea::Tipo tipo, const QString &paso, const QString &detalle = {});

    QString m_libreria;
    QString m_importador;
    QString m_version;
    QString m_error;
    bool m_cancelada = false;
    bool m_importadorDetenido = false;
};
