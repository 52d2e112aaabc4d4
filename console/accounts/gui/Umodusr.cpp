/*
 * Builds and runs the dialog that creates, edits or just displays one account, and saves it
 * through a TEdicionCuenta. The constructor lays out two tabs, fills the limit, schedule and level
 * combos and applies translated texts, and it reapplies them whenever the active language changes.
 * One of preparar_nueva, preparar_modificacion or preparar_ficha loads the fields and sets the
 * mode flags es_nueva, es_modificacion and solo_lectura. The checkbox handlers and BtnAceptarClick
 * read those flags. On accept, the input is checked by comprobar, gathered by valores and saved by
 * guardar; a new account also passes the time and copy lines bought while it was open.
 */
#include "Umodusr.h"
#include "Latin1.h"

#include "AnchoTexto.h"
#include "DuracionTexto.h"
#include "EdicionCuenta.h"
#include "MessageBox.h"
#include "Paths.h"
#include "UsosCuenta.h"
#include "Ucuentas.h"
#include "Clock.h"
#include "Umovcueimpresiones_a.h"
#include "Umovcuetiempo_a.h"
#include "VentaCredito.h"
#include "Report.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"
#include "UFrmNameObject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A date field that shows nothing stands on its earliest date.
bool sin_fecha(const QDateEdit *d)
{
    // Because Dateedad shows a blank special text at its minimum date, this is the blank state;
    // valores and DateedadChange turn it into an invalid QDate.
    return d->date() == d->minimumDate();
}

} // namespace

TFrmModusr::TFrmModusr(TDatos &datos, TCuentas &cuentas, TUsosCuenta *sala, QWidget *parent)
    : QDialog(parent), m_traductor(QStringLiteral("FrmModusr")), m_datos(datos), m_cuentas(cuentas), m_sala(sala),
      m_edicion(std::make_unique<TEdicionCuenta>(datos, cuentas))
{
    setObjectName(L("FrmModusr"));
    if (parent)
        setFont(parent->font());
    // Order matters: the combos must exist before they are filled, and they must be filled before
    // aplicar_textos renames item 0 and the level items.
    crear();
    llenar_elecciones();
    aplicar_textos();
    // The dialog is the connection's context object, so the connection ends when the dialog is
    // destroyed.
    connect(&ActiveLanguage::instance(), &ActiveLanguage::changed, this, [this] { aplicar_textos(); });
}

TFrmModusr::~TFrmModusr() = default;

QString TFrmModusr::t(const char *clave) const
{
    return m_traductor.text(L(clave));
}

// Both the title and the message are looked up in the form's translator by key.
void TFrmModusr::aviso(const char *clave, bool advertencia)
{
    MessageBox::show(this, t("Atencion"), t(clave),
                     advertencia ? MessageBox::Icon::Warning : MessageBox::Icon::Information);
}

