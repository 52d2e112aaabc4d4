/*
 * Fills the shared content list for four views: stations, operators, settings pages and reports.
 * Each view builds its rows from the data module or the language file and passes them to
 * TVistaContenido::mostrar with a mode, a style and captioned columns. Only the station and
 * operator lists allow header sorting.
 */
#include "VistasLista.h"

#include "Iconos.h"
#include "LanguageFile.h"
#include "Umdatos.h"
#include "VistaContenido.h"

namespace {

QIcon contenido(int i)
{
    return TIconos::principal().icono(TIconos::Contenido, i);
}

QString blanco(const QString &s)
{
    // Empty cell texts are shown as a single space.
    return s.isEmpty() ? QStringLiteral(" ") : s;
}

} // namespace

QString TVistaLista::t(const char *clave) const
{
    return m_traductor.text(QString::fromLatin1(clave));
}

void TVistaEquipos::mostrar(TDatos *datos, qint32 grupo)
{
    // Without a data module the list shows IP mode with no rows.
    const bool host = datos && datos->opcion(QStringLiteral("Host")).toInt() != 0;
    QList<FilaContenido> filas;
    if (datos) {
        for (const TDatos::FilaPuesto &p : datos->puestos_vista(grupo))
            filas.append({{QStringLiteral("  ") + QString::number(p.npuesto), blanco(p.ip), blanco(p.host),
                           t(p.libre ? "Tipo_puesto1" : "Tipo_puesto2"), blanco(p.nombre_grupo)},
                          contenido(0), QVariant(p.npuesto)});
    }
    m_lista.mostrar(host ? ModoContenido::PuestosHost : ModoContenido::PuestosIP, false,
                    {{t("Equipo"), 50}, {t("IP"), 100}, {t("Host"), 100}, {t("Tipo"), 170}, {t("Grupo"), 100}},
                    true, std::move(filas));
    // Only one address column shows: with the Host option on, IP gets width 0 (hidden) and Host
    // gets 100, and the reverse when it is off.
    m_lista.setAnchoColumna(1, host ? 0 : 100);
    m_lista.setAnchoColumna(2, host ? 100 : 0);
}

void TVistaOperadores::mostrar(TDatos *datos)
{
    QList<FilaContenido> filas;
    if (datos) {
        for (const TDatos::Elemento &o : datos->operadores_vista())
            filas.append({{o.nombre}, contenido(11), QVariant(o.id)});
    }
    m_lista.mostrar(ModoContenido::Operadores, false, {{t("Nombre"), 290}}, true, std::move(filas));
}

void TVistaParametros::mostrar()
{
    // The text of key parametrosN names settings page N: each item opens the page it names,
    // wherever it stands in the list.
    QList<FilaContenido> filas;
    // Pictures start at 2 and rise by one for each item in list order, so page 8, in fifth place,
    // gets picture 6.
    int imagen = 2;
    for (int pagina : {0, 1, 2, 3, 4, 8, 5, 6, 7}) {
        const QString clave = QStringLiteral("parametros%1").arg(pagina);
        filas.append({{m_traductor.text(clave)}, contenido(imagen++), QVariant(pagina)});
    }
    m_lista.mostrar(ModoContenido::Parametros, true, {{t("Opcion"), 290}}, false, std::move(filas));
}

void TVistaInformes::mostrar()
{
    QList<FilaContenido> filas;
    for (const char *k : {"informe0", "informe1", "informe2", "informe5", "informe4", "informe3"})
        filas.append({{t(k)}, contenido(12), QVariant()});
    m_lista.mostrar(ModoContenido::Informes, true, {{t("Nombre"), 290}}, false, std::move(filas));
}
