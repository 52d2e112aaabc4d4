#include "Columnas.h"

#include "Escritorio.h"
#include "IniFile.h"
#include "ModeloPuestos.h"
#include "Paths.h"
#include "RejillaSupervision.h"
#include "VistaContenido.h"
#include "VistaPuestos.h"

#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>

namespace {

const QString kColumnSort = QStringLiteral("ColumnSort");
const QString kSort = QStringLiteral("Sort");
const QString kCabeceraSupervision = QStringLiteral("JvContenidoHeaderStringGrid0");
const QString kGridCuentas = QStringLiteral("JvContenidoDBGridCuentas0");

QString ancho(int i)
{
    return QStringLiteral("Width%1").arg(i);
}

bool es_puestos(ModoContenido modo)
{
    return modo == ModoContenido::PuestosIP || modo == ModoContenido::PuestosHost;
}

// A station's caption ("  12") as a number.
int numero(const QString &s)
{
    return s.trimmed().toInt();
}

} // namespace

namespace Columnas {

DisposicionColumnas leer(const IniFile &ini, const QString &seccion, int n, bool con_marca)
{
    DisposicionColumnas d;
    const int columna = con_marca ? ini.readInteger(seccion, kColumnSort, 0) : -1;
    int marca = con_marca ? ini.readInteger(seccion, kSort, -1) : -1;
    if (marca != 0 && marca != 1)
        marca = -1;
    for (int i = 0; i < n; ++i) {
        d.anchos.append(ini.readInteger(seccion, ancho(i), 50));
        if (con_marca)
            d.marcas.append(i == columna ? marca : -1);
    }
    return d;
}

void guardar(IniFile &ini, const QString &seccion, const DisposicionColumnas &d)
{
    for (qsizetype i = 0; i < d.anchos.size(); ++i)
        ini.writeInteger(seccion, ancho(int(i)), d.anchos.at(i));
    for (qsizetype i = 0; i < d.marcas.size(); ++i) {
        if (d.marcas.at(i) != -1) {
            ini.writeInteger(seccion, kColumnSort, int(i));
            ini.writeInteger(seccion, kSort, d.marcas.at(i));
        }
    }
}

QString seccion_contenido(ModoContenido modo)
{
    int n = -1;
    switch (modo) {
    case ModoContenido::PuestosIP:
    case ModoContenido::PuestosHost: n = 0; break;
    case ModoContenido::Movimientos: n = 1; break;
    case ModoContenido::Parametros: n = 2; break;
    case ModoContenido::Operadores: n = 3; break;
    case ModoContenido::Informes: n = 4; break;
    default: return {};
    }
    return QStringLiteral("JvContenidoListView%1").arg(n);
}

bool clic_columna(ModoContenido modo, QList<int> &marcas, int columna)
{
    if (modo == ModoContenido::Parametros || modo == ModoContenido::Informes || modo == ModoContenido::Movimientos)
        return false;
    if (columna < 0 || columna >= marcas.size())
        return false;
    for (qsizetype i = 0; i < marcas.size(); ++i) {
        if (i == columna)
            marcas[i] = marcas.at(i) == 0 ? 1 : 0;
        else
            marcas[i] = -1;
    }
    return true;
}

int codigo_orden(const QList<int> &marcas)
{
    for (qsizetype i = 0; i < marcas.size(); ++i) {
        if (marcas.at(i) == 0)
            return int(i) * 10 + 1;
        if (marcas.at(i) == 1)
            return int(i) * 10;
    }
    return -1;
}

int comparar_filas(ModoContenido modo, const QStringList &a, const QStringList &b, int codigo)
{
    const int columna = codigo / 10;
    const bool descendente = codigo % 10 != 1;
    int r = 0;
    if (modo == ModoContenido::Operadores) {
        r = QString::compare(a.value(0), b.value(0), Qt::CaseInsensitive);
    } else if (es_puestos(modo)) {
        if (columna == 0) {
            const int x = numero(a.value(0));
            const int y = numero(b.value(0));
            r = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            r = QString::compare(a.value(columna), b.value(columna), Qt::CaseInsensitive);
        }
    } else {
        return 0;
    }
    return descendente ? -r : r;
}

} // namespace Columnas

void TColumnas::leer_columnas(const IniFile &ini, QHeaderView &cabecera, const QString &seccion,
                              const std::function<void(int, int)> &poner_marca)
{
    const DisposicionColumnas d = Columnas::leer(ini, seccion, cabecera.count(), bool(poner_marca));
    for (qsizetype i = 0; i < d.anchos.size(); ++i)
        cabecera.resizeSection(int(i), d.anchos.at(i));
    for (qsizetype i = 0; i < d.marcas.size(); ++i)
        poner_marca(int(i), d.marcas.at(i));
}

