/*
 * Builds the two receipt texts from the header, the footer, language texts and values, and sends
 * one to the chosen receipt printer as a raw job. The text has its control characters filtered
 * out, is encoded as Windows-1252, and is followed by the cut codes from printer.ini. elegir must
 * run first: with no printer chosen, imprimir_ticket returns SinEleccion before checking anything
 * else.
 */
#include "Recibos.h"

#include "Clock.h"
#include "ControlChars.h"
#include "Cp1252.h"
#include "Impresoras.h"
#include "IniFile.h"
#include "LanguageFile.h"
#include "Paths.h"
#include "TextosFecha.h"

namespace {

QString texto(const char *clave)
{
    // Loaded once, on the first text asked for, and shared by every receipt after it.
    static const LanguageFile idioma(QStringLiteral("frmopciones"));
    return idioma.text(QString::fromLatin1(clave));
}

const QString kRegla = QString(40, QLatin1Char('-'));

// A value on a receipt is one piece of text: no byte of it reaches the printer as a command.
QString v(const QString &valor)
{
    return ControlChars::replaced(valor);
}

// The header and the footer keep their own line breaks.
QString lineas(const QString &texto)
{
    return ControlChars::replaced(texto, true);
}

} // namespace

void TRecibos::elegir(const QStringList &instaladas, const QString &impresoratick)
{
    m_instaladas = instaladas;
    // indexOf gives -1 when the name is not installed, which leaves no choice.
    m_eleccion = int(instaladas.indexOf(impresoratick));
}

QByteArray TRecibos::secuencia_corte()
{
    const IniFile ini(Paths::printerIni());
    QByteArray codigos;
    for (int n = 1; n <= 15; ++n)
        codigos += char(quint8(ini.readInteger(QStringLiteral("ASCIICodes"), QStringLiteral("Edit%1").arg(n), 0)));
    return codigos;
}

TRecibos::Resultado TRecibos::imprimir_ticket(const QString &texto_recibo, QString *error)
{
    if (!hay_eleccion())
        return Resultado::SinEleccion;
    QString motivo;
    // The installed printers are checked again at each print, apart from the list elegir kept; the
    // reason left in motivo is not passed on.
    if (Impresoras::instaladas(&motivo).isEmpty()) {
        if (error)
            *error = texto("NoImpresora");
        return Resultado::Error;
    }
    // Without an ocupada function the printer never counts as busy.
    if (ocupada && ocupada()) {
        if (error)
            *error = texto("ImpresoraOcupada");
        return Resultado::Error;
    }
    // Only the cut sequence may carry the printer's commands.
    const QByteArray datos = Cp1252::fromUnicode(lineas(texto_recibo)) + secuencia_corte();
    // The limit counts the encoded text plus the 15 cut bytes, so the text itself may take up to
    // 3033 bytes.
    if (datos.size() > kMaximo) {
        if (error)
            *error = QStringLiteral("Ticket too long...");
        return Resultado::Error;
    }
    if (!Impresoras::imprimir_crudo(impresora(), QStringLiteral("Tarvenol ticket"), datos, error))
        return Resultado::Error;
    return Resultado::Impreso;
}

QString TRecibos::texto_cuenta(const QString &login, const QString &password, const QString &credito) const
{
    const QString lf = QStringLiteral("\n");
    // The date is the local time at which the text is built, taken from Clock.
    return lineas(cabecera) + lf + lf + QStringLiteral("FECHA: ")
        + TextosFecha::fecha_hora(Clock::current().now().toLocalTime()) + lf + lf + kRegla + lf + lf
        + texto("Cuenta") + QStringLiteral(" :             ") + v(login) + lf + texto("Password")
        + QStringLiteral(" :          ") + v(password) + lf + texto("CredTiempo") + QStringLiteral("  : ")
        + v(credito) + lf + lf + kRegla + lf + lf + lf + lineas(pie);
}

QString TRecibos::texto_movimiento(const QString &cuenta, const QString &fecha, const QString &hora,
                                   const QString &concepto, const QString &saldo_anterior,
                                   const QString &movimiento, const QString &saldo_final) const
{
    const QString lf = QStringLiteral("\n");
    // Labels are padded to 27 characters so the three balance values start in one column.
    return lineas(cabecera) + lf + texto("ESTADO") + v(cuenta) + lf + texto("FECHA") + v(fecha)
        + QStringLiteral("  ") + v(hora) + lf + lf + texto("CONCEPTO") + v(concepto) + lf + lf
        + texto("SALDO_ANT").leftJustified(27) + v(saldo_anterior) + lf + texto("MOVIMIENTO").leftJustified(27)
        + v(movimiento) + lf + texto("SALDOACTUAL").leftJustified(27) + v(saldo_final) + lf + lf + lineas(pie);
}

TRecibos::Resultado TRecibos::imprimir_ticket_cuenta(const QString &login, const QString &password,
                                                     const QString &credito, QString *error)
{
    return imprimir_ticket(texto_cuenta(login, password, credito), error);
}

TRecibos::Resultado TRecibos::imprimir_ticket_movimiento(const QString &cuenta, const QString &fecha,
                                                         const QString &hora, const QString &concepto,
                                                         const QString &saldo_anterior,
                                                         const QString &movimiento, const QString &saldo_final,
                                                         QString *error)
{
    return imprimir_ticket(texto_movimiento(cuenta, fecha, hora, concepto, saldo_anterior, movimiento, saldo_final),
                           error);
}
