/*
 * Station editor: it creates a station or changes one, with fields for number, IP (or host), MAC,
 * type, level and group. cargar fills the fields from a stored row and keeps its IP, host and MAC.
 * entrada gathers the fields together with those stored values into an EntradaPuesto. OK has
 * TEdicionPuesto validate and then save that entry. mostrar shows any failure and puts focus on
 * its field. The IP parts use a key filter that moves on by itself, and the MAC parts move on
 * after two hex digits. The WOL button runs a one-station discovery that writes the found MAC back
 * through poner_mac.
 */
#include "Unpuestos.h"

#include "Database.h"
#include "MessageBox.h"
#include "UFrmWol.h"
#include "Umdatos.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A field as wide as its few characters, not as a line of text.
void estrecho(QLineEdit *e)
{
    // Room for maxLength + 1 zeros plus the frame on both sides and 8 pixels: four zero widths for
    // an IP part, three for a MAC part.
    const int texto = e->fontMetrics().horizontalAdvance(QString(e->maxLength() + 1, QLatin1Char('0')));
    e->setFixedWidth(texto + 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) + 8);
}

} // namespace

TFrmnpuestos::TFrmnpuestos(TConsolaSala &consola, TDatos &datos, bool nuevo, bool modo_host, QWidget *parent)
    : QDialog(parent), m_consola(consola), m_datos(datos), m_edicion(consola, datos), m_nuevo(nuevo),
      m_modoHost(modo_host), m_texts(QStringLiteral("Frmnpuestos"))
{
    setObjectName(QStringLiteral("Frmnpuestos"));
    setWindowTitle(texto(nuevo ? "NuevoPuesto" : "ModificarPuesto"));
    if (parent)
        setFont(parent->font());
    Spin_npuesto = new QSpinBox(this);
    Spin_npuesto->setObjectName(QStringLiteral("Spin_npuesto"));
    Spin_npuesto->setRange(1, 9999);
    // The number can be typed only for a new station; a change keeps the number loaded by cargar.
    Spin_npuesto->setEnabled(nuevo);

    panelip = new QWidget(this);
    panelip->setObjectName(QStringLiteral("panelip"));
    auto *ip = new QHBoxLayout(panelip);
    ip->setContentsMargins(0, 0, 0, 0);
    ip->setAlignment(Qt::AlignLeft);
    for (int i = 0; i < 4; ++i) {
        auto *e = new QLineEdit(panelip);
        e->setObjectName(QStringLiteral("DBEdit%1").arg(i + 2));
        e->setMaxLength(3);
        estrecho(e);
        // Digit input in the IP parts goes through eventFilter, which also moves focus on.
        e->installEventFilter(this);
        DBEditIp[i] = e;
        ip->addWidget(e);
    }
    DBEdit7 = new QLineEdit(this);
    DBEdit7->setObjectName(QStringLiteral("DBEdit7"));
    DBEdit7->setMaxLength(TEdicionPuesto::kLargoHost);
    auto *macs = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("DBEdit%1").arg(i + 8));
        e->setMaxLength(2);
        estrecho(e);
        // Zero to two hex digits, so a part may be left empty or half typed.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,2}")), e));
        // textEdited fires only for user typing, not for setText, so poner_mac filling the parts
        // moves no focus. The sixth part hands focus to the type box.
        connect(e, &QLineEdit::textEdited, this, [this, i](const QString &t) {
            if (t.size() == 2) {
                if (i < 5)
                    DBEditMac[i + 1]->setFocus();
                else
                    cmb_tipo->setFocus();
            }
        });
        DBEditMac[i] = e;
        macs->addWidget(e);
    }
    cmb_tipo = new QComboBox(this);
    cmb_tipo->setObjectName(QStringLiteral("cmb_tipo"));
    cmb_tipo->addItems({texto("UsoLibre"), texto("UsuarioIdentificado")});
    ComboBoxNivel = new QComboBox(this);
    ComboBoxNivel->setObjectName(QStringLiteral("ComboBoxNivel"));
    const LanguageFile opciones(QStringLiteral("frmopciones"));
    // Five levels, indexes 0 to 4; cargar clamps stored levels to this range.
    for (const char *k : {"Level_Pre", "Level_Des", "Level_Bajo", "Level_Medio", "Level_Alto"})
        ComboBoxNivel->addItem(opciones.text(QLatin1String(k)));
    cmb_grupo = new QComboBox(this);
    cmb_grupo->setObjectName(QStringLiteral("cmb_grupo"));
    // Data 0 stands for no group; each real group carries its id, which entrada reads back with
    // currentData.
    cmb_grupo->addItem(texto("none"), 0);
    for (const GrupoPuesto &g : m_edicion.grupos())
        cmb_grupo->addItem(g.nombre, g.id);
    BtnWol = new QPushButton(texto("BtnWol"), this);
    BtnWol->setObjectName(QStringLiteral("BtnWol"));
    BtnWol->setEnabled(!nuevo);
    Labeliphost = new QLabel(texto(modo_host ? "LabelHost" : "LabelIP"), this);
    Labeliphost->setObjectName(QStringLiteral("Labeliphost"));
    panelip->setVisible(!modo_host);
    DBEdit7->setVisible(modo_host);
    btnAceptar = new QPushButton(texto("btnAceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnAceptar->setDefault(true);
    BtnCancelar = new QPushButton(texto("BtnCancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    connect(btnAceptar, &QPushButton::clicked, this, &TFrmnpuestos::btnAceptarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmnpuestos::BtnCancelarClick);
    connect(BtnWol, &QPushButton::clicked, this, &TFrmnpuestos::BtnWolClick);

    auto *direccion = new QHBoxLayout;
    direccion->addWidget(panelip);
    direccion->addWidget(DBEdit7);
    auto *mac = new QHBoxLayout;
    mac->addLayout(macs);
    mac->addWidget(BtnWol);
    mac->addStretch();
    auto *form = new QFormLayout;
    form->addRow(texto("LabelNumero"), Spin_npuesto);
    form->addRow(Labeliphost, direccion);
    form->addRow(texto("LabelMac"), mac);
    form->addRow(texto("LabelTipo"), cmb_tipo);
    form->addRow(texto("LabelNivel"), ComboBoxNivel);
    form->addRow(texto("LabelGrupo"), cmb_grupo);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(btnAceptar);
    botones->addWidget(BtnCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(botones);
}

void TFrmnpuestos::cargar(qint32 npuesto)
{
    PuestoGuardado f;
    // If the row cannot be read, the fields keep their defaults.
    if (!m_edicion.leer(npuesto, &f))
        return;
    Spin_npuesto->setValue(npuesto);
    // The stored IP, host and MAC are kept apart from the fields and returned by entrada as the
    // saved values, next to whatever the user types.
    m_ip = f.ip;
    for (int i = 0; i < 4; ++i)
        DBEditIp[i]->setText(f.ip_partes[size_t(i)]);
    m_host = f.host;
    DBEdit7->setText(m_host);
    m_mac = f.mac;
    poner_mac(m_mac);
    cmb_tipo->setCurrentIndex(f.libre ? 0 : 1);
    // A stored level of 7 shows as 4, a negative one as 0.
    ComboBoxNivel->setCurrentIndex(qBound(0, int(f.nivel), 4));
    const int g = cmb_grupo->findData(f.grupo);
    // A group id not in the list (findData gives -1) shows as none.
    cmb_grupo->setCurrentIndex(g > 0 ? g : 0);
    (m_modoHost ? static_cast<QWidget *>(DBEdit7) : DBEditIp[0])->setFocus();
}

void TFrmnpuestos::poner_mac(const QString &mac)
{
    // Parts are taken every three characters: "aa-bb-cc-dd-ee-ff" gives "cc" for i = 2 from mid(6,
    // 2). A shorter string leaves the last parts empty.
    for (int i = 0; i < 6; ++i)
        DBEditMac[i]->setText(mac.mid(i * 3, 2));
}

EntradaPuesto TFrmnpuestos::entrada() const
{
    EntradaPuesto e;
    e.nuevo = m_nuevo;
    e.modo_host = m_modoHost;
    // The number is passed as the spin box text, not as its integer value.
    e.numero = Spin_npuesto->text();
    for (int i = 0; i < 4; ++i)
        e.ip[i] = DBEditIp[i]->text();
    e.host = DBEdit7->text();
    for (int i = 0; i < 6; ++i)
        e.mac[i] = DBEditMac[i]->text();
    e.libre = cmb_tipo->currentIndex() == 0;
    e.nivel = ComboBoxNivel->currentIndex();
    e.grupo = cmb_grupo->currentData().toLongLong();
    e.ip_guardada = m_ip;
    e.host_guardado = m_host;
    e.mac_guardada = m_mac;
    return e;
}

bool TFrmnpuestos::mostrar(const FalloPuesto &f)
{
    if (f.ok())
        return true;
    // The message key comes from the failure itself, looked up in this form's texts. Focus then
    // goes to the first part of the field at fault.
    MessageBox::show(this, texto("Atencion"), m_texts.text(f.clave),
                     f.icono_error ? MessageBox::Icon::Error : MessageBox::Icon::Warning);
    switch (f.campo) {
    case CampoPuesto::Numero: Spin_npuesto->setFocus(); break;
    case CampoPuesto::Ip: DBEditIp[0]->setFocus(); break;
    case CampoPuesto::Host: DBEdit7->setFocus(); break;
    case CampoPuesto::Mac: DBEditMac[0]->setFocus(); break;
    case CampoPuesto::Ninguno: break;
    }
    return false;
}

void TFrmnpuestos::btnAceptarClick()
{
    const EntradaPuesto e = entrada();
    // Nothing is saved unless validation passes; a save failure shows its own error text and
    // leaves the dialog open.
    if (!mostrar(m_edicion.validar(e)))
        return;
    QString error;
    if (!m_edicion.guardar(e, &error)) {
        MessageBox::show(this, texto("Atencion"), error, MessageBox::Icon::Error);
        return;
    }
    accept();
}

void TFrmnpuestos::BtnCancelarClick()
{
    reject();
}

void TFrmnpuestos::BtnWolClick()
{
    // Only the address is checked here. The discovery dialog runs modally for the number in the
    // spin box, and through editor it fills this form's MAC parts when it succeeds.
    if (!mostrar(m_edicion.validar_direccion(entrada())))
        return;
    TFrmWol wol(m_datos, this);
    wol.registro = Spin_npuesto->value();
    wol.modo = TTrabajoWol::Modo::Descubrir;
    wol.editor = this;
    wol.lbl_one->show();
    wol.exec();
}

bool TFrmnpuestos::eventFilter(QObject *objeto, QEvent *evento)
{
    // i is 4 when the object is not an IP part, so only key presses on the four parts are handled
    // below.
    const int i = int(std::find(DBEditIp.begin(), DBEditIp.end(), objeto) - DBEditIp.begin());
    if (i >= 4 || evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    auto *tecla = static_cast<QKeyEvent *>(evento);
    QLineEdit *e = DBEditIp[i];
    QWidget *siguiente = i < 3 ? static_cast<QWidget *>(DBEditIp[i + 1]) : DBEditMac[0];
    const QString t = tecla->text();
    if (t.isEmpty() || !t.at(0).isPrint())
        return false;   // editing and moving keys act as usual
    if (t.at(0).isDigit()) {
        // A digit is refused once three would be kept: "192" with nothing selected swallows it,
        // while "192" with "92" selected keeps "1" and inserts the digit.
        if (e->text().size() - e->selectedText().size() >= 3)
            return true;
        // The digit is inserted here rather than by the field, so the move to the next part
        // happens right after the third digit; the fourth part moves on to the first MAC part.
        e->insert(t.left(1));
        if (e->text().size() >= 3)
            siguiente->setFocus();
        return true;
    }
    // Any other key is swallowed and moves on; from the second and third parts only when filled.
    if (!((i == 1 || i == 2) && e->text().isEmpty()))
        siguiente->setFocus();
    return true;
}