void TFrmModusr::crear()
{
    // Records each widget with its key, which is also its object name, so aplicar_textos can set
    // its text again on a language change.
    auto texto = [this](QWidget *w, const char *clave) { m_textos.append({w, clave}); };
    auto etiqueta = [this, texto](QWidget *padre, const char *nombre) {
        auto *l = new QLabel(padre);
        l->setObjectName(L(nombre));
        texto(l, nombre);
        return l;
    };
    // An ancho of 0 leaves the length unlimited; the read-only balance fields are created that
    // way.
    auto edit = [](QWidget *padre, const char *nombre, int ancho) {
        auto *e = new QLineEdit(padre);
        e->setObjectName(L(nombre));
        if (ancho > 0)
            e->setMaxLength(ancho);
        return e;
    };
    auto check = [this, texto](QWidget *padre, const char *nombre) {
        auto *c = new QCheckBox(padre);
        c->setObjectName(L(nombre));
        texto(c, nombre);
        return c;
    };
    auto grupo = [texto](QWidget *padre, const char *nombre) {
        auto *g = new QGroupBox(padre);
        g->setObjectName(L(nombre));
        texto(g, nombre);
        return g;
    };
    auto boton = [this, texto](QWidget *padre, const char *nombre) {
        auto *b = new QPushButton(padre);
        b->setObjectName(L(nombre));
        // Keeps Enter bound to BtnAceptar, the only default button, instead of whichever button
        // has focus.
        b->setAutoDefault(false);
        texto(b, nombre);
        return b;
    };
    // The buddy lets the label's mnemonic move focus to the field.
    auto fila = [](QFormLayout *f, QLabel *l, QWidget *w) { f->addRow(l, w); l->setBuddy(w); };

    auto *capa = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(L("PageControl"));
    capa->addWidget(PageControl, 1);

    // " General ": access, picture, and the two sub-pages.
    TabGeneral = new QWidget(PageControl);
    TabGeneral->setObjectName(L("TabGeneral"));
    auto *general = new QGridLayout(TabGeneral);
    auto *acceso = grupo(TabGeneral, "GroupAcceso");
    auto *fa = new QFormLayout(acceso);
    EDITCUENTA = edit(acceso, "EDITCUENTA", Ancho::Login);
    EditPass1 = edit(acceso, "EditPass1", Ancho::Pass);
    Editpass2 = edit(acceso, "Editpass2", Ancho::Pass);
    EditPass1->setEchoMode(QLineEdit::Password);
    Editpass2->setEchoMode(QLineEdit::Password);
    fila(fa, etiqueta(acceso, "LabelLogin"), EDITCUENTA);
    fila(fa, etiqueta(acceso, "LabelPass1"), EditPass1);
    fila(fa, etiqueta(acceso, "LabelPass2"), Editpass2);
    CheckBoxcamcon1 = check(acceso, "CheckBoxcamcon1");
    Checkboxnocam1 = check(acceso, "Checkboxnocam1");
    CheckBoxDesact1 = check(acceso, "CheckBoxDesact1");
    fa->addRow(CheckBoxcamcon1);
    fa->addRow(Checkboxnocam1);
    fa->addRow(CheckBoxDesact1);
    general->addWidget(acceso, 0, 0);

    auto *marcoFoto = new QWidget(TabGeneral);
    auto *cf = new QVBoxLayout(marcoFoto);
    cf->setContentsMargins(0, 0, 0, 0);
    Img = new QLabel(marcoFoto);
    Img->setObjectName(L("Img"));
    // A fixed frame with scaled contents stretches every photo to 120 by 140 pixels.
    Img->setFixedSize(120, 140);
    Img->setFrameShape(QFrame::Box);
    Img->setScaledContents(true);
    cf->addWidget(Img, 0, Qt::AlignHCenter);
    GroupFoto = grupo(marcoFoto, "GroupFoto");
    auto *bf = new QHBoxLayout(GroupFoto);
    btnadd = boton(GroupFoto, "btnadd");
    btnmod = boton(GroupFoto, "btnmod");
    btndel = boton(GroupFoto, "btndel");
    bf->addWidget(btnadd);
    bf->addWidget(btnmod);
    bf->addWidget(btndel);
    cf->addWidget(GroupFoto);
    general->addWidget(marcoFoto, 0, 1);

    PageControlGeneral = new QTabWidget(TabGeneral);
    PageControlGeneral->setObjectName(L("PageControlGeneral"));
    auto *datosGenerales = new QWidget(PageControlGeneral);
    datosGenerales->setObjectName(L("TabDatosGenerales"));
    auto *fg = new QFormLayout(datosGenerales);
    editnombre = edit(datosGenerales, "editnombre", Ancho::Nombre);
    fila(fg, etiqueta(datosGenerales, "LabelNombre"), editnombre);
    auto fechaEdit = [](QWidget *padre, const char *nombre) {
        auto *d = new QDateEdit(padre);
        d->setObjectName(L(nombre));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return d;
    };
    Datealta = fechaEdit(datosGenerales, "Datealta");
    Dateultima = fechaEdit(datosGenerales, "Dateultima");
    Dateedad = fechaEdit(datosGenerales, "Dateedad");
    // An account without a birth date shows none and keeps none.
    Dateedad->setSpecialValueText(QStringLiteral(" "));
    fila(fg, etiqueta(datosGenerales, "LabelAlta"), Datealta);
    fila(fg, etiqueta(datosGenerales, "LabelUltima"), Dateultima);
    fila(fg, etiqueta(datosGenerales, "LabelNacimiento"), Dateedad);
    EditEdad = new QLabel(datosGenerales);
    EditEdad->setObjectName(L("EditEdad"));
    fila(fg, etiqueta(datosGenerales, "LabelEdad"), EditEdad);
    PageControlGeneral->addTab(datosGenerales, QString());

    auto *adicionales = new QWidget(PageControlGeneral);
    adicionales->setObjectName(L("TabDatosAdicionales"));
    auto *fd = new QFormLayout(adicionales);
    Editdir = edit(adicionales, "Editdir", Ancho::Dir);
    Edittelf = edit(adicionales, "Edittelf", Ancho::Telf);
    EditDNI = edit(adicionales, "EditDNI", Ancho::DNI);
    EditCP = edit(adicionales, "EditCP", Ancho::CP);
    EditProvincia = edit(adicionales, "EditProvincia", Ancho::Provincia);
    Editlocalidad = edit(adicionales, "Editlocalidad", Ancho::Localidad);
    EditMail = edit(adicionales, "EditMail", Ancho::EMAIL);
    fila(fd, etiqueta(adicionales, "LabelDir"), Editdir);
    fila(fd, etiqueta(adicionales, "LabelTelf"), Edittelf);
    fila(fd, etiqueta(adicionales, "LabelDNI"), EditDNI);
    fila(fd, etiqueta(adicionales, "LabelCP"), EditCP);
    fila(fd, etiqueta(adicionales, "LabelProvincia"), EditProvincia);
    fila(fd, etiqueta(adicionales, "LabelLocalidad"), Editlocalidad);
    auto *correo = new QHBoxLayout;
    correo->addWidget(EditMail, 1);
    // The "@" text is not registered in m_textos, so only its tooltip is translated by
    // aplicar_textos.
    btnemail = new QPushButton(adicionales);
    btnemail->setObjectName(L("btnemail"));
    btnemail->setText(QStringLiteral("@"));
    btnemail->setAutoDefault(false);
    correo->addWidget(btnemail);
    auto *lm = etiqueta(adicionales, "LabelMail");
    fd->addRow(lm, correo);
    PageControlGeneral->addTab(adicionales, QString());
    general->addWidget(PageControlGeneral, 1, 0, 1, 2);
    PageControl->addTab(TabGeneral, QString());

    // "Gestión ": comments, time, printing, security.
    TabGestion = new QWidget(PageControl);
    TabGestion->setObjectName(L("TabGestion"));
    auto *gestion = new QVBoxLayout(TabGestion);
    DBMemo = new QPlainTextEdit(TabGestion);
    DBMemo->setObjectName(L("DBMemo"));
    gestion->addWidget(DBMemo, 1);
    auto *tiempos = grupo(TabGestion, "GroupTiempos");
    auto *gt = new QGridLayout(tiempos);
    chk_bloquear = check(tiempos, "chk_bloquear");
    // Read-only: its text changes only when an account is loaded or through a line window's
    // al_cambiar_saldo callback.
    Edittiempo = edit(tiempos, "Edittiempo", 0);
    Edittiempo->setReadOnly(true);
    btntiempo = boton(tiempos, "btntiempo");
    gt->addWidget(chk_bloquear, 0, 0);
    gt->addWidget(Edittiempo, 0, 1);
    gt->addWidget(btntiempo, 0, 2);
    LabelLimites = etiqueta(tiempos, "LabelLimites");
    cmb_limites = new QComboBox(tiempos);
    cmb_limites->setObjectName(L("cmb_limites"));
    LabelEsquema = etiqueta(tiempos, "LabelEsquema");
    cmb_esquema = new QComboBox(tiempos);
    cmb_esquema->setObjectName(L("cmb_esquema"));
    gt->addWidget(LabelLimites, 1, 0);
    gt->addWidget(cmb_limites, 1, 1, 1, 2);
    gt->addWidget(LabelEsquema, 2, 0);
    gt->addWidget(cmb_esquema, 2, 1, 1, 2);
    gestion->addWidget(tiempos);
    auto *impresora = grupo(TabGestion, "GroupImpresora");
    auto *gi = new QGridLayout(impresora);
    Chk_Impresiones = check(impresora, "Chk_Impresiones");
    EditCopias = edit(impresora, "EditCopias", 0);
    EditCopias->setReadOnly(true);
    BtnCopias = boton(impresora, "BtnCopias");
    chk_pausar_impresiones = check(impresora, "chk_pausar_impresiones");
    gi->addWidget(Chk_Impresiones, 0, 0);
    gi->addWidget(EditCopias, 0, 1);
    gi->addWidget(BtnCopias, 0, 2);
    gi->addWidget(chk_pausar_impresiones, 1, 0, 1, 3);
    gestion->addWidget(impresora);
    auto *seguridad = grupo(TabGestion, "GroupSeguridad");
    auto *gs = new QHBoxLayout(seguridad);
    LabelLevel = etiqueta(seguridad, "LabelLevel");
    cmb_level = new QComboBox(seguridad);
    cmb_level->setObjectName(L("cmb_level"));
    gs->addWidget(LabelLevel);
    gs->addWidget(cmb_level, 1);
    gestion->addWidget(seguridad);
    PageControl->addTab(TabGestion, QString());

    auto *botones = new QHBoxLayout;
    Btndesign = boton(this, "Btndesign");
    Btnseason = boton(this, "Btnseason");
    connect(Btndesign, &QPushButton::clicked, this, &TFrmModusr::BtndesignClick);
    connect(Btnseason, &QPushButton::clicked, this, &TFrmModusr::BtnseasonClick);
    BtnAceptar = boton(this, "BtnAceptar");
    BtnCancelar = boton(this, "BtnCancelar");
    BtnAceptar->setDefault(true);
    botones->addWidget(Btndesign);
    botones->addWidget(Btnseason);
    botones->addStretch(1);
    botones->addWidget(BtnAceptar);
    botones->addWidget(BtnCancelar);
    capa->addLayout(botones);

    // Key rules: the login upper case and without quotes, the passwords without quotes,
    // pasted text as typed text.
    connect(EDITCUENTA, &QLineEdit::textEdited, this, [this](const QString &s) {
        const QString limpio = s.toUpper().remove(QLatin1Char('\''));
        if (limpio != s) {
            const int pos = EDITCUENTA->cursorPosition() - int(s.size() - limpio.size());
            EDITCUENTA->setText(limpio);
            EDITCUENTA->setCursorPosition(qMax(0, pos));
        }
    });
    // The password fields get the same rewrite, which includes upper-casing.
    for (QLineEdit *pass : {EditPass1, Editpass2}) {
        connect(pass, &QLineEdit::textEdited, this, [pass](const QString &s) {
            const QString limpio = s.toUpper().remove(QLatin1Char('\''));
            if (limpio != s) {
                const int pos = pass->cursorPosition() - int(s.size() - limpio.size());
                pass->setText(limpio);
                pass->setCursorPosition(qMax(0, pos));
            }
        });
    }
    connect(BtnAceptar, &QPushButton::clicked, this, &TFrmModusr::BtnAceptarClick);
    connect(BtnCancelar, &QPushButton::clicked, this, &TFrmModusr::BtnCancelarClick);
    // These two handlers use clicked, which fires only on user clicks. The two below use toggled,
    // which also fires on setChecked when the state changes.
    connect(CheckBoxcamcon1, &QCheckBox::clicked, this, &TFrmModusr::CheckBoxcamcon1Click);
    connect(Checkboxnocam1, &QCheckBox::clicked, this, &TFrmModusr::Checkboxnocam1Click);
    connect(chk_bloquear, &QCheckBox::toggled, this, &TFrmModusr::chk_bloquearClick);
    connect(Chk_Impresiones, &QCheckBox::toggled, this, &TFrmModusr::Chk_ImpresionesClick);
    connect(btntiempo, &QPushButton::clicked, this, &TFrmModusr::btntiempoClick);
    connect(BtnCopias, &QPushButton::clicked, this, &TFrmModusr::BtnCopiasClick);
    connect(btnadd, &QPushButton::clicked, this, &TFrmModusr::btnaddClick);
    connect(btnmod, &QPushButton::clicked, this, &TFrmModusr::btnmodClick);
    connect(btndel, &QPushButton::clicked, this, &TFrmModusr::btndelClick);
    connect(btnemail, &QPushButton::clicked, this, &TFrmModusr::btnemailClick);
    // Recomputes the age label on every birth date change, including programmatic ones.
    connect(Dateedad, &QDateEdit::dateChanged, this, &TFrmModusr::DateedadChange);
}

