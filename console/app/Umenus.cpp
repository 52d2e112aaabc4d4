/*
 * Builds the operator dialog and the add, edit and delete actions the operators view runs through
 * them. TAccionesOperadores registers its three actions by name. Each checks that the logged-in
 * user is ADMIN, opens TFrmmenus, writes through Operadores, refreshes the content list and
 * returns focus to the active view. Before exec() the dialog needs poner_derechos or poner_admin
 * to fill its list, and derechos() reads the ticks back in the same item order. OK checks the
 * name, its uniqueness while the name can be edited, and that both passwords match.
 */
#include "Umenus.h"

#include "TextosConsola.h"

#include "Contenido.h"
#include "Database.h"
#include "MessageBox.h"
#include "Operadores.h"
#include "RegistroAcciones.h"
#include "TextosConsola.h"
#include "VistaContenido.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Compared exactly, case included, against the logged-in name and the operator's stored name.
const QString kUsuarioAdmin = QStringLiteral("ADMIN");

} // namespace

TFrmmenus::TFrmmenus(Database &db, QWidget *parent)
    : QDialog(parent)
    , EditOperador(new QLineEdit(this))
    , EditPass1(new QLineEdit(this))
    , EditPass2(new QLineEdit(this))
    , ListView(new QListWidget(this))
    , m_db(db)
    , m_traductor(QStringLiteral("Frmmenus"))
{
    setObjectName(QStringLiteral("Frmmenus"));
    if (parent)
        setFont(parent->font());
    auto t = [this](const char *clave) { return m_traductor.text(QLatin1String(clave)); };
    setWindowTitle(t("Frmmenus"));
    EditOperador->setObjectName(QStringLiteral("EditOperador"));
    EditOperador->setMaxLength(30);
    for (QLineEdit *e : {EditPass1, EditPass2}) {
        e->setMaxLength(10);
        e->setEchoMode(QLineEdit::Password);
    }
    EditPass1->setObjectName(QStringLiteral("EditPass1"));
    EditPass2->setObjectName(QStringLiteral("EditPass2"));
    ListView->setObjectName(QStringLiteral("ListView"));
    auto boton = [this](const char *nombre, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nombre));
        // With autoDefault off, a focused button does not take over Enter, which stays with btnOK
        // as the default.
        b->setAutoDefault(false);
        return b;
    };
    Btn_sel = boton("Btn_sel", t("Btn_sel"));
    ButtonBorrar = boton("ButtonBorrar", t("ButtonBorrar"));
    btnOK = boton("btnOK", t("btnOK"));
    btnOK->setDefault(true);
    btnCancelar = boton("btnCancelar", t("btnCancelar"));

    auto *main = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(t("LabelOperador"), this), 0, 0);
    grid->addWidget(EditOperador, 0, 1);
    grid->addWidget(new QLabel(t("LabelPass1"), this), 1, 0);
    grid->addWidget(EditPass1, 1, 1);
    grid->addWidget(new QLabel(t("LabelPass2"), this), 2, 0);
    grid->addWidget(EditPass2, 2, 1);
    main->addLayout(grid);
    main->addWidget(ListView, 1);
    auto *ticks = new QHBoxLayout;
    ticks->addWidget(Btn_sel);
    ticks->addWidget(ButtonBorrar);
    ticks->addStretch();
    main->addLayout(ticks);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(btnOK);
    botones->addWidget(btnCancelar);
    main->addLayout(botones);
    connect(Btn_sel, &QPushButton::clicked, this, &TFrmmenus::Btn_selClick);
    connect(ButtonBorrar, &QPushButton::clicked, this, &TFrmmenus::ButtonBorrarClick);
    connect(btnOK, &QPushButton::clicked, this, &TFrmmenus::btnOKClick);
    // Cancel closes without any of OK's checks.
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmmenus::poner_derechos(const QList<bool> &derechos)
{
    ListView->clear();
    const QIcon icono = style()->standardIcon(QStyle::SP_FileDialogInfoView);
    // One checkable item per Operadores::columnas() entry, labelled "Lista<i>". derechos.value(i)
    // is false past the end of the list, so passing an empty list leaves every item unticked.
    for (int i = 0; i < Operadores::columnas().size(); ++i) {
        auto *item = new QListWidgetItem(icono, m_traductor.text(QStringLiteral("Lista%1").arg(i)), ListView);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(derechos.value(i) ? Qt::Checked : Qt::Unchecked);
    }
    Btn_sel->setEnabled(true);
    ButtonBorrar->setEnabled(true);
}

