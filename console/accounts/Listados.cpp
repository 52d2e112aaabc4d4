#include "Listados.h"

#include "TextosFecha.h"

#include "Database.h"
#include "DuracionTexto.h"
#include "InformesActividad.h"

#include "Paths.h"

#include <QLocale>

namespace Listados {

const QList<Tipo> &tipos()
{
    static const QList<Tipo> t = {
        {2, "Item2", "Tab2", "LISTACT"},     {3, "Item3", "Tab3", "LISTCUE"},
        {5, "Item5", "Tab5", "LISTMOV"},     {13, "Item13", "Tab5", "LISTMOV"},
        {12, "Item12", "Tab12", "INFESTPUE"}, {11, "Item11", "Tab11", "INFESTCLI"},
    };
    return t;
}

QString columna_derecho(int codigo)
{
    switch (codigo) {
    case 2: return QStringLiteral("LISTACT");
    case 3: return QStringLiteral("LISTCUE");
    case 5:
    case 13: return QStringLiteral("LISTMOV");
    case 11: return QStringLiteral("INFESTCLI");
    case 12: return QStringLiteral("INFESTPUE");
    case kDisenar: return QStringLiteral("DISINFORMES");
    }
    return {};
}

Permiso consultar_permiso(Database &db, const QString &operador, int codigo)
{
    const QString columna = columna_derecho(codigo);
    if (columna.isEmpty())
        return Permiso::Concedido;
    // The column is one of the code's own names; the operator's name is bound and compared
    // with its letter case.
    Statement fila = db.query(QStringLiteral("SELECT [%1] FROM operadores WHERE NOMBRE = ? COLLATE BINARY "
                                             "ORDER BY ID LIMIT 1")
                                  .arg(columna),
                              {operador});
    if (!fila.next())
        return Permiso::SinOperador;
    return fila.boolValue(0) ? Permiso::Concedido : Permiso::Denegado;
}

QString texto_orden(const QStringList &orden)
{
    QStringList claves;
    for (const QString &item : orden) {
        const QString codigo = item.left(2);
        if (codigo == QLatin1String("01"))
            claves << QStringLiteral("Login ASC");
        else if (codigo == QLatin1String("02"))
            claves << QStringLiteral("Nombre ASC");
        else if (codigo == QLatin1String("03"))
            claves << QStringLiteral("BonoTiempo ASC");
        else if (codigo == QLatin1String("04"))
            claves << QStringLiteral("Alta ASC");
        else if (codigo == QLatin1String("05"))
            claves << QStringLiteral("Ultima ASC");
    }
    return claves.join(QStringLiteral(", "));
}

Consulta consulta_cuentas(const QStringList &orden)
{
    Consulta c{QStringLiteral("SELECT * FROM cuentas WHERE tipo <> ?"), {QStringLiteral("9")}};
    const QString texto = texto_orden(orden);
    if (!texto.isEmpty())
        c.sql += QStringLiteral(" ORDER BY ") + texto;
    return c;
}

Consulta consulta_movimientos(int tipo, bool todas, const QString &login, Movimientos filtro, int desde,
                              int hasta)
{
    Consulta c;
    if (todas) {
        c.sql = QStringLiteral("SELECT movcuentas.* FROM movcuentas, cuentas WHERE (movcuentas.fecha BETWEEN ? AND ?)"
                               " AND movcuentas.cuenta = cuentas.login AND cuentas.tipo <> ?");
        c.valores = {desde, hasta, QStringLiteral("9")};
    } else {
        c.sql = QStringLiteral("SELECT movcuentas.* FROM movcuentas WHERE movcuentas.fecha BETWEEN ? AND ?"
                               " AND CUENTA = ?");
        c.valores = {desde, hasta, login};
    }
    if (filtro == Movimientos::Cargos)
        c.sql += QStringLiteral(" AND (SALDOTI_ANT_BONO > SALDOTI_FIN_BONO)");
    else if (filtro == Movimientos::Abonos)
        c.sql += QStringLiteral(" AND (SALDOTI_ANT_BONO < SALDOTI_FIN_BONO)");
    c.sql += QStringLiteral(" AND movcuentas.tipomov <> ?");
    c.valores << (tipo == 5 ? 1 : 0);
    c.sql += QStringLiteral(" ORDER BY movcuentas.ID");
    return c;
}

std::shared_ptr<QueryPipeline> ejecutar(Database &db, const Consulta &consulta, QString *error)
{
    Statement st = db.query(consulta.sql, consulta.valores);
    auto pipeline = std::make_shared<QueryPipeline>();
    pipeline->name = QStringLiteral("DBSource");
    if (!st.ok() || !pipeline->read(st, error)) {
        if (error && error->isEmpty())
            *error = st.ok() ? db.lastError() : st.error();
        return nullptr;
    }
    return pipeline;
}

QString plantilla(int tipo, bool opcion)
{
    switch (tipo) {
    case 2: return QStringLiteral("actividad_01.rtm");
    case 3: return opcion ? QStringLiteral("cuentas_02.rtm") : QStringLiteral("cuentas_01.rtm");
    case 5: return QStringLiteral("movcuentas_01.rtm");
    case 13: return QStringLiteral("movcuentas_02.rtm");
    case 11: return opcion ? QStringLiteral("estclientes_03.rtm") : QStringLiteral("estclientes_02.rtm");
    case 12: return QStringLiteral("estpuestos_01.rtm");
    }
    return {};
}

void enlazar_manejadores(Report &report, int tipo)
{
    report.bindHandler(QStringLiteral("ppDBText32Format"), [](QString &text, const ReportContext &ctx) {
        const QVariant tipoCuenta = ctx.value(QStringLiteral("Tipo"));
        if (!tipoCuenta.isValid())
            return;
        text = tipoCuenta.toString() == QLatin1String("2")
                   ? segundos_a_texto(qint32(ctx.value(QStringLiteral("BonoTiempo")).toLongLong()))
                   : QStringLiteral("---");
    });
    report.bindHandler(QStringLiteral("ppDBText1Format"), [](QString &text, const ReportContext &ctx) {
        const QVariant activo = ctx.value(QStringLiteral("BonoCopias_Act"));
        if (!activo.isValid())
            return;
        text = activo.toLongLong() != 0 ? QString::number(ctx.value(QStringLiteral("BonoCopias")).toLongLong())
                                        : QStringLiteral("---");
    });
    auto saldo = [tipo](const char *campo) {
        return [tipo, campo](QString &text, const ReportContext &ctx) {
            const QVariant v = ctx.value(QLatin1String(campo));
            if (!v.isValid() || v.isNull())
                return;
            const qint64 n = v.toLongLong();
            if (tipo == 13)
                text = QString::number(n);
            else
                text = n < 0 ? QStringLiteral("---") : segundos_a_texto(qint32(n));
        };
    };
    report.bindHandler(QStringLiteral("ppDBText46Format"), saldo("SALDOTI_ANT_BONO"));
    report.bindHandler(QStringLiteral("ppDBText48Format"), saldo("SALDOTI_FIN_BONO"));
    report.bindHandler(QStringLiteral("ppDBText22Format"), [](QString &text, const ReportContext &ctx) {
        const QVariant v = ctx.value(QStringLiteral("HORA"));
        if (v.isNull() || !v.isValid())
            return;
        const qint64 s = ((v.toLongLong() % 86400) + 86400) % 86400;
        text = QStringLiteral("%1:%2:%3")
                   .arg(s / 3600, 2, 10, QLatin1Char('0'))
                   .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
                   .arg(s % 60, 2, 10, QLatin1Char('0'));
    });
    report.bindHandler(QStringLiteral("Est_cli_GetText"), [](QString &text, const ReportContext &) {
        bool ok = false;
        const qint64 s = text.toLongLong(&ok);
        if (ok)
            text = InformesActividad::Est_cli_GetText(s);
    });
}

bool preparar(Report &report, int tipo, bool opcion, std::shared_ptr<ReportPipeline> pipeline,
              const QDate &desde, const QDate &hasta, QString *error)
{
    if (!report.load(Paths::resolveIn(Paths::reportsFolder(), plantilla(tipo, opcion)), error))
        return false;
    report.setPipeline(std::move(pipeline));
    if (!report.checkFields(error))
        return false;
    enlazar_manejadores(report, tipo);
    if (tipo == 5 || tipo == 13 || tipo == 11 || tipo == 12) {
        report.setText(QStringLiteral("ppDate1"), fecha_corta(desde));
        report.setText(QStringLiteral("ppDate2"), fecha_corta(hasta));
    }
    if ((tipo == 11 && !opcion) || tipo == 12) {
        for (ReportComponent *c : report.calcsByField(QStringLiteral("SumaDeTiempo"))) {
            c->onGetText = QStringLiteral("Est_cli_GetText");
            if (tipo == 12 && !report.reportTemplate().groups.isEmpty())
                c->reset = report.reportTemplate().groups.first().breakField;
        }
    }
    return true;
}

QString fecha_corta(const QDate &fecha)
{
    return TextosFecha::fecha_corta(fecha);
}

} // namespace Listados