void TFrmModusr::aplicar_textos()
{
    // Check boxes and push buttons are both QAbstractButton; QGroupBox is not, so it gets its
    // title set instead.
    for (const auto &[w, clave] : m_textos) {
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(t(clave));
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(t(clave));
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            g->setTitle(t(clave));
    }
    PageControl->setTabText(0, t("TabGeneral"));
    PageControl->setTabText(1, t("TabGestion"));
    PageControlGeneral->setTabText(0, t("TabDatosGenerales"));
    PageControlGeneral->setTabText(1, t("TabDatosAdicionales"));
    btnemail->setToolTip(t("btnemailHint"));
    // Item 0 is the "none" entry added by llenar_elecciones; the other items are names from the
    // data and stay untranslated.
    if (cmb_limites->count() > 0)
        cmb_limites->setItemText(0, t("ninguno"));
    if (cmb_esquema->count() > 0)
        cmb_esquema->setItemText(0, t("ninguno"));
    // The keys must keep the order used in llenar_elecciones, because the combo index is stored as
    // id_level.
    const char *niveles[] = {"level_pre", "level_des", "level_bajo", "level_medio", "level_alto"};
    for (int i = 0; i < cmb_level->count() && i < 5; ++i)
        cmb_level->setItemText(i, t(niveles[i]));
}

