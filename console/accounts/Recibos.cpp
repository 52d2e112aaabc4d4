#include "Recibos.h"

#include "Clock.h"
#include "Cp1252.h"
#include "Impresoras.h"
#include "IniFile.h"
#include "LanguageFile.h"
#include "Paths.h"
#include "TextosFecha.h"

namespace {

QString texto(const char *clave)
{
    static const LanguageFile idioma(QStringLiteral("frmopciones"));
    return idioma.text(QString::fromLatin1(clave));
}

const QString kRegla = QString(40, QLatin1Char('-'));

} // namespace

void TRecibos::elegir(const QStringList &instaladas, const QString &impresoratick)
{
    m_instaladas = instaladas;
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
    if (Impresoras::instaladas(&motivo).isEmpty()) {
        if (error)
            *error = texto("NoImpresora");
        return Resultado::Error;
    }
    if (ocupada && ocupada()) {
        if (error)
            *error = texto("ImpresoraOcupada");
        return Resultado::Error;
    }
    const QByteArray datos = Cp1252::fromUnicode(texto_recibo) + secuencia_corte();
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
    return cabecera + lf + lf + QStringLiteral("FECHA: ")
        + TextosFecha::fecha_hora(Clock::current().now().toLocalTime()) + lf + lf + kRegla + lf + lf
        + texto("Cuenta") + QStringLiteral(" :             ") + login + lf + texto("Password")
        + QStringLiteral(" :          ") + password + lf + texto("CredTiempo") + QStringLiteral("  : ") + credito
        + lf + lf + kRegla + lf + lf + lf + pie;
}

QString TRecibos::texto_movimiento(const QString &cuenta, const QString &fecha, const QString &hora,
                                   const QString &concepto, const QString &saldo_anterior,
                                   const QString &movimiento, const QString &saldo_final) const
{
    const QString lf = QStringLiteral("\n");
    return cabecera + lf + texto("ESTADO") + cuenta + lf + texto("FECHA") + fecha + QStringLiteral("  ") + hora
        + lf + lf + texto("CONCEPTO") + concepto + lf + lf + texto("SALDO_ANT").leftJustified(27) + saldo_anterior
        + lf + texto("MOVIMIENTO").leftJustified(27) + movimiento + lf + texto("SALDOACTUAL").leftJustified(27)
        + saldo_final + lf + lf + pie;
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