void TFrmmenus::poner_admin()
{
    // The single item is not checkable; derechos() then returns one false, which
    // editar_permisos_operador does not store for ADMIN.
    ListView->clear();
    ListView->addItem(m_traductor.text(QStringLiteral("operador")));
    Btn_sel->setEnabled(false);
    ButtonBorrar->setEnabled(false);
}

QList<bool> TFrmmenus::derechos() const
{
    QList<bool> r;
    // One bool per item, in list order, matching the indexes poner_derechos used.
    for (int i = 0; i < ListView->count(); ++i)
        r << (ListView->item(i)->checkState() == Qt::Checked);
    return r;
}

void TFrmmenus::Btn_selClick()
{
    for (int i = 0; i < ListView->count(); ++i)
        ListView->item(i)->setCheckState(Qt::Checked);
}

void TFrmmenus::ButtonBorrarClick()
{
    for (int i = 0; i < ListView->count(); ++i)
        ListView->item(i)->setCheckState(Qt::Unchecked);
}

void TFrmmenus::btnOKClick()
{
    const QString atencion = m_traductor.text(QStringLiteral("Atencion"));
    auto rechazar = [&](const char *clave, MessageBox::Icon icono, QLineEdit *campo) {
        MessageBox::show(this, atencion, m_traductor.text(QLatin1String(clave)), icono);
        campo->setFocus();
    };
    // The checks run in order and the first failure wins, putting focus on the field to fix. Two
    // empty passwords count as a match.
    if (EditOperador->text().isEmpty())
        return rechazar("NombreUsuario", MessageBox::Icon::Information, EditOperador);
    // Uniqueness is checked only while the name can be edited, which is when adding. Editing
    // disables the field.
    if (EditOperador->isEnabled() && Operadores::existe(m_db, EditOperador->text()))
        return rechazar("NombreExistente", MessageBox::Icon::Warning, EditOperador);
    if (EditPass1->text() != EditPass2->text())
        return rechazar("PassIncorrecta", MessageBox::Icon::Warning, EditPass1);
    accept();
}

void TFrmmenus::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // After the base show, focus goes to the name when adding and to the first password when
    // editing.
    if (EditOperador->isEnabled())
        EditOperador->setFocus();
    else
        EditPass1->setFocus();
}

TAccionesOperadores::TAccionesOperadores(Database &db, TContenido &contenido, const LanguageFile &traductor,
                                         std::function<QString()> usuario, QWidget *ventana)
    : QObject(ventana), m_db(db), m_contenido(contenido), m_traductor(traductor), m_usuario(std::move(usuario)),
      m_ventana(ventana)
{
}

void TAccionesOperadores::registrar(TRegistroAcciones &r)
{
    r.registrar(QStringLiteral("nuevo_operador"), [this] { nuevo_operador(); });
    r.registrar(QStringLiteral("editar_permisos_operador"), [this] { editar_permisos_operador(); });
    r.registrar(QStringLiteral("eliminar_operador"), [this] { eliminar_operador(); });
}