void TFrmModusr::llenar_elecciones()
{
    // Images: 1 for limits, 0 for schedules; the item data is the identifier.
    cmb_limites->clear();
    // Item data 0 marks "none". The loaders map stored IDs back to rows with findData and fall
    // back to row 0 when an ID is missing.
    cmb_limites->addItem(t("ninguno"), 0);
    for (const TLimites &l : m_cuentas.lista_limites())
        cmb_limites->addItem(l.des, l.ID);
    cmb_esquema->clear();
    cmb_esquema->addItem(t("ninguno"), 0);
    for (const TEsquemas &e : m_cuentas.lista_esquemas())
        cmb_esquema->addItem(e.NOM, e.ID_ESQ);
    cmb_level->clear();
    for (const char *k : {"level_pre", "level_des", "level_bajo", "level_medio", "level_alto"})
        cmb_level->addItem(t(k));
}

void TFrmModusr::sombrear(QWidget *w, bool activo)
{
    w->setEnabled(activo);
}

void TFrmModusr::preparar_nueva()
{
    // A new account is neither a modification nor read-only; BtnAceptarClick and the line buttons
    // depend on these flags.
    es_nueva = true;
    es_modificacion = false;
    solo_lectura = false;
    // Each list starts with one default line, which a preset from nueva() may overwrite; the line
    // buttons append more.
    lineas_tiempo = {elementot()};
    lineas_copias = {elementoc()};
    setWindowTitle(t("nuevacuenta"));
    EDITCUENTA->setEnabled(true);
    EDITCUENTA->clear();
    EditPass1->clear();
    Editpass2->clear();
    Edittiempo->clear();
    EditCopias->clear();
    // Disabled to match CheckBoxcamcon1, which is checked just below.
    sombrear(EditPass1, false);
    sombrear(Editpass2, false);
    CheckBoxDesact1->setChecked(false);
    Checkboxnocam1->setChecked(false);
    CheckBoxcamcon1->setChecked(true);
    chk_bloquear->setChecked(false);
    Chk_Impresiones->setChecked(false);
    // Called directly because setChecked(false) on an already unchecked box emits no toggled, and
    // the dependent widgets must still match.
    chk_bloquearClick();
    Chk_ImpresionesClick();
    chk_pausar_impresiones->setChecked(false);
    cmb_limites->setCurrentIndex(0);
    cmb_esquema->setCurrentIndex(0);
    const CuentaNueva n = m_edicion->nueva();
    // id_level is used as the combo index with no bounds check.
    cmb_level->setCurrentIndex(n.id_level);
    if (!n.login.isEmpty())
        EDITCUENTA->setText(n.login);
    // A non-zero modo_pass presets the password in both fields and enables them; mode 1 also shows
    // it in clear text until FormClose masks it again.
    if (n.modo_pass != 0) {
        CheckBoxcamcon1->setChecked(false);
        for (QLineEdit *e : {EditPass1, Editpass2}) {
            e->setText(n.pass);
            sombrear(e, true);
            if (n.modo_pass == 1)
                e->setEchoMode(QLineEdit::Normal);
        }
    }
    if (n.nomodpass)
        Checkboxnocam1->setChecked(true);
    if (n.linea_tiempo) {
        // The preset is in minutes, so 90 minutes becomes 5400 seconds for segundos_a_texto.
        Edittiempo->setText(segundos_a_texto(n.linea_tiempo->minutos_linea * 60));
        lineas_tiempo[0] = *n.linea_tiempo;
    }
    if (n.linea_copias) {
        EditCopias->setText(QString::number(n.linea_copias->copias_total));
        lineas_copias[0] = *n.linea_copias;
    }
    for (QLineEdit *e : {editnombre, Editdir, Editlocalidad, EditCP, EditProvincia, Edittelf, EditDNI, EditMail})
        e->clear();
    EditEdad->clear();
    DBMemo->clear();
    const QDate hoy = Clock::current().today();
    Datealta->setDate(hoy);
    Dateultima->setDate(hoy);
    Dateedad->setDate(hoy);
    ruta_foto.clear();
    Img->clear();
    // These setChecked calls fire toggled when the state changes, so the dependent widgets follow
    // the preset values.
    chk_bloquear->setChecked(n.credito_tiempo);
    Chk_Impresiones->setChecked(n.credito_copias);
    chk_pausar_impresiones->setChecked(n.pausar_copias);
    const int ie = cmb_esquema->findData(n.id_esquema);
    cmb_esquema->setCurrentIndex(ie < 0 ? 0 : ie);
    const int il = cmb_limites->findData(n.id_limite);
    cmb_limites->setCurrentIndex(il < 0 ? 0 : il);
}

