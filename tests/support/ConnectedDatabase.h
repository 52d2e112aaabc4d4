#pragma once

#include "ProgramFolderFixture.h"

#include "Clock.h"
#include "DayNumber.h"
#include "Umdatos.h"

#include <QVariant>

// A throw-away program folder with a keyed database made from the schema and a data module
// connected to it, with the statements tests use to lay down their rows.
struct ConnectedDatabase
{
    ProgramFolderFixture folder;
    TDatos datos;

    static QString clave() { return QStringLiteral("clave de prueba"); }

    explicit ConnectedDatabase(const QString &claveBd = clave())
    {
        folder.makeDatabase(QStringLiteral("Orvel.mdb"), claveBd);
        datos.conectar(QStringLiteral("Orvel.mdb"), claveBd);
    }

    Database &db() { return datos.db(); }

    bool sql(const char *texto, const QVariantList &valores = {})
    {
        return datos.db().exec(QString::fromUtf8(texto), valores);
    }
    QVariant valor(const char *texto, const QVariantList &valores = {})
    {
        return datos.db().scalar(QString::fromUtf8(texto), valores);
    }

    // A row of puestos; estado is saved state + 1 and state + 1 as two digits (11 = free).
    bool puesto_en_bd(int n, const QString &ip, int estado = 11, const QString &cuenta = {},
                      const QString &tipo = {}, int segundos = 0)
    {
        return datos.db().exec(QStringLiteral("INSERT INTO puestos (npuesto, ip, estado, cuenta, pass, "
                                              "tipotarifa, tiempo, seg_prepago, CreditoTiempo, sinconex) "
                                              "VALUES (?, ?, ?, ?, '', ?, ?, ?, ?, '1')"),
                               {n, ip, estado, cuenta, tipo, segundos, segundos, segundos});
    }
    // An account registered and last seen today (by the installed clock).
    bool cuenta_en_bd(const QString &login, const QString &pass, const char *tipo, int bono)
    {
        const int hoy = DayNumber::fromDate(Clock::current().today());
        return datos.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo, Alta, Ultima) "
                                              "VALUES (?, ?, ?, ?, ?, ?)"),
                               {login, pass, QLatin1String(tipo), bono, hoy, hoy});
    }
};
