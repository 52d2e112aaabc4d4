#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Receipts on the receipt printer: the credentials of an account and one credit movement,
// plain Windows-1252 text with LF line ends followed by the printer's cut codes, sent as one
// raw job. A control character in a value, the header or the footer (a password a station
// set, a name) is printed as '?': only the cut codes reach the printer as commands. The
// settings window holds one and shows what it refuses.
class TRecibos
{
public:
    // The plain text of opciones.TXTCUENTA_INI and TXTCUENTA_FIN.
    QString cabecera;
    QString pie;

    // The receipt printer chosen: the entry equal to impresoratick among the printers
    // installed at loading (instaladas); none when it is not among them.
    void elegir(const QStringList &instaladas, const QString &impresoratick);
    bool hay_eleccion() const { return m_eleccion >= 0; }
    QString impresora() const { return m_instaladas.value(m_eleccion); }

    // Whether the application's printer is busy printing a report right now; a receipt asked
    // for meanwhile is refused with "ImpresoraOcupada" (none: never busy).
    std::function<bool()> ocupada;

    // The 15 codes of printer.ini, section ASCIICodes, keys Edit1 to Edit15.
    static QByteArray secuencia_corte();

    enum class Resultado { Impreso, SinEleccion, Error };
    // Sends the text and the cut sequence; on Error the reason is in error. SinEleccion: the
    // caller shows "conf_imp".
    Resultado imprimir_ticket(const QString &texto, QString *error = nullptr);
    Resultado imprimir_ticket_cuenta(const QString &login, const QString &password, const QString &credito,
                                     QString *error = nullptr);
    Resultado imprimir_ticket_movimiento(const QString &cuenta, const QString &fecha, const QString &hora,
                                         const QString &concepto, const QString &saldo_anterior,
                                         const QString &movimiento, const QString &saldo_final,
                                         QString *error = nullptr);

    // The two texts before the cut sequence.
    QString texto_cuenta(const QString &login, const QString &password, const QString &credito) const;
    QString texto_movimiento(const QString &cuenta, const QString &fecha, const QString &hora,
                             const QString &concepto, const QString &saldo_anterior,
                             const QString &movimiento, const QString &saldo_final) const;

    // The most bytes a receipt may take, cut sequence included.
    static constexpr int kMaximo = 3048;

private:
    QStringList m_instaladas;
    int m_eleccion = -1;
};