bool TFrmModusr::leer_cuenta(const QString &login, TDatosCuenta &c)
{
    // On failure, the fields and flags are left as they were.
    if (!m_edicion->leer(login, c))
        return false;
    es_nueva = false;
    // The loaded login is kept so comprobar and guardar can tell a rename from the original
    // account.
    login_inicial = c.login;
    EDITCUENTA->setText(login_inicial);
    CheckBoxcamcon1->setChecked(c.intropass);
    CheckBoxDesact1->setChecked(c.desactivada);
    Checkboxnocam1->setChecked(c.nomodpass);
    // chk_bloquear is checked only when tipo is the string "2"; valores rebuilds tipo from the box
    // and the two combo IDs.
    chk_bloquear->setChecked(c.tipo == QLatin1String("2"));
    Chk_Impresiones->setChecked(c.bono_copias_act);
    chk_pausar_impresiones->setChecked(c.pausar_copias);
    chk_bloquearClick();
    Chk_ImpresionesClick();
    // When the password must be changed at login, the fields are disabled and empty; otherwise
    // they are enabled and show the stored password.
    const bool cambiar = CheckBoxcamcon1->isChecked();
    for (QLineEdit *e : {EditPass1, Editpass2}) {
        sombrear(e, !cambiar);
        e->setText(cambiar ? QString() : c.pass);
    }
    setWindowTitle(t("cuenta") + c.nombre);
    const int il = cmb_limites->findData(qint64(c.id_limite));
    cmb_limites->setCurrentIndex(il < 0 ? 0 : il);
    const int ie = cmb_esquema->findData(qint64(c.id_esquema));
    cmb_esquema->setCurrentIndex(ie < 0 ? 0 : ie);
    // Clamps to 0..4, the five level entries.
    cmb_level->setCurrentIndex(qBound(0, c.id_level, 4));
    editnombre->setText(c.nombre);
    Editdir->setText(c.dir);
    Editlocalidad->setText(c.localidad);
    EditCP->setText(c.cp);
    EditProvincia->setText(c.provincia);
    Edittelf->setText(c.telf);
    EditDNI->setText(c.dni);
    EditMail->setText(c.email.trimmed());
    cargar_foto(c.foto.trimmed());
    const QDate nac = c.fecha_nac;
    // An invalid birth date, or one not after the minimum, shows as blank.
    Dateedad->setDate(nac.isValid() && nac > Dateedad->minimumDate() ? nac : Dateedad->minimumDate());
    // Called directly because setDate emits nothing when the date is unchanged, and the age label
    // must still be refreshed.
    DateedadChange();
    Dateultima->setDate(c.ultima.isValid() ? c.ultima : Clock::current().today());
    Datealta->setDate(c.alta.isValid() ? c.alta : Clock::current().today());
    // bono_tiempo is passed to segundos_a_texto as seconds.
    Edittiempo->setText(segundos_a_texto(c.bono_tiempo));
    EditCopias->setText(QString::number(c.bono_copias));
    DBMemo->setPlainText(c.observaciones);
    return true;
}

