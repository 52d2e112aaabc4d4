#include "UFrmWol.h"

#include "Unpuestos.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Labels start hidden; the caller shows the one that fits the run, as the station editor does with
// lbl_one.
QLabel *etiqueta(QWidget *parent, const char *nombre, const QString &texto)
{
    auto *l = new QLabel(texto, parent);
    l->setObjectName(QLatin1String(nombre));
    l->setWordWrap(true);
    l->hide();
    return l;
}

} // namespace

TFrmWol::TFrmWol(TDatos &datos, QWidget *parent) : QDialog(parent), m_datos(datos), m_texts(QStringLiteral("FrmWol"))
{
    setObjectName(QStringLiteral("FrmWol"));
    setWindowTitle(texto("Caption"));
    if (parent)
        setFont(parent->font());
    lbl_one = etiqueta(this, "lbl_one", texto("lbl_one"));
    lbl_all = etiqueta(this, "lbl_all", texto("lbl_all"));
    lbl_wol_one = etiqueta(this, "lbl_wol_one", texto("lbl_wol_one"));
    lbl_wol = etiqueta(this, "lbl_wol", texto("lbl_wol"));
    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    BtnOK = new QPushButton(texto("BtnOK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnCancel = new QPushButton(texto("BtnCancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(BtnOK, &QPushButton::clicked, this, &TFrmWol::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmWol::BtnCancelClick);
    // The worker's two signals are the only way results reach the dialog; both handlers run on the
    // dialog's thread through these connections.
    connect(&m_trabajo, &TTrabajoWol::resultado, this, &TFrmWol::resultado);
    connect(&m_trabajo, &TTrabajoWol::terminado, this, &TFrmWol::fin);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BtnOK);
    botones->addWidget(BtnCancel);
    auto *layout = new QVBoxLayout(this);
    for (QLabel *l : {lbl_one, lbl_all, lbl_wol_one, lbl_wol})
        layout->addWidget(l);
    layout->addWidget(TreeView, 1);
    layout->addLayout(botones);
    resize(420, 320);
}

TFrmWol::~TFrmWol()
{
    // The worker is stopped while the dialog is still whole, before its members are torn down.
    m_trabajo.detener();
}

void TFrmWol::showEvent(QShowEvent *event)
{
    // Each showing starts with an empty log, even when the same dialog object is shown again.
    TreeView->clear();
    QDialog::showEvent(event);
}

void TFrmWol::done(int r)
{
    // Closed in any way: the worker ends first.
    m_trabajo.detener();
    QDialog::done(r);
}

void TFrmWol::BtnOKClick()
{
    // A second OK stops the running pass and starts over; clear() also deletes the old m_arriba,
    // which is replaced just below.
    m_trabajo.detener();
    TreeView->clear();
    BtnCancel->setText(texto("cancel1"));
    m_arriba = new QTreeWidgetItem(TreeView, {texto("Habilitando")});
    QList<PuestoWol> puestos;
    if (modo == TTrabajoWol::Modo::Despertar)
        puestos = todos ? TTrabajoWol::filas_despertar(m_datos, grupo, 0)
                        : TTrabajoWol::filas_despertar(m_datos, -1, registro);
    else
        puestos = TTrabajoWol::filas_descubrir(m_datos, registro > 0 ? QList<qint32>{registro} : numeros);
    m_trabajo.comenzar(modo, puestos, consulta);
}

void TFrmWol::BtnCancelClick()
{
    m_trabajo.detener();
    reject();
}

// Wake results nest under the "Habilitando" line. Discovery results get their own top line,
// "puesto 12", with a child line success or fail that depends on guardar_mac storing the MAC, not
// on the worker's flag.
void TFrmWol::resultado(int, qint32 npuesto, const QString &mac, bool enviado)
{
    const QString n = QString::number(npuesto);
    if (modo == TTrabajoWol::Modo::Despertar) {
        const QString linea = enviado ? QString(texto("wolsuccess") + QLatin1Char(' ') + n + QStringLiteral("  ") + mac + QStringLiteral("..."))
                                      : QString(texto("wolfail") + QStringLiteral("  ") + n + QStringLiteral("..."));
        new QTreeWidgetItem(m_arriba, QStringList{linea});
        m_arriba->setExpanded(true);
        return;
    }
    auto *linea = new QTreeWidgetItem(TreeView, {texto("puesto") + QLatin1Char(' ') + n});
    const bool uno = registro > 0;
    const bool ok = TTrabajoWol::guardar_mac(m_datos, npuesto, mac);
    QString t = texto(ok ? "success" : "fail");
    if (uno)
        t += QLatin1Char(' ') + n + QStringLiteral("...");
    new QTreeWidgetItem(linea, {t});
    linea->setExpanded(true);
    // editor is a QPointer, so it reads null once the editor has closed; the MAC is then only
    // stored.
    if (ok && uno && editor)
        editor->poner_mac(mac);
}

void TFrmWol::fin()
{
    // The Cancel caption changes from cancel1 (set at start) to cancel2, marking that nothing more
    // will arrive.
    new QTreeWidgetItem(TreeView, {texto("fin")});
    BtnCancel->setText(texto("cancel2"));
}
