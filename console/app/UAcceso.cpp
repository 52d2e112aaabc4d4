/*
 * A modal access dialog with four stacked panels: operator login, database tools (reached only by
 * ADMIN), the upgrade progress tree, and an error panel offering to pick or import a file. Once
 * the dialog is shown, `iniciar` is queued. It reads the configured file and opens it through
 * `abrir_base_datos`, which retries on password prompts and brings the indexes up to date.
 * Depending on the result, it goes on to the login, upgrade or error panel. `fichero_bd` holds the
 * chosen file across panels, and slow work (opening, compacting, upgrading) runs off the window
 * thread. Maintenance closes `m_datos`'s connection first and reopens it when needed.
 */
#include "UAcceso.h"

#include "ActualizacionBD.h"
#include "AperturaBD.h"
#include "CenterOnScreen.h"
#include "Compactacion.h"
#include "DatabaseName.h"
#include "DialogFit.h"
#include "EleccionBD.h"
#include "FileDialog.h"
#include "FrmPasswordU.h"
#include "MessageBox.h"
#include "OffThread.h"
#include "Paths.h"
#include "UFrmduplicar.h"
#include "UFrminfo.h"
#include "UFrmmdb.h"
#include "UFrmprogress.h"
#include "Ufichpass.h"
#include "Umdatos.h"
#include "VersionBD.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// The one operator name whose login, outside operator-change mode, leads on to the tools panel
// instead of closing the dialog.
const QString kAdmin = QStringLiteral("ADMIN");

// Rows of the upgrade tree as tall as their text needs, wrapped at the width its column gives.
class LineasAjustadas : public QStyledItemDelegate
{
public:
    // The tree is also the delegate's parent, so the stored pointer lives exactly as long as the
    // delegate.
    explicit LineasAjustadas(QTreeView *arbol) : QStyledItemDelegate(arbol), m_arbol(arbol) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Counts indentation steps: one for the root decoration plus one per ancestor. For a child
        // of a top-level item in a decorated tree this gives 2, so with indentation 20 and a
        // 300-pixel column the text wraps at 260.
        int nivel = m_arbol->rootIsDecorated() ? 1 : 0;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            ++nivel;
        QStyleOptionViewItem ajustada = option;
        // The style wraps only within a valid rectangle: its height does not count.
        ajustada.rect = QRect(0, 0, std::max(1, m_arbol->columnWidth(index.column()) - nivel * m_arbol->indentation()), 1);
        return QStyledItemDelegate::sizeHint(ajustada, index);
    }

private:
    QTreeView *m_arbol;
};

// The leading stretch pushes the buttons to the right edge, in the order given.
QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}

// A control of the window, named.
template <class W>
W *control(QWidget *parent, const char *name)
{
    // Object names matter later: `aplicarIdioma` uses them as text keys for menus and actions, and
    // to choose each button's caption.
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton *button(QWidget *parent, const char *name)
{
    return control<QPushButton>(parent, name);
}

} // namespace

// The order of steps matters. `btnOK` only exists after `crearPanelLogin`, and `aplicarIdioma`
// reads the menu and `Opciones`, so panels and menu are built first. Texts are reapplied whenever
// the active language changes.
TFrmAcceso::TFrmAcceso(TDatos &datos, QString *pass_bd, QWidget *parent)
    : QDialog(parent), m_datos(datos), m_pass_bd(pass_bd), m_texts(QStringLiteral("FrmAcceso"))
{
    setObjectName(QStringLiteral("FrmAcceso"));
    setModal(true);
    DialogFit::centreOnScreen(this);
    m_paneles = new QStackedWidget(this);
    Panel1 = crearPanelHerramientas();
    Panel2 = crearPanelLogin();
    Panel3 = crearPanelActualizar();
    Panelerror_0 = crearPanelError();
    for (QWidget *panel : {Panel1, Panel2, Panel3, Panelerror_0})
        m_paneles->addWidget(panel);
    btnOK->setDefault(true);
    menu = crearMenu();
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(m_paneles);
    // The menu bar stays hidden until `mostrarPanel` shows the tools panel.
    menu->hide();
    setFixedSize(460, 380);
    aplicarIdioma();
    connect(&ActiveLanguage::instance(), &ActiveLanguage::changed, this, &TFrmAcceso::aplicarIdioma);
}

QString TFrmAcceso::texto(const char *key) const
{
    return m_texts.text(QLatin1String(key));
}

