#pragma once

#include <QString>

class TCuentas;
class TDatos;

// The sale line of a top-up window (the scratch row udart): the voucher or pack, the quantity,
// the price of one and the line's total, prices in 1/10000.
struct LineaVenta
{
    QString ART;
    double UD = 0;
    qint64 PRE = 0;
    qint64 IMP = 0;
};

// Confirmed sales of time vouchers and print packs to an existing account. Each sale reads the
// stored balance, writes the new one and its journal row in one transaction (or nothing), and
// computes every amount in 64 bits.
namespace VentaCredito {

// The most time credit an account may hold, in seconds (500 hours).
constexpr qint64 kTopeTiempo = 1800000;

enum class Rechazo {
    Ninguno,
    Tope,        // the time credit would pass kTopeTiempo, or the amount itself does
    Rango,       // the print balance or amount leaves the 32-bit range
    BaseDatos,   // the database refused; error holds why
};

struct Resultado
{
    Rechazo rechazo = Rechazo::Ninguno;
    qint64 antes = 0;     // the balance stored at confirmation
    qint64 importe = 0;   // the amount sold (negative for a deduction)
    qint64 despues = 0;   // the balance stored now
};

// The whole seconds of a line: the integer part of cantidad x minutos x 60. False when that
// is not a finite number within +-kTopeTiempo.
bool segundos_linea(double cantidad, qint64 minutos, qint64 &segundos);

// Sells cantidad vouchers of minutos minutes. The new credit is the stored one plus the line,
// never below 0; above kTopeTiempo nothing is written. The journal row is a credit of the
// line's seconds, or a deduction of what the balance lost.
Resultado vender_tiempo(TDatos &datos, TCuentas &cuentas, const QString &login, const QString &concepto,
                        double cantidad, qint64 minutos, QString *error = nullptr);

// Sells cantidad packs of num_copias copies: the stored balance grows by their product, with
// no cap and no floor, as long as amount and balance fit in 32 bits. The amount text is the
// amount in decimal.
Resultado vender_copias(TDatos &datos, TCuentas &cuentas, const QString &login, const QString &concepto,
                        qint64 cantidad, qint64 num_copias, QString *error = nullptr);

// The scratch row udart holds the line (one row).
bool guardar_udart(TDatos &datos, const LineaVenta &linea, QString *error = nullptr);

} // namespace VentaCredito
