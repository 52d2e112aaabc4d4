/*
 * Finds an account in the accounts grid by login or by name. The dialog shows the grid's own model
 * through the proxy m_filtro, with only the first two columns visible. Each change of the text or
 * of either combo refilters it, and the first visible row becomes current whenever none is.
 * buscar_cuenta remembers the grid's current login and runs the dialog. It then moves the grid to
 * the chosen login on OK, or back to the remembered one otherwise.
 */
#include "UFrmbusqcue.h"

#include "ModeloCuentas.h"
#include "RejillaCuentas.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFrmbusqcue::TFrmbusqcue(TModeloCuentas &cuentas, QWidget *parent)
    : QDialog(parent)
    , cmb_1(new QComboBox(this))
    , cmb_2(new QComboBox(this))
    , Editfiltro(new QLineEdit(this))
    , DBGridCuentas(new QTableView(this))
    , m_traductor(QStringLiteral("Frmbusqcue"))
{
    setObjectName(QStringLiteral("Frmbusqcue"));
    if (parent)
        setFont(parent->font());
    auto t = [this](const char *clave) { return m_traductor.text(QLatin1String(clave)); };
    setWindowTitle(t("Frmbusqcue"));
    cmb_1->setObjectName(QStringLiteral("cmb_1"));
    cmb_1->addItems({t("Login"), t("Nombre")});
    cmb_2->setObjectName(QStringLiteral("cmb_2"));
    cmb_2->addItems({t("empieza"), t("contiene")});
    Editfiltro->setObjectName(QStringLiteral("Editfiltro"));
    // The proxy wraps the grid's model itself rather than a second query.
    m_filtro.setSourceModel(&cuentas);
    DBGridCuentas->setObjectName(QStringLiteral("DBGridCuentas"));
    DBGridCuentas->setModel(&m_filtro);
    DBGridCuentas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridCuentas->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridCuentas->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridCuentas->verticalHeader()->hide();
    // Columns from 2 onward are hidden, leaving 0 and 1. login_actual reads column 0.
    for (int c = 2; c < cuentas.columnCount(); ++c)
        DBGridCuentas->hideColumn(c);
    DBGridCuentas->setColumnWidth(0, 80);
    DBGridCuentas->setColumnWidth(1, 197);
    DBGridCuentas->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    BtnAceptar = new QPushButton(t("BtnAceptar"), this);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnCancelar = new QPushButton(t("BtnCancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    BtnAceptar->setAutoDefault(true);
    BtnCancelar->setAutoDefault(false);

    auto *main = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    fila->addWidget(cmb_1);
    fila->addWidget(cmb_2);
    fila->addWidget(Editfiltro, 1);
    main->addLayout(fila);
    main->addWidget(DBGridCuentas, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BtnAceptar);
    botones->addWidget(BtnCancelar);
    main->addLayout(botones);

    Editfiltro->installEventFilter(this);
    DBGridCuentas->installEventFilter(this);
    connect(Editfiltro, &QLineEdit::textChanged, this, &TFrmbusqcue::EditfiltroChange);
    connect(cmb_1, &QComboBox::currentIndexChanged, this, &TFrmbusqcue::EditfiltroChange);
    connect(cmb_2, &QComboBox::currentIndexChanged, this, &TFrmbusqcue::EditfiltroChange);
    connect(BtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Rows that match come in while the texts are read: the first one becomes current.
    connect(&m_filtro, &QAbstractItemModel::rowsInserted, this, [this] {
        // Acts only when no row is current, so a row the user has picked is not moved.
        if (!DBGridCuentas->currentIndex().isValid() && m_filtro.rowCount() > 0)
            DBGridCuentas->setCurrentIndex(m_filtro.index(0, 0));
    });
    // Covers rows already present when the dialog opens, since rowsInserted fires only for later
    // ones.
    if (m_filtro.rowCount() > 0)
        DBGridCuentas->setCurrentIndex(m_filtro.index(0, 0));
}

void TFrmbusqcue::EditfiltroChange()
{
    // cmb_1 index 1 filters by name, any other by login. cmb_2 index 1 matches anywhere, any other
    // only at the start.
    m_filtro.filtrar(cmb_1->currentIndex() == 1 ? TFiltroCuentas::Nombre : TFiltroCuentas::Login,
                     cmb_2->currentIndex() == 1 ? TFiltroCuentas::Contiene : TFiltroCuentas::EmpiezaPor,
                     Editfiltro->text());
    // If the current row was filtered out, the first remaining row becomes current. With no match,
    // none is.
    if (!DBGridCuentas->currentIndex().isValid() && m_filtro.rowCount() > 0)
        DBGridCuentas->setCurrentIndex(m_filtro.index(0, 0));
}

QString TFrmbusqcue::login_actual() const
{
    const QModelIndex i = DBGridCuentas->currentIndex();
    // The view row is read through the proxy, so the login is the one the user sees in that row.
    return i.isValid() ? m_filtro.index(i.row(), 0).data().toString() : QString();
}

bool TFrmbusqcue::eventFilter(QObject *objeto, QEvent *evento)
{
    // Enter in the filter or in the grid only moves focus to OK instead of accepting. A second
    // Enter then presses the focused button.
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            BtnAceptar->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TFrmbusqcue::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus starts in the filter, so typing begins the search at once.
    Editfiltro->setFocus();
}

void buscar_cuenta(QWidget *parent, TRejillaCuentas &rejilla)
{
    // The grid's login is kept, so Cancel, or OK with no row current, can return the grid to it.
    const QString anterior = rejilla.login_actual();
    TFrmbusqcue dialogo(rejilla.modelo(), parent);
    const bool ok = dialogo.exec() == QDialog::Accepted;
    const QString elegida = dialogo.login_actual();
    // ir_a is called on both outcomes, restoring the earlier account when nothing was chosen.
    rejilla.ir_a(ok && !elegida.isEmpty() ? elegida : anterior);
}
