/*
 * Fills a database already made from the schema with bench data, all inside one transaction that
 * is committed only if every insert succeeds. It adds stations with loopback addresses, schedules
 * with three bands for each weekday, limits, accounts that each cycle through a schedule and a
 * limit, and time and copies movements spread over the last 90 days in date order. login and pass
 * give zero-padded numbered strings, so login(42) is "C000042". The random draws come from a fixed
 * seed, so the same counts and day give the same data. Any failed statement returns false with the
 * database's last error.
 */
#include "BaseLogin.h"

#include "EnlaceOpciones.h"

#include "Clock.h"
#include "Database.h"
#include "DayNumber.h"

#include <random>

namespace {

constexpr int kEsquemas = 10;
constexpr int kLimites = 5;
constexpr int kDias = 90;

// Copies the database's last error and returns false, so each failing insert can return in one
// line.
bool fallo(Database &db, QString *error)
{
    *error = db.lastError();
    return false;
}

} // namespace

QString BaseLogin::login(int i)
{
    // Padded to six digits; an index above 999,999 just gets longer.
    return QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'));
}

QString BaseLogin::pass(int i)
{
    return QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0'));
}

bool BaseLogin::llenar(const QString &fichero, const QString &clave, QString *error) const
{
    Database db;
    if (db.open(fichero, clave) != Database::OpenResult::Ok)
        return fallo(db, error);
    // A negative SQLite cache_size is in kibibytes, so -262144 asks for 256 MiB while the bulk
    // inserts run; its result is not checked.
    db.exec(QStringLiteral("PRAGMA cache_size = -262144"));
    const int hoy = DayNumber::fromDate(Clock::current().today());
    std::mt19937 azar(20081);
    Transaction t(db);

    // Login stations take numbers 1 to puestos; the pinged ones are numbered right after them.
    for (int i = 0; i < puestos; ++i) {
        if (!db.exec(QStringLiteral("INSERT INTO puestos (npuesto, ip) VALUES (?, ?)"),
                     {i + 1, QStringLiteral("127.0.0.%1").arg(i + 1)}))
            return fallo(db, error);
    }
    for (int i = 0; i < pingueados; ++i) {
        if (!db.exec(QStringLiteral("INSERT INTO puestos (npuesto, ip) VALUES (?, ?)"),
                     {puestos + i + 1, direccionPuesto(i).toString()}))
            return fallo(db, error);
    }
    // Every weekday of every schedule: 00-08, 08-16 and 16-00, so that a login at any time
    // walks the bands, crosses midnight and reads the next day.
    for (int e = 1; e <= kEsquemas; ++e) {
        if (!db.exec(QStringLiteral("INSERT INTO esquemas (ID_ESQ, NOM) VALUES (?, ?)"),
                     {e, QStringLiteral("esquema %1").arg(e)}))
            return fallo(db, error);
        for (int dia = 0; dia < 7; ++dia) {
            // Bands are stored in seconds; the last band is stored as 57,600 to 0, which makes it
            // the one that crosses midnight.
            for (const auto &[ini, fin] : {std::pair{0, 8}, std::pair{8, 16}, std::pair{16, 0}}) {
                if (!db.exec(QStringLiteral("INSERT INTO franjas (id_esq, dia, franja_ini, "
                                            "franja_fin, acceso) VALUES (?, ?, ?, ?, 0)"),
                             {e, dia, ini * 3600, fin * 3600}))
                    return fallo(db, error);
            }
        }
    }
    for (int l = 1; l <= kLimites; ++l) {
        if (!db.exec(QStringLiteral("INSERT INTO limites (ID, des, lim_dia_0, lim_dia_1, lim_dia_2, "
                                    "lim_dia_3, lim_dia_4, lim_dia_5, lim_dia_6, lim_sem, lim_men, "
                                    "act_lim_dia) VALUES (?, ?, 600, 600, 600, 600, 600, 600, 600, "
                                    "3000, 12000, 1)"),
                     {l, QStringLiteral("limite %1").arg(l)}))
            return fallo(db, error);
    }
    // Tipo alternates "1" and "2"; schedule and limit cycle with the index, so account 12 gets
    // schedule 3 and limit 3.
    for (int i = 0; i < cuentas; ++i) {
        if (!db.exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo, Alta, "
                                    "Ultima, ID_ESQUEMA, ID_LIMITE, ID_LEVEL) "
                                    "VALUES (?, ?, ?, 36000, ?, ?, ?, ?, 1)"),
                     {login(i), pass(i), i % 2 ? QStringLiteral("2") : QStringLiteral("1"), hoy, hoy,
                      i % kEsquemas + 1, i % kLimites + 1}))
            return fallo(db, error);
    }
    std::uniform_int_distribution<int> cuenta(0, cuentas - 1);
    std::uniform_int_distribution<int> segundos(60, 600);
    std::uniform_int_distribution<int> tipo(0, 4);
    for (int r = 0; r < movimientos; ++r) {
        // Dates rise with r from hoy minus 89 to hoy, about 22,222 movements a day for the
        // defaults; the product is taken in qint64 so that larger counts do not overflow int.
        const int fecha = hoy - kDias + 1 + int(qint64(r) * kDias / movimientos);
        // One draw in five makes a copies movement, with TIPOMOV 1 and a null amount; the rest are
        // time movements of 60 to 600 s.
        const bool copias = tipo(azar) == 0;
        if (!db.exec(QStringLiteral("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA, CONCEPTO, "
                                    "SALDOTI_ANT_BONO, SALDOTI_MOV_BONO, SALDOTI_FIN_BONO, SALDOTI_MOV, "
                                    "CONTA) VALUES (?, ?, ?, 43200, 'PUESTO 1  0:05:00', -1, ?, -1, "
                                    "'-0:05:00', 0)"),
                     {login(cuenta(azar)), copias ? 1 : 0, fecha,
                      copias ? QVariant() : QVariant(segundos(azar))}))
            return fallo(db, error);
    }
    if (!t.commit())
        return fallo(db, error);
    return true;
}