// Each panel gets its own Cancel button, named "Cancelar" so that `aplicarIdioma` gives it the
// Cancel caption. Clicking calls `reject`, which is ignored while a file is being opened.
QPushButton *TFrmAcceso::botonCancelar(QWidget *parent)
{
    QPushButton *b = button(parent, "Cancelar");
    connect(b, &QPushButton::clicked, this, &QDialog::reject);
    return b;
}

QWidget *TFrmAcceso::crearPanelHerramientas()
{
    // Created without a parent; adding it to `m_paneles` in the constructor makes the stacked
    // widget its parent.
    auto *panel = control<QWidget>(nullptr, "Panel1");
    m_tituloHerramientas = new QLabel(panel);
    ListView = control<QListWidget>(panel, "ListView");
    Image2 = control<QToolButton>(panel, "Image2");
    Image2->setIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
    Image2->setIconSize(QSize(32, 32));
    Image2->setAutoRaise(true);
    connect(Image2, &QToolButton::clicked, this, &TFrmAcceso::Image2Click);
    lblsize = control<QLabel>(panel, "lblsize");
    // Shows the size kept in the item's `UserRole` by `filtrarHerramientas` or `refrescar_tamano`,
    // and clears the label when there is no current item.
    connect(ListView, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        lblsize->setText(item ? item->data(Qt::UserRole).toString() : QString());
    });
    Btnsig = button(panel, "Btnsig");
    connect(Btnsig, &QPushButton::clicked, this, &TFrmAcceso::BtnsigClick);
    auto *titulo = new QHBoxLayout;
    titulo->addWidget(Image2);
    titulo->addWidget(m_tituloHerramientas, 1);
    auto *layout = new QVBoxLayout(panel);
    layout->addLayout(titulo);
    layout->addWidget(ListView);
    layout->addWidget(lblsize);
    layout->addLayout(buttonRow({Btnsig, botonCancelar(panel)}));
    return panel;
}

QWidget *TFrmAcceso::crearPanelLogin()
{
    auto *panel = control<QWidget>(nullptr, "Panel2");
    m_tituloLogin = new QLabel(panel);
    OPListView = control<QListWidget>(panel, "OPListView");
    Editpass = control<QLineEdit>(panel, "Editpass");
    // At most 10 characters, echoed as '#' through the stylesheet's password character, which
    // takes a character code (35 here).
    Editpass->setMaxLength(10);
    Editpass->setEchoMode(QLineEdit::Password);
    Editpass->setStyleSheet(QStringLiteral("lineedit-password-character: %1").arg(int('#')));
    btnOK = button(panel, "btnOK");
    connect(btnOK, &QPushButton::clicked, this, &TFrmAcceso::btnOKClick);
    // Double-clicking an operator sends the keys to the password field.
    connect(OPListView, &QListWidget::itemDoubleClicked, Editpass, [this] { Editpass->setFocus(); });
    m_etiquetaPass = new QLabel(panel);
    m_etiquetaPass->setBuddy(Editpass);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(m_tituloLogin);
    layout->addWidget(OPListView);
    layout->addWidget(m_etiquetaPass);
    layout->addWidget(Editpass);
    layout->addLayout(buttonRow({btnOK, botonCancelar(panel)}));
    return panel;
}

QWidget *TFrmAcceso::crearPanelActualizar()
{
    auto *panel = control<QWidget>(nullptr, "Panel3");
    m_tituloActualizar = new QLabel(panel);
    m_tituloActualizar->setWordWrap(true);
    lblmdb = control<QLabel>(panel, "lblmdb");
    m_progreso = new QTreeWidget(panel);
    m_progreso->setHeaderHidden(true);
    // A reason is read whole: long lines wrap within the panel's width (and show whole as a tip).
    m_progreso->setWordWrap(true);
    m_progreso->setTextElideMode(Qt::ElideNone);
    m_progreso->setUniformRowHeights(false);
    m_progreso->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_progreso->setItemDelegate(new LineasAjustadas(m_progreso));
    // The relayout is queued so that it runs after the resize has been handled, letting
    // `LineasAjustadas` measure the rows against the new column width.
    connect(m_progreso->header(), &QHeaderView::sectionResized, m_progreso, [this] {
        QMetaObject::invokeMethod(m_progreso, [this] { m_progreso->doItemsLayout(); }, Qt::QueuedConnection);
    });
    BtnAc = button(panel, "BtnAc");
    BtnSig1 = button(panel, "BtnSig1");
    connect(BtnAc, &QPushButton::clicked, this, &TFrmAcceso::BtnAcClick);
    connect(BtnSig1, &QPushButton::clicked, this, &TFrmAcceso::BtnSig1Click);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(m_tituloActualizar);
    layout->addWidget(lblmdb);
    layout->addWidget(m_progreso);
    layout->addLayout(buttonRow({BtnAc, BtnSig1, botonCancelar(panel)}));
    return panel;
}

