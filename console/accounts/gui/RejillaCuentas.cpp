/*
 * Shows the account list as a read-only, single-row-selection table over TModeloCuentas, with a
 * label under it counting the accounts. TGridCuentas re-emits mouse presses and double clicks as
 * signals for the account actions. TRejillaCuentas reloads the model in the stored order, keeps or
 * restores the current row, and holds the marked logins, which each reload clears. The headings,
 * type names and count label are re-translated on each language change.
 */
#include "RejillaCuentas.h"
#include "Latin1.h"

#include "LanguageFile.h"
#include "Umdatos.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

void TGridCuentas::mousePressEvent(QMouseEvent *event)
{
    // The base handler runs first, so the current row has already moved when pulsada is emitted.
    QTableView::mousePressEvent(event);
    emit pulsada();
}

void TGridCuentas::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    emit dobleClic();
}

TRejillaCuentas::TRejillaCuentas(const LanguageFile &traductor, TDatos &datos, QWidget *parent)
    : QWidget(parent), m_traductor(traductor), m_datos(datos)
{
    setObjectName(L("JvContenidoPanelDBGridCuentas"));
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    m_grid = new TGridCuentas(this);
    m_grid->setObjectName(L("JvContenidoDBGridCuentas"));
    // The order starts at 0; ordenar writes each new order into this property.
    m_grid->setProperty("Tag", 0);
    m_grid->setModel(&m_modelo);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->setWordWrap(false);
    // Rows of one height, so that a hundred thousand rows scroll without measuring any.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // For example, a 16-pixel font height gives 20-pixel rows.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    capa->addWidget(m_grid, 1);
    m_label = new QLabel(this);
    m_label->setObjectName(L("LabelCuentasActuales"));
    m_label->setContentsMargins(4, 2, 4, 2);
    capa->addWidget(m_label);
    aplicar_textos();
    connect(&ActiveLanguage::instance(), &ActiveLanguage::changed, this, &TRejillaCuentas::aplicar_textos);
}

void TRejillaCuentas::aplicar_textos()
{
    m_modelo.setCabeceras({m_traductor.text(L("Login")), m_traductor.text(L("Nombre")),
                           m_traductor.text(L("Tipo")), m_traductor.text(L("Tarifa")),
                           m_traductor.text(L("Escritorio")), m_traductor.text(L("CreditoTiempo")),
                           m_traductor.text(L("CreditoCopias"))});
    m_modelo.setNombresTipo({m_traductor.text(L("TipoCuenta0")), m_traductor.text(L("TipoCuenta1")),
                             m_traductor.text(L("TipoCuenta2"))});
    // m_cuenta keeps the last count, so a language change redraws the label without counting
    // again.
    contar_cuentas(m_cuenta);
}

bool TRejillaCuentas::abrir(QString *error, const QString &login)
{
    // The login and row are taken before the model reloads, while the grid still shows the old
    // data.
    const QString actual = login.isEmpty() ? login_actual() : login;
    const int fila = m_grid->currentIndex().row();
    m_modelo.setOrden(orden() == 1 ? TModeloCuentas::PorNombre : TModeloCuentas::PorLogin);
    // Each reload forgets the marks.
    m_marcas.clear();
    if (!m_modelo.abrir(m_datos, error))
        return false;
    int nueva = m_modelo.fila_de(actual);
    // An account that went away leaves the current row where it was.
    if (nueva < 0 && filas() > 0)
        nueva = qBound(0, fila, filas() - 1);
    if (nueva >= 0)
        m_grid->setCurrentIndex(m_modelo.index(nueva, 0));
    return true;
}

bool TRejillaCuentas::ordenar(int orden, QString *error)
{
    // The property is set before reloading, since abrir chooses the model's order from orden().
    m_grid->setProperty("Tag", orden);
    return abrir(error);
}

QString TRejillaCuentas::login_actual() const
{
    const QModelIndex i = m_grid->currentIndex();
    // Without a current index the first row's login is used, or an empty string when there are no
    // rows.
    if (!i.isValid())
        return filas() > 0 ? m_modelo.login(0) : QString();
    return m_modelo.login(i.row());
}

void TRejillaCuentas::ir_a(const QString &login)
{
    const int fila = m_modelo.fila_de(login);
    // A login not in the model leaves the current row where it was.
    if (fila >= 0)
        m_grid->setCurrentIndex(m_modelo.index(fila, 0));
}

void TRejillaCuentas::contar_cuentas(qint64 n)
{
    m_cuenta = n;
    m_label->setText(m_traductor.text(L("cuentasexistentes")) + QString::number(n));
}