bool TFrmModusr::preparar_modificacion(const QString &login, const std::function<bool(const QString &)> &derecho)
{
    TDatosCuenta c;
    if (!leer_cuenta(login, c))
        return false;
    // A null derecho callback denies every right, so the gated widgets are disabled.
    const bool fechas = derecho && derecho(L("MODFECHACAD"));
    sombrear(Datealta, fechas);
    sombrear(Dateultima, fechas);
    const bool imp = derecho && derecho(L("CUEIMP"));
    for (QWidget *w : std::initializer_list<QWidget *>{Chk_Impresiones, EditCopias, BtnCopias, chk_pausar_impresiones})
        sombrear(w, imp);
    const bool ges = derecho && derecho(L("CUEGES"));
    for (QWidget *w : std::initializer_list<QWidget *>{chk_bloquear, Edittiempo, btntiempo, cmb_limites,
                                                         LabelLimites, cmb_esquema, LabelEsquema})
        sombrear(w, ges);
    solo_lectura = false;
    btntiempo->setVisible(true);
    // The login cannot be edited while the room reports the account as active.
    sombrear(EDITCUENTA, !(m_sala && m_sala->cuenta_activa(login_inicial)));
    es_modificacion = true;
    return true;
}

bool TFrmModusr::preparar_ficha(const QString &login)
{
    TDatosCuenta c;
    if (!leer_cuenta(login, c))
        return false;
    solo_lectura = true;
    es_modificacion = false;
    // Disables every line edit, check box, combo and date edit in the dialog, including the
    // password fields.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QDateEdit *>(w))
            w->setEnabled(false);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{LabelLimites, LabelEsquema, LabelLevel})
        w->setEnabled(false);
    DBMemo->setReadOnly(true);
    // The stored password is shown masked, even for accounts that must change it at login.
    for (QLineEdit *e : {EditPass1, Editpass2}) {
        e->setText(c.pass);
        e->setEchoMode(QLineEdit::Password);
    }
    GroupFoto->hide();
    btnemail->hide();
    Btndesign->hide();
    btntiempo->hide();
    BtnCopias->hide();
    return true;
}

void TFrmModusr::cargar_foto(const QString &ruta)
{
    // Only a regular file: a pipe named as the photo would hold the editor for ever.
    const QImage foto = Report::readImage(ruta);
    // When the image cannot be read, both the picture and the path are cleared, so valores never
    // stores a path that failed to load.
    if (!foto.isNull()) {
        Img->setPixmap(QPixmap::fromImage(foto));
        ruta_foto = ruta;
    } else {
        Img->clear();
        ruta_foto.clear();
    }
}

void TFrmModusr::CheckBoxcamcon1Click()
{
    // Acts only while the dialog is shown, so it changes nothing while the fields are being
    // loaded.
    if (!isVisible())
        return;
    // Changing the password at login and never changing it exclude each other. Checking this box
    // clears the other, and it disables and empties the password fields.
    const bool activas = !CheckBoxcamcon1->isChecked();
    if (CheckBoxcamcon1->isChecked())
        Checkboxnocam1->setChecked(false);
    for (QLineEdit *e : {EditPass1, Editpass2}) {
        sombrear(e, activas);
        if (!activas)
            e->clear();
    }
}

void TFrmModusr::Checkboxnocam1Click()
{
    if (isVisible() && Checkboxnocam1->isChecked())
        CheckBoxcamcon1->setChecked(false);
}

void TFrmModusr::chk_bloquearClick()
{
    // The field is enabled only when the box is checked and the box itself is enabled, so a
    // disabled box keeps the field disabled.
    Edittiempo->setEnabled(chk_bloquear->isChecked() && chk_bloquear->isEnabled());
    // The button is hidden in read-only mode even when the box is checked.
    btntiempo->setVisible(chk_bloquear->isChecked() && !solo_lectura);
}

void TFrmModusr::Chk_ImpresionesClick()
{
    const bool si = Chk_Impresiones->isChecked();
    EditCopias->setEnabled(si && Chk_Impresiones->isEnabled());
    BtnCopias->setVisible(si && !solo_lectura);
    chk_pausar_impresiones->setEnabled(si && Chk_Impresiones->isEnabled());
    // Pausing copies only makes sense with copy credit, so unchecking credit clears it.
    if (!si)
        chk_pausar_impresiones->setChecked(false);
}

void TFrmModusr::DateedadChange()
{
    // edad returns no value for an invalid date, and the label is then cleared.
    const std::optional<int> edad =
        TEdicionCuenta::edad(sin_fecha(Dateedad) ? QDate() : Dateedad->date(), Clock::current().today());
    if (edad)
        EditEdad->setText(QString::number(*edad));
    else
        EditEdad->clear();
}

QString TFrmModusr::plantilla_carnet()
{
    return Paths::resolveIn(Paths::reportsFolder(), QStringLiteral("seasonticket.rtm"));
}