QWidget *TFrmAcceso::crearPanelError()
{
    auto *panel = control<QWidget>(nullptr, "Panelerror_0");
    m_tituloError = new QLabel(panel);
    m_tituloError->setWordWrap(true);
    lblruta = control<QLabel>(panel, "lblruta");
    Opciones = new QButtonGroup(panel);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(m_tituloError);
    layout->addWidget(lblruta);
    // Button id 0 picks a file from the database folder and id 1 imports one (see
    // `Btnerror1Click`); id 0 starts checked.
    for (int i = 0; i < 2; ++i) {
        auto *radio = new QRadioButton(panel);
        radio->setObjectName(QStringLiteral("Opciones%1").arg(i));
        Opciones->addButton(radio, i);
        layout->addWidget(radio);
    }
    Opciones->button(0)->setChecked(true);
    layout->addStretch();
    Btnerror1 = button(panel, "Btnerror1");
    connect(Btnerror1, &QPushButton::clicked, this, &TFrmAcceso::Btnerror1Click);
    layout->addLayout(buttonRow({Btnerror1, botonCancelar(panel)}));
    return panel;
}

QMenuBar *TFrmAcceso::crearMenu()
{
    auto *barra = new QMenuBar(this);
    barra->setObjectName(QStringLiteral("MainMenu1"));
    barra->setNativeMenuBar(false);
    // Each action starts with empty text; its object name becomes its text key in `aplicarIdioma`.
    auto accion = [this](QMenu *parent, const char *name, void (TFrmAcceso::*handler)()) {
        QAction *a = parent->addAction(QString());
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // Submenus are created parented to the bar or to another menu and attached later with
    // `addMenu`. Being children of the bar, the nested ones are still found by `findChildren` in
    // `aplicarIdioma`.
    auto submenu = [](QWidget *parent, const char *name) {
        auto *m = new QMenu(parent);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    QMenu *archivo = submenu(barra, "Archivo1");
    accion(archivo, "SeleccionarOtraBD", &TFrmAcceso::SeleccionarOtraBD);
    accion(archivo, "Actualizardesde40pro", &TFrmAcceso::Actualizardesde40proClick);
    QMenu *herramientas = submenu(barra, "Herramientas1");
    QMenu *utilidades = submenu(herramientas, "Utilidades1");
    accion(utilidades, "CompactarReparar", &TFrmAcceso::CompactarReparar);
    QMenu *replica = submenu(herramientas, "Replica1");
    accion(replica, "Replica", &TFrmAcceso::Replica);
    herramientas->addMenu(utilidades);
    herramientas->addMenu(replica);
    barra->addMenu(archivo);
    barra->addMenu(herramientas);
    return barra;
}

// Button captions come from object names: "Cancelar" gets Cancel, `BtnAc` gets ActualizarAhora,
// `BtnSig1` gets Siguiente, and every other push button under the dialog (`btnOK`, `Btnsig`,
// `Btnerror1`) gets Aceptar. The error title depends on whether the file was found.
void TFrmAcceso::aplicarIdioma()
{
    setWindowTitle(texto("Caption"));
    for (QMenu *m : menu->findChildren<QMenu *>())
        m->setTitle(texto(m->objectName().toLatin1().constData()));
    // Actions with an empty object name keep their text.
    for (QAction *a : menu->findChildren<QAction *>()) {
        if (!a->objectName().isEmpty())
            a->setText(texto(a->objectName().toLatin1().constData()));
    }
    m_tituloHerramientas->setText(texto("TituloHerramientas"));
    m_tituloLogin->setText(texto("TituloLogin"));
    m_etiquetaPass->setText(texto("EtiquetaPass"));
    m_tituloActualizar->setText(texto("TituloActualizar"));
    m_tituloError->setText(texto(m_bdPresente ? "TituloErrorApertura" : "TituloError"));
    Opciones->button(0)->setText(texto("Opcion0"));
    Opciones->button(1)->setText(texto("Opcion1"));
    for (QPushButton *b : findChildren<QPushButton *>()) {
        const QString name = b->objectName();
        b->setText(name == QLatin1String("Cancelar") ? texto("Cancelar")
                   : name == QLatin1String("BtnAc")  ? texto("ActualizarAhora")
                   : name == QLatin1String("BtnSig1") ? texto("Siguiente")
                                                       : texto("Aceptar"));
    }
}

QWidget *TFrmAcceso::panelVisible() const
{
    return m_paneles->currentWidget();
}

// The menu bar is visible only while the tools panel is current.
void TFrmAcceso::mostrarPanel(QWidget *panel)
{
    m_paneles->setCurrentWidget(panel);
    menu->setVisible(panel == Panel1);
}

void TFrmAcceso::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // In the middle of the screen: at the start the main window behind has no place yet.
    centerOnOwner(this, nullptr);
    // Runs inside the dialog's own loop, so that closing from the start ends exec().
    if (!modo_cambio_operador)
        QTimer::singleShot(0, this, &TFrmAcceso::iniciar);
}

// Opening derives the file's key, slow on purpose, and reads the file, which another program may
// hold: on a worker, while the window thread goes on serving. This window takes no input
// meanwhile.
Database::OpenResult TFrmAcceso::conectar(const QString &nombre)
{
    // The password is copied on the window thread before the worker starts, and the worker writes
    // `result` through the reference capture.
    const QString clave = *m_pass_bd;
    Database::OpenResult result = Database::OpenResult::Failed;
    // `m_abriendo` makes `reject` ignore Cancel and Escape until the worker has finished with
    // `m_datos`.
    m_abriendo = true;
    setEnabled(false);
    runOffThread([&] { result = m_datos.conectar(nombre, clave, Database::TextIndexes::Later); });
    setEnabled(true);
    m_abriendo = false;
    return result;
}

// Closing is refused while `conectar` is running.
void TFrmAcceso::reject()
{
    if (!m_abriendo)
        QDialog::reject();
}

// Loops until the file opens or gives a final answer. `Ok` goes on to `poner_al_dia`.
// `PasswordRefused` prompts, stores the new password and retries. `JetFile` returns `Anterior`,
// meaning the file needs the upgrade panel. Any other result shows the module's last error and
// returns `Fallida`.
TFrmAcceso::Apertura TFrmAcceso::abrir_base_datos(const QString &nombre)
{
    QString storeError;
    for (;;) {
        const Database::OpenResult result = conectar(nombre);
        if (result == Database::OpenResult::Ok) {
            if (!poner_al_dia())
                return Apertura::Fallida;
            break;
        }
        if (result == Database::OpenResult::PasswordRefused) {
            TFrmPassword prompt(m_pass_bd, font(), this);
            // Cancelling the password prompt ends the whole dialog: `m_terminar` is set and the
            // dialog is rejected.
            if (prompt.exec() != QDialog::Accepted) {
                m_terminar = true;
                reject();
                return Apertura::Terminar;
            }
            QString error;
            // A failed store does not stop the retry. `storeError` is overwritten on each prompt,
            // so only the last attempt's failure is reported.
            storeError = guardar_pass_bd(*m_pass_bd, &error) ? QString() : error;
            continue;
        }
        if (result == Database::OpenResult::JetFile)
            return Apertura::Anterior;
        MessageBox::show(this, texto("Atencion"), m_datos.ultimoError(), MessageBox::Icon::Warning);
        return Apertura::Fallida;
    }
    // The session goes on with the password it has; the operator is told the store failed.
    if (!storeError.isEmpty())
        MessageBox::show(this, texto("Atencion"), texto("AlmacenNoEscrito") + storeError,
                         MessageBox::Icon::Warning);
    return Apertura::Abierta;
}

// The first opening of a file after an update puts its indexes right before anything reads it:
// off the window thread, under the progress window, on a connection of the work's own; the
// window's connection reads nothing meanwhile and sees the result. Cancel or a failure leaves
// the file as it was, and not open.
bool TFrmAcceso::poner_al_dia()
{
    // Skipped for a file in the older format, which the upgrade panel handles, and when no index
    // work is pending.
    if (EleccionBD::es_anterior(m_datos.db()) || !AperturaBD::pendiente(m_datos.db()))
        return true;
    const QString ruta = m_datos.ruta();
    const QString clave = *m_pass_bd;
    TFrmprogress *ventana = progreso();
    ventana->detalle(texto("PuestaAlDia"));
    QString error;
    bool hecho = false;
    ventana->ejecutar(
        [&] {
            hecho = AperturaBD::poner_al_dia(
                ruta, clave, [ventana](int porcentaje) { ventana->avance(porcentaje); },
                [ventana] { return ventana->cancelado(); }, &error);
        },
        true);
    if (hecho)
        return true;
    // The connection is closed, so a file that failed to come up to date is never left open.
    m_datos.desconectar();
    MessageBox::show(this, texto("Atencion"),
                     ventana->cancelado() ? texto("PuestaAlDiaCancelada") : texto("PuestaAlDiaFallida").arg(error),
                     MessageBox::Icon::Warning);
    return false;
}

void TFrmAcceso::iniciar()
{
    // Pending events are handled first, so the dialog has been processed before the database work
    // starts.
    QCoreApplication::processEvents();
    m_datos.desconectar();
    const EleccionBD::Configurada bd = EleccionBD::configurada();
    fichero_bd = bd.fichero;
    // Only a file of the database folder is opened (and made owner-only).
    if (!bd.valida) {
        MessageBox::show(this, texto("Atencion"), texto("NombreBDNoValido").arg(bd.id, bd.ruta_config),
                         MessageBox::Icon::Warning);
        // An invalid configured name leads to the error panel, with that name, without trying to
        // open anything.
        mostrar_error(fichero_bd);
        return;
    }
    abrir_elegida(fichero_bd);
}

void TFrmAcceso::abrir_elegida(const QString &nombre)
{
    switch (abrir_base_datos(nombre)) {
    case Apertura::Terminar:
        return;
    case Apertura::Fallida:
        mostrar_error(nombre);
        return;
    case Apertura::Anterior:
        mostrar_actualizacion(nombre, false);
        return;
    case Apertura::Abierta:
        decidir_tras_abrir();
        return;
    }
}

void TFrmAcceso::decidir_tras_abrir()
{
    // A file can open and still be in the older format; it then goes to the upgrade panel rather
    // than the login.
    if (EleccionBD::es_anterior(m_datos.db())) {
        mostrar_actualizacion(fichero_bd, false);
        return;
    }
    mostrar_login();
}

void TFrmAcceso::mostrar_login()
{
    // The operator list is rebuilt on every visit, with the first operator selected when there is
    // one.
    OPListView->clear();
    for (const QString &name : m_datos.operadores())
        OPListView->addItem(name);
    if (OPListView->count() > 0)
        OPListView->setCurrentRow(0);
    mostrarPanel(Panel2);
    btnOK->setDefault(true);
    // The first operator is chosen: the keys go to the password.
    Editpass->clear();
    Editpass->setFocus();
}

void TFrmAcceso::mostrar_error(const QString &nombre)
{
    // A file that is there but cannot be opened is not called missing.
    m_bdPresente = EleccionBD::existe(nombre);
    // Uses the same title keys as `aplicarIdioma`, which reads `m_bdPresente` again on a language
    // change.
    m_tituloError->setText(texto(m_bdPresente ? "TituloErrorApertura" : "TituloError"));
    lblruta->setText(QStringLiteral("database/") + nombre);
    mostrarPanel(Panelerror_0);
    Btnerror1->setDefault(true);
}

void TFrmAcceso::mostrar_actualizacion(const QString &nombre, bool desdeHerramientas)
{
    // Records where Next returns to (tools panel or startup) and which file Update works on.
    // Update starts enabled and Next disabled until an upgrade succeeds.
    m_actualizarDesdeHerramientas = desdeHerramientas;
    m_nombreActualizar = nombre;
    lblmdb->setText(nombre);
    m_progreso->clear();
    BtnAc->setEnabled(true);
    BtnSig1->setEnabled(false);
    mostrarPanel(Panel3);
}

void TFrmAcceso::filtrarHerramientas(const QString &nombre)
{
    ListView->clear();
    // Each matching file's size is kept in the item's `UserRole`.
    for (const EleccionBD::Fichero &f : EleccionBD::ficheros(nombre)) {
        auto *item = new QListWidgetItem(f.nombre, ListView);
        item->setData(Qt::UserRole, f.tamano);
    }
    // With exactly one match its size shows at once; with several, the label waits until a row
    // becomes current.
    lblsize->setText(ListView->count() == 1 ? ListView->item(0)->data(Qt::UserRole).toString() : QString());
}

void TFrmAcceso::mostrar_herramientas()
{
    filtrarHerramientas(fichero_bd);
    mostrarPanel(Panel1);
    Btnsig->setDefault(true);
    Btnsig->setFocus();
}

void TFrmAcceso::btnOKClick()
{
    QListWidgetItem *item = OPListView->currentItem();
    // A current row that is not selected counts as no operator.
    if (!item || !item->isSelected()) {
        MessageBox::show(this, texto("Atencion"), texto("SeleccioneUsuario"),
                         MessageBox::Icon::Information);
        OPListView->setFocus();
        return;
    }
    const QString nombre = item->text();
    if (!m_datos.comprobar_pass_operador(nombre, Editpass->text())) {
        MessageBox::show(this, texto("Atencion"), texto("PassIncorrecta"),
                         MessageBox::Icon::Warning);
        Editpass->setFocus();
        return;
    }
    m_usuario = nombre;
    // In operator-change mode a correct password emits `operadorCambiado` and closes the dialog,
    // whoever the operator is.
    if (modo_cambio_operador) {
        emit operadorCambiado();
        accept();
        return;
    }
    if (nombre != kAdmin) {
        accept();
        return;
    }
    // ADMIN stays in the dialog and moves to the tools panel.
    mostrar_herramientas();
}

void TFrmAcceso::BtnsigClick()
{
    // `fila_herramientas` picks the only row automatically; with several rows and none current,
    // nothing happens.
    const QListWidgetItem *item = fila_herramientas();
    if (!item)
        return;
    m_datos.desconectar();
    const QString elegido = item->text();
    const QString nombre = DatabaseName::withMdb(elegido);
    // A missing file is ignored without a message.
    if (!EleccionBD::existe(nombre))
        return;
    // Failing to remember the choice only warns; the file is still opened.
    if (!EleccionBD::recordar(elegido))
        MessageBox::show(this, texto("Advertencia"), texto("FicheroConfiguracion"),
                         MessageBox::Icon::Error);
    fichero_bd = nombre;
    if (!abrir_desde_herramientas(nombre))
        return;
    // A file not at the current version goes to the upgrade panel, which returns to the tools on
    // Next.
    if (detectar_version_bd() != VersionBD::kActual) {
        mostrar_actualizacion(nombre, true);
        return;
    }
    // The dialog closes with the data module's connection closed.
    m_datos.desconectar();
    accept();
}

void TFrmAcceso::Btnerror1Click()
{
    QString nombre;
    // Option 0 picks from the database folder; option 1 imports a copy into it. Both return
    // silently on cancel.
    if (Opciones->checkedId() == 0) {
        const std::optional<QString> elegido = elegir_de_carpeta();
        if (!elegido)
            return;
        nombre = DatabaseName::withMdb(*elegido);
    } else {
        nombre = importar_bd(Paths::databaseFolder());
        if (nombre.isEmpty())
            return;
    }
    // `poner_fichero_bd` shows the error panel again when the file is missing.
    if (poner_fichero_bd(nombre))
        abrir_elegida(nombre);
}

// ---------------------------------------------------------------------------------------------
// Database maintenance

QListWidgetItem *TFrmAcceso::fila_herramientas()
{
    // With a single row it is made current, so tools commands work without a click.
    if (ListView->count() == 1)
        ListView->setCurrentRow(0);
    return ListView->currentItem();
}

QString TFrmAcceso::elegida_herramientas()
{
    const QListWidgetItem *item = fila_herramientas();
    return item ? item->text() : QString();
}

void TFrmAcceso::refrescar_tamano()
{
    QListWidgetItem *item = ListView->currentItem();
    if (!item)
        return;
    // Recomputes the size after compaction or replication has changed the file.
    item->setData(Qt::UserRole, EleccionBD::tamano_fichero(Paths::resolveIn(Paths::databaseFolder(), item->text())));
    lblsize->setText(item->data(Qt::UserRole).toString());
}

void TFrmAcceso::Image2Click()
{
    filtrarHerramientas(fichero_bd);
}

std::optional<QString> TFrmAcceso::elegir_de_carpeta()
{
    TFrmmdb picker(this);
    // The picker is fixed to the database folder; its folder list is disabled.
    picker.poner_carpeta(Paths::databaseFolder());
    picker.carpetas->setEnabled(false);
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    return picker.seleccionado();
}

QString TFrmAcceso::importar_bd(const QString &carpeta)
{
    // Returns empty when the file dialog is cancelled or the copy fails; only the failure is
    // reported.
    const QString chosen = FileDialog::getOpenFileName(this, texto("SeleccionarBD"), carpeta, texto("FiltroAccess"));
    if (chosen.isEmpty())
        return {};
    const QString nombre = EleccionBD::importar(chosen);
    if (nombre.isEmpty())
        MessageBox::show(this, texto("Atencion"), texto("NoCopia"), MessageBox::Icon::Warning);
    return nombre;
}

bool TFrmAcceso::poner_fichero_bd(const QString &nombre)
{
    // `fichero_bd` is set even when the file is missing, so the error panel and later retries use
    // the new name.
    fichero_bd = nombre;
    if (EleccionBD::existe(nombre))
        return true;
    mostrar_error(nombre);
    return false;
}

bool TFrmAcceso::abrir_desde_herramientas(const QString &nombre)
{
    // True only for `Abierta`. An older file also switches to the upgrade panel. `Fallida` has
    // already shown its message and `Terminar` has rejected the dialog.
    const Apertura apertura = abrir_base_datos(nombre);
    if (apertura == Apertura::Anterior)
        mostrar_actualizacion(nombre, true);
    return apertura == Apertura::Abierta;
}

void TFrmAcceso::SeleccionarOtraBD()
{
    const std::optional<QString> elegido = elegir_de_carpeta();
    if (!elegido)
        return;
    // Lists the files matching the picked name, then clears `fichero_bd`.
    filtrarHerramientas(*elegido);
    fichero_bd.clear();
}

QString TFrmAcceso::detectar_version_bd()
{
    return VersionBD::detectar_version_bd(m_datos.db());
}

bool TFrmAcceso::compactar_con_jet(const QString &origen, const QString &destino, const QString &passOrigen,
                                   const QString &passDestino)
{
    QString error;
    if (Compactacion::compactar_con_jet(origen, destino, passOrigen, passDestino, &error))
        return true;
    MessageBox::show(this, texto("Atencion"), error, MessageBox::Icon::Warning);
    return false;
}

TFrmprogress *TFrmAcceso::progreso()
{
    // Created once on first use and reused by every later operation.
    if (!m_ventanaProgreso)
        m_ventanaProgreso = new TFrmprogress(this);
    return m_ventanaProgreso;
}

// Off the window thread, under the progress window: the compaction opens its own connections
// (the caller has closed the data module's), and the window goes on painting.
bool TFrmAcceso::compactar_fichero_bd(const QString &passOrigen, const QString &passDestino, const QString &nombre)
{
    QString error;
    bool hecho = false;
    TFrmprogress *ventana = progreso();
    // The lambda captures `hecho` and `error` by reference and reports progress through the
    // window.
    ventana->ejecutar([&] {
        hecho = Compactacion::compactar_fichero_bd(passOrigen, passDestino, nombre, &error,
                                                   [ventana](int porcentaje) { ventana->avance(porcentaje); });
    });
    if (hecho)
        return true;
    MessageBox::show(this, texto("Atencion"), error, MessageBox::Icon::Warning);
    return false;
}

void TFrmAcceso::CompactarReparar()
{
    const QString elegido = elegida_herramientas();
    if (elegido.isEmpty())
        return;
    // Only an explicit Yes goes on.
    if (MessageBox::show(this, texto("Atencion"), texto("compactar") + elegido + QStringLiteral("?"),
                         MessageBox::Icon::Information, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const QString nombre = EleccionBD::con_extension(elegido);
    if (!EleccionBD::existe(nombre))
        return;
    // The same password is used for the source and the compacted copy.
    const QString pass = leer_pass_bd();
    // The connection is closed first, since the compaction opens its own connections.
    m_datos.desconectar();
    if (compactar_fichero_bd(pass, pass, nombre))
        TFrminfo::mostrar(this);
    // Reopened whatever the compaction's outcome, then the row's size is refreshed.
    abrir_base_datos(nombre);
    refrescar_tamano();
}

void TFrmAcceso::Replica()
{
    // The wizard is built before the selection check because its "cap" text is read from it.
    TFrmduplicar asistente(m_datos, *m_pass_bd, this);
    const QString cap = asistente.texto("cap");
    const QString elegido = elegida_herramientas();
    if (elegido.isEmpty())
        return;
    m_datos.desconectar();
    const QString nombre = EleccionBD::con_extension(elegido);
    // Safe to dereference here: a non-empty `elegido` means `fila_herramientas` found a current
    // row.
    asistente.lblsize->setText(ListView->currentItem()->data(Qt::UserRole).toString());
    if (!EleccionBD::existe(nombre))
        return;
    if (!abrir_desde_herramientas(nombre))
        return;
    // An older file is not replicated; the upgrade panel is shown instead.
    if (EleccionBD::es_anterior(m_datos.db())) {
        mostrar_actualizacion(nombre, true);
        return;
    }
    asistente.setWindowTitle(cap + nombre);
    asistente.bd_origen = nombre;
    asistente.exec();
    // After the wizard the connection is closed and the size refreshed, as the file may have
    // changed.
    m_datos.desconectar();
    refrescar_tamano();
}

void TFrmAcceso::Actualizardesde40proClick()
{
    // The import starts browsing in the home folder. A file that opens in, or needs, the older
    // format goes to the upgrade panel with Next returning to the startup path.
    const QString nombre = importar_bd(QDir::homePath());
    if (nombre.isEmpty() || !poner_fichero_bd(nombre))
        return;
    const Apertura apertura = abrir_base_datos(nombre);
    if (apertura == Apertura::Anterior || (apertura == Apertura::Abierta && EleccionBD::es_anterior(m_datos.db())))
        mostrar_actualizacion(nombre, false);
}

QTreeWidgetItem *TFrmAcceso::linea_actualizacion(QTreeWidgetItem *padre, const QString &texto)
{
    // A null `padre` makes a top-level line. The full text is also the tooltip, and the parent is
    // expanded so the new line shows.
    auto *item = padre ? new QTreeWidgetItem(padre, {texto}) : new QTreeWidgetItem(m_progreso, {texto});
    item->setToolTip(0, texto);
    if (padre)
        padre->setExpanded(true);
    return item;
}

// The upgrade runs off the window thread under the progress window, which can cancel it; its
// lines come back to this thread as they are made. It opens its own connections.
void TFrmAcceso::BtnAcClick()
{
    // The data module's connection is closed because the upgrade opens its own. The tree is
    // cleared and starts with a waiting line under which step lines gather.
    m_datos.desconectar();
    m_progreso->clear();
    QTreeWidgetItem *espera = linea_actualizacion(nullptr, texto("wait"));

    TFrmprogress *ventana = progreso();
    ActualizacionBD cadena(Paths::programFolder() + QStringLiteral("/libquerlan.so"),
                           Paths::programFolder() + QStringLiteral("/menhirvista-jet"));
    // Called on the worker; the line is copied into a lambda queued onto the tree's thread.
    // Skipped and failed steps are formatted with their detail.
    cadena.alLinea = [this, espera](const ActualizacionBD::Linea &l) {
        QMetaObject::invokeMethod(m_progreso, [this, espera, l] {
            QString text = l.paso;
            if (l.tipo == ActualizacionBD::Linea::Tipo::Omitido)
                text = texto("omitido").arg(l.paso, l.detalle);
            else if (l.tipo == ActualizacionBD::Linea::Tipo::Fallido)
                text = texto("fallido").arg(l.paso, l.detalle);
            linea_actualizacion(espera, text);
        }, Qt::QueuedConnection);
    };
    // The upgrade polls the progress window's Cancel.
    cadena.cancelado = [ventana] { return ventana->cancelado(); };
    const QString ruta = Paths::resolveIn(Paths::databaseFolder(), m_nombreActualizar);
    QString error;
    bool hecho = false;
    ventana->ejecutar([&] { hecho = cadena.actualizar(ruta, *m_pass_bd, &error); }, true, false);
    if (!hecho) {
        // The reason shown follows this priority: cancelled, then the importer stopped by its
        // limits, then the generic error. Memory is in MiB through `>> 20`, so 536870912 bytes
        // shows as 512.
        QString motivo = texto("noactualizada").arg(error);
        if (cadena.cancelada())
            motivo = texto("cancelada");
        else if (cadena.importadorDetenido())
            motivo = texto("limites").arg(cadena.limites.memoriaBytes >> 20).arg(cadena.limites.cpuSegundos);
        linea_actualizacion(nullptr, motivo);
        m_progreso->scrollToBottom();
        return;
    }
    linea_actualizacion(espera, texto("final"));
    // Only Next stays enabled after a success, so the upgrade cannot be run twice.
    BtnAc->setEnabled(false);
    BtnSig1->setEnabled(true);
    QTreeWidgetItem *actualizada = linea_actualizacion(nullptr, texto("updated"));
    // Shows the program folder in lower case, then "/database/" and `fichero_bd`.
    linea_actualizacion(actualizada, Paths::programFolder().toLower() + QStringLiteral("/database/") + fichero_bd);
    m_progreso->expandAll();
    // Scrolls further down so that the newest lines come into view.
    m_progreso->verticalScrollBar()->setValue(m_progreso->verticalScrollBar()->value() + 50);
}

void TFrmAcceso::BtnSig1Click()
{
    // Started from the tools panel, Next simply returns there.
    if (m_actualizarDesdeHerramientas) {
        mostrar_herramientas();
        return;
    }
    // Otherwise the file is reopened. An open file leads to the login, while one still old or
    // unopenable leads to the error panel.
    switch (abrir_base_datos(fichero_bd)) {
    case Apertura::Terminar:
        return;
    case Apertura::Abierta:
        mostrar_login();
        return;
    case Apertura::Anterior:
    case Apertura::Fallida:
        mostrar_error(fichero_bd);
        return;
    }
}