bool TAccionesOperadores::es_admin()
{
    // With no usuario callback the user is refused as not ADMIN.
    if (m_usuario && m_usuario() == kUsuarioAdmin)
        return true;
    MessageBox::show(m_ventana, m_traductor.text(QStringLiteral("Atencion")),
                     m_traductor.text(QStringLiteral("MensajeAdmin")), MessageBox::Icon::Warning);
    enfocar();
    return false;
}

qint64 TAccionesOperadores::seleccionado() const
{
    const TVistaContenido *lista = m_contenido.lista();
    const int fila = lista->seleccionado();
    // Returns 0 when no row is selected; callers treat 0 as nothing to act on.
    return fila < 0 ? 0 : lista->dato(fila).toLongLong();
}

void TAccionesOperadores::enfocar()
{
    if (QWidget *v = m_contenido.lista()->vistaActiva())
        v->setFocus();
}

void TAccionesOperadores::refrescar()
{
    // After any change the first operator row is selected, if there is one.
    m_contenido.mostrar_operadores();
    if (m_contenido.lista()->count() > 0)
        m_contenido.lista()->seleccionar(0);
}

void TAccionesOperadores::nuevo_operador()
{
    if (!es_admin())
        return;
    TFrmmenus dialogo(m_db, m_ventana);
    // A new operator starts with every right unticked.
    dialogo.poner_derechos({});
    if (dialogo.exec() == QDialog::Accepted) {
        if (!Operadores::insertar(m_db, dialogo.EditOperador->text(), dialogo.EditPass1->text(), dialogo.derechos()))
            MessageBox::show(m_ventana, m_traductor.text(QStringLiteral("Atencion")), texto_error_bd(m_db),
                             MessageBox::Icon::Error);
        // The list is refreshed even when the insert failed.
        refrescar();
    }
    enfocar();
}

void TAccionesOperadores::editar_permisos_operador()
{
    if (!es_admin())
        return;
    Operadores::TOperador operador;
    const qint64 id = seleccionado();
    if (id == 0 || !Operadores::leer(m_db, id, &operador))
        return;
    TFrmmenus dialogo(m_db, m_ventana);
    dialogo.EditOperador->setText(operador.nombre);
    dialogo.EditOperador->setEnabled(false);
    // ADMIN's rights are passed as nullptr, so actualizar leaves them as they are.
    const bool admin = operador.nombre == kUsuarioAdmin;
    if (admin)
        dialogo.poner_admin();
    else
        dialogo.poner_derechos(operador.derechos);
    // The stored password is a hash: both fields start empty, and empty keeps it.
    if (dialogo.exec() == QDialog::Accepted) {
        const QList<bool> derechos = dialogo.derechos();
        if (!Operadores::actualizar(m_db, id, dialogo.EditPass1->text(), admin ? nullptr : &derechos))
            MessageBox::show(m_ventana, m_traductor.text(QStringLiteral("Atencion")), texto_error_bd(m_db),
                             MessageBox::Icon::Error);
        refrescar();
    }
    enfocar();
}

void TAccionesOperadores::eliminar_operador()
{
    if (!es_admin())
        return;
    Operadores::TOperador operador;
    const qint64 id = seleccionado();
    if (id == 0 || !Operadores::leer(m_db, id, &operador))
        return;
    const QString atencion = m_traductor.text(QStringLiteral("Atencion"));
    // ADMIN is never deleted. Any other operator is deleted only after a Yes, with No as the
    // default.
    if (operador.nombre == kUsuarioAdmin) {
        MessageBox::show(m_ventana, atencion, m_traductor.text(QStringLiteral("BorrarAdmin")), MessageBox::Icon::Warning);
    } else if (MessageBox::show(m_ventana, atencion,
                                m_traductor.text(QStringLiteral("BorrarUsuario")).arg(operador.nombre),
                                MessageBox::Icon::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes) {
        if (!Operadores::borrar(m_db, id))
            MessageBox::show(m_ventana, atencion, texto_error_bd(m_db), MessageBox::Icon::Error);
        refrescar();
    }
    enfocar();
}