// Returns null with *error set when the template does not load or when a chosen photo cannot be
// read; in the photo case the message is the path.
std::unique_ptr<Report> TFrmModusr::construir_carnet(QString *error)
{
    auto informe = std::make_unique<Report>();
    if (!informe->load(plantilla_carnet(), error))
        return nullptr;
    informe->setText(L("ppLogin"), EDITCUENTA->text());
    // The password is printed only when the member derecho grants IMPLOGPAS; otherwise the field
    // is blank.
    informe->setText(L("ppPassword"), derecho && derecho(L("IMPLOGPAS")) ? EditPass1->text() : QString());
    informe->setText(L("ppName"), editnombre->text());
    informe->setText(L("ppAddress"), Editdir->text());
    informe->setText(L("ppStart"), QLocale().toString(Datealta->date(), QLocale::ShortFormat));
    if (informe->component(L("photo"))) {
        // Without a picture the image stays empty, whatever the template holds.
        if (!ruta_foto.isEmpty() && Report::readImage(ruta_foto).isNull()) {
            if (error)
                *error = ruta_foto;
            return nullptr;
        }
        informe->setImageFile(L("photo"), ruta_foto);
    }
    informe->layout();
    return informe;
}

void TFrmModusr::BtnseasonClick()
{
    // Releases the previous report before building the next one.
    informe_carnet.reset();
    QString error;
    informe_carnet = construir_carnet(&error);
    if (!informe_carnet) {
        MessageBox::show(this, t("Atencion"), error, MessageBox::Icon::Error);
        return;
    }
    ReportPreview preview(*informe_carnet, t("BtnImprimir"), this);
    preview.exec();
}

void TFrmModusr::BtndesignClick()
{
    informe_carnet = std::make_unique<Report>();
    QString error;
    if (!informe_carnet->load(plantilla_carnet(), &error)) {
        MessageBox::show(this, t("Atencion"), error, MessageBox::Icon::Error);
        return;
    }
    // The designer works on the freshly loaded template. The component callback lets the user name
    // each new label or image after one of the fields the card fills.
    ReportDesigner designer(*informe_carnet, informe_carnet->fileName(), this);
    designer.setWindowTitle(L("Template"));
    designer.setPalette({L("label"), L("image"), L("shape"), L("line")});
    designer.onCreateComponent = [this, &designer](const QString &tipo, const QString &generado) {
        return ppDesignerCreateComponent(designer, tipo, generado);
    };
    designer.exec();
}

QString TFrmModusr::ppDesignerCreateComponent(ReportDesigner &designer, const QString &tipo, const QString &generado)
{
    QStringList nombres;
    if (tipo == QLatin1String("label"))
        nombres = {L("ppLogin"), L("ppPassword"), L("ppName"), L("ppAddress"), L("ppStart")};
    else if (tipo == QLatin1String("image"))
        nombres = {L("photo")};
    else
        return generado;
    // The component's own generated name is removed from the taken names so it is not counted as
    // already used.
    QStringList colocados = designer.workingTemplate().componentNames();
    colocados.removeAll(generado);
    TFrmNameObject dialogo(&designer);
    dialogo.ofrecer(nombres, colocados, generado);
    // Cancelling keeps the designer's generated name.
    return dialogo.exec() == QDialog::Accepted ? dialogo.Edit1->text() : generado;
}

bool TFrmModusr::linea_pendiente(const std::function<void()> &credito, uint derecho)
{
    // For an existing account, the credit is sold at once through the callback, if one is set, and
    // nothing is added to the form's lines.
    if (!es_nueva) {
        if (credito)
            credito();
        return false;
    }
    // A new account's pending line is a sale too.
    return !permiso || permiso(derecho);
}

void TFrmModusr::btntiempoClick()
{
    if (!linea_pendiente(credito_tiempo, 3))
        return;
    // A fresh line is appended before the window opens, so the window has a line to fill.
    lineas_tiempo.append(elementot());
    Tfrmmovcuetiempo_a ventana(m_datos, lineas_tiempo, this);
    abrir_linea(ventana, segundos_a_texto(TEdicionCuenta::saldo_pendiente(lineas_tiempo)), Edittiempo);
}

void TFrmModusr::BtnCopiasClick()
{
    if (!linea_pendiente(credito_copias, 4))
        return;
    lineas_copias.append(elementoc());
    Tfrmmovcueimpresiones_a ventana(m_datos, lineas_copias, this);
    abrir_linea(ventana, QString::number(copias_lineas(lineas_copias)), EditCopias);
}

void TFrmModusr::abrir_linea(TVentanaLineaNueva &ventana, const QString &saldo, QLineEdit *campo)
{
    ventana.Editcuenta->setText(EDITCUENTA->text());
    ventana.Editde->setText(editnombre->text());
    ventana.Editsaldo->setText(saldo);
    // Writes the window's new balance into the form's field. BtnAceptarClick treats a non-empty
    // field as a new account having lines to save.
    ventana.al_cambiar_saldo = [campo](const QString &s) { campo->setText(s); };
    ventana.exec();
}

void TFrmModusr::btnaddClick()
{
    const QString ruta = QFileDialog::getOpenFileName(this, QString(), Paths::programFolder(),
                                                      QStringLiteral("*.bmp *.jpg *.jpeg *.png *.gif"));
    // An empty path means the dialog was cancelled, and the current photo is kept.
    if (!ruta.isEmpty())
        cargar_foto(ruta);
}

void TFrmModusr::btnmodClick()
{
    btnaddClick();
}

void TFrmModusr::btndelClick()
{
    ruta_foto.clear();
    Img->clear();
}