void TColumnas::guardar_columnas(IniFile &ini, const QHeaderView &cabecera, const QString &seccion,
                                 const std::function<int(int)> &marca)
{
    DisposicionColumnas d;
    for (int i = 0; i < cabecera.count(); ++i) {
        d.anchos.append(cabecera.isSectionHidden(i) ? 0 : cabecera.sectionSize(i));
        if (marca)
            d.marcas.append(marca(i));
    }
    Columnas::guardar(ini, seccion, d);
}

void TColumnas::leer_columnas_contenido()
{
    const QString seccion = Columnas::seccion_contenido(m_lista.modo());
    if (seccion.isEmpty())
        return;
    const IniFile ini(Paths::configIni());
    m_lista.poner_disposicion(Columnas::leer(ini, seccion, m_lista.columnas(), true));
}

void TColumnas::guardar_columnas_contenido()
{
    const QString seccion = Columnas::seccion_contenido(m_lista.modo());
    if (seccion.isEmpty())
        return;
    IniFile ini(Paths::configIni());
    Columnas::guardar(ini, seccion, m_lista.disposicion());
}

void TColumnas::leer_cabecera_supervision()
{
    if (!m_rejilla)
        return;
    const IniFile ini(Paths::configIni());
    TModeloPuestos *modelo = m_rejilla->modelo();
    QHeaderView &cabecera = *m_rejilla->cabecera();
    const DisposicionColumnas d = Columnas::leer(ini, kCabeceraSupervision, cabecera.count(), true);
    for (qsizetype i = 0; i < d.anchos.size() && size_t(i) < m_rejilla->anchos_cabecera.size(); ++i)
        m_rejilla->anchos_cabecera[size_t(i)] = d.anchos.at(i);
    for (qsizetype i = 0; i < d.marcas.size(); ++i)
        modelo->poner_marca(int(i), d.marcas.at(i));
    m_rejilla->aplicar_anchos_cabecera();
}

void TColumnas::guardar_cabecera_supervision()
{
    if (!m_rejilla)
        return;
    m_rejilla->aplicar_anchos_cabecera();
    IniFile ini(Paths::configIni());
    TModeloPuestos *modelo = m_rejilla->modelo();
    DisposicionColumnas d;
    for (int i = 0; i < m_rejilla->cabecera()->count(); ++i) {
        d.anchos.append(size_t(i) < m_rejilla->anchos_cabecera.size() ? m_rejilla->anchos_cabecera[size_t(i)]
                                                                       : m_rejilla->cabecera()->sectionSize(i));
        d.marcas.append(modelo->marca(i));
    }
    Columnas::guardar(ini, kCabeceraSupervision, d);
}

void TColumnas::leer_columnas_cuentas()
{
    if (!m_grid)
        return;
    const IniFile ini(Paths::configIni());
    leer_columnas(ini, *m_grid->horizontalHeader(), kGridCuentas, {});
}

void TColumnas::guardar_columnas_cuentas()
{
    if (!m_grid)
        return;
    IniFile ini(Paths::configIni());
    guardar_columnas(ini, *m_grid->horizontalHeader(), kGridCuentas, {});
}

void TColumnas::predeterminadas(QTreeWidget *arbol_supervision, QWidget *mensajes)
{
    for (int i = 0; i < m_lista.columnas(); ++i)
        m_lista.setAnchoColumna(i, 100);
    {
        IniFile ini(Paths::configIni());
        Escritorio::guardar_columnas_predeterminadas(ini);
    }
    if (m_rejilla) {
        QHeaderView *cabecera = m_rejilla->cabecera();
        cabecera->setMinimumSectionSize(3);
        for (int i = 0; i < cabecera->count(); ++i)
            cabecera->resizeSection(i, 100);
        m_rejilla->anchos_cabecera.fill(100);
        m_rejilla->modelo()->poner_marca(2, -1);
        m_rejilla->modelo()->poner_marca(3, -1);
        if (m_rejilla->vista()->isVisible()) {
            const QTreeWidgetItem *actual = arbol_supervision->currentItem();
            if (arbol_supervision->topLevelItemCount() > 0 && actual != arbol_supervision->topLevelItem(0))
                arbol_supervision->setCurrentItem(arbol_supervision->topLevelItem(0));
            else
                m_rejilla->JvContenidoHeaderStringGridSectionClick(2);
        }
        guardar_cabecera_supervision();
    }
    if (m_grid) {
        QHeaderView *cabecera = m_grid->horizontalHeader();
        for (int i = 0; i < 2 && i < cabecera->count(); ++i)
            cabecera->resizeSection(i, 100);
        guardar_columnas_cuentas();
    }
    if (mensajes) {
        if (auto *chat = mensajes->findChild<QTreeView *>(QStringLiteral("JvListViewMensajes"))) {
            chat->header()->resizeSection(0, 120);
            chat->header()->resizeSection(1, 100);
        }
    }
}