void TFrmModusr::btnemailClick()
{
    if (EditMail->text().trimmed().isEmpty()) {
        aviso("MensajeMail");
        return;
    }
    QUrl url;
    url.setScheme(L("mailto"));
    url.setPath(EditMail->text());
    // The mailto link carries an empty subject; a failure to open it shows the literal message
    // below.
    url.setQuery(L("subject="));
    if (!QDesktopServices::openUrl(url))
        MessageBox::show(this, t("Atencion"), L("Error enviando el mensaje.\r\nVerifique que existe un cliente de correo."),
                         MessageBox::Icon::Error);
}

void TFrmModusr::valores(TDatosCuenta &c) const
{
    c.login = EDITCUENTA->text();
    c.nombre = editnombre->text();
    c.pass = EditPass1->text();
    // tipo is rebuilt from the block box and the selected limit and schedule IDs, where 0 means
    // none.
    c.tipo = TEdicionCuenta::tipo(chk_bloquear->isChecked(), cmb_limites->currentData().toLongLong(),
                                  cmb_esquema->currentData().toLongLong());
    c.localidad = TEdicionCuenta::o_blancos(Editlocalidad->text(), 2);
    c.cp = TEdicionCuenta::o_blancos(EditCP->text(), 2);
    c.provincia = TEdicionCuenta::o_blancos(EditProvincia->text(), 2);
    c.dni = TEdicionCuenta::o_blancos(EditDNI->text(), 2);
    // An empty age label gives 0.
    c.edad = EditEdad->text().toInt();
    c.email = TEdicionCuenta::o_blancos(EditMail->text(), 5);
    c.foto = TEdicionCuenta::o_blancos(ruta_foto, 5);
    c.dir = Editdir->text();
    c.telf = Edittelf->text();
    // These fields have no widget on the form and are always reset.
    c.tarifa.clear();
    c.escritorio = 0;
    c.bloquear = false;
    c.id_level = cmb_level->currentIndex();
    c.id_limite = int(cmb_limites->currentData().toLongLong());
    c.id_esquema = int(cmb_esquema->currentData().toLongLong());
    c.alta = Datealta->date();
    c.ultima = Dateultima->date();
    // A blank birth date is saved as an invalid date.
    c.fecha_nac = sin_fecha(Dateedad) ? QDate() : Dateedad->date();
    c.desactivada = CheckBoxDesact1->isChecked();
    c.nomodpass = Checkboxnocam1->isChecked();
    c.intropass = CheckBoxcamcon1->isChecked();
    c.bono_copias_act = Chk_Impresiones->isChecked();
    c.pausar_copias = chk_pausar_impresiones->isChecked();
    c.observaciones = DBMemo->toPlainText();
}

void TFrmModusr::BtnAceptarClick()
{
    // In read-only mode Accept only closes the dialog, without checking or saving.
    if (solo_lectura) {
        accept();
        return;
    }
    // The callback tells comprobar whether a login is currently in use in the room; with no room,
    // no login is treated as active.
    const TRechazo r = m_edicion->comprobar(EDITCUENTA->text(), EditPass1->text(), Editpass2->text(), es_modificacion,
                                            login_inicial, [this](const QString &login) {
                                                return m_sala && m_sala->cuenta_activa(login);
                                            });
    // A non-empty error is shown as given, and the dialog stays open.
    if (!r.error.isEmpty()) {
        MessageBox::show(this, t("Atencion"), r.error, MessageBox::Icon::Error);
        return;
    }
    // A rejection names a message key and the object name of the field to focus; the General tab
    // is shown first so that field is visible.
    if (!r.acepta()) {
        aviso(r.clave.toLatin1().constData(), r.advertencia);
        PageControl->setCurrentWidget(TabGeneral);
        if (auto *foco = findChild<QWidget *>(r.campo))
            foco->setFocus();
        return;
    }
    TDatosCuenta c;
    valores(c);
    LineasCuenta lineas;
    // Only a new account passes its lines; for an existing one, credit was sold through the
    // callbacks in linea_pendiente.
    if (es_nueva) {
        lineas.lineas_tiempo = lineas_tiempo;
        lineas.lineas_copias = lineas_copias;
        lineas.con_tiempo = !Edittiempo->text().isEmpty();
        lineas.con_copias = !EditCopias->text().isEmpty();
    }
    QString error;
    // On a failed save the dialog stays open with its input intact.
    if (!m_edicion->guardar(es_nueva, login_inicial, c, lineas, &error)) {
        MessageBox::show(this, t("Atencion"), error, MessageBox::Icon::Error);
        return;
    }
    accept();
}

void TFrmModusr::BtnCancelarClick()
{
    reject();
}

void TFrmModusr::FormShow()
{
    PageControl->setCurrentWidget(TabGeneral);
    PageControlGeneral->setCurrentIndex(0);
    // Focus goes to the login, or to the name when the login is disabled; read-only mode sets no
    // focus.
    if (!solo_lectura)
        (EDITCUENTA->isEnabled() ? EDITCUENTA : editnombre)->setFocus();
}

void TFrmModusr::FormClose()
{
    // Masks the passwords again after a modo_pass 1 preset showed them in clear text.
    EditPass1->setEchoMode(QLineEdit::Password);
    Editpass2->setEchoMode(QLineEdit::Password);
}

void TFrmModusr::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmModusr::done(int r)
{
    // done runs for accept, reject and closing, so the masking always happens before the dialog
    // ends.
    FormClose();
    QDialog::done(r);
}
