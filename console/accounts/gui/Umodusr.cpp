#include "Umodusr.h"

#include "AnchoTexto.h"
#include "CodigoAleatorio.h"
#include "Credenciales.h"
#include "DuracionTexto.h"
#include "MessageBox.h"
#include "Paths.h"
#include "Sala.h"
#include "Ucuentas.h"
#include "Umdatos.h"
#include "DayNumber.h"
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

#include <limits>

namespace {

QString L(const char *s)
{
    return QString::fromLatin1(s);
}

// An empty text is stored as the given blanks.
QString o_blancos(const QString &s, int blancos)
{
    return s.trimmed().isEmpty() ? QString(blancos, QLatin1Char(' ')) : s;
}

QDate fecha(const QVariant &v)
{
    return v.isNull() ? QDate() : DayNumber::toDate(int(v.toLongLong()));
}

// A date field that shows nothing stands on its earliest date.
bool sin_fecha(const QDateEdit *d)
{
    return d->date() == d->minimumDate();
}

// The pending time lines' balance, as their sales would leave it.
QString saldo_pendiente(const QList<elementot> &lineas)
{
    qint64 saldo = 0;
    pasos_tiempo(lineas, std::numeric_limits<qint64>::max(), nullptr, &saldo);
    return segundos_a_texto(qint32(qMin(saldo, qint64(INT32_MAX))));
}

} // namespace

TFrmModusr::TFrmModusr(TDatos &datos, TCuentas &cuentas, TSala *sala, QWidget *parent)
    : QDialog(parent), m_traductor(QStringLiteral("FrmModusr")), m_datos(datos), m_cuentas(cuentas), m_sala(sala)
{
    setObjectName(L("FrmModusr"));
    if (parent)
        setFont(parent->font());
    crear();
    llenar_elecciones();
    aplicar_textos();
    connect(&ActiveLanguage::instance(), &ActiveLanguage::changed, this, [this] { aplicar_textos(); });
}

TFrmModusr::~TFrmModusr() = default;

QString TFrmModusr::t(const char *clave) const
{
    return m_traductor.text(L(clave));
}

void TFrmModusr::aviso(const char *clave, bool advertencia)
{
    MessageBox::show(this, t("Atencion"), t(clave),
                     advertencia ? MessageBox::Icon::Warning : MessageBox::Icon::Information);
}

void TFrmModusr::crear()
{
    auto texto = [this](QWidget *w, const char *clave) { m_textos.append({w, clave}); };
    auto etiqueta = [this, texto](QWidget *padre, const char *nombre) {
        auto *l = new QLabel(padre);
        l->setObjectName(L(nombre));
        texto(l, nombre);
        return l;
    };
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
    auto boton = [this, texto](QWidget *padre, const char *nombre) {
        auto *b = new QPushButton(padre);
        b->setObjectName(L(nombre));
        b->setAutoDefault(false);
        texto(b, nombre);
        return b;
    };
    auto fila = [](QFormLayout *f, QLabel *l, QWidget *w) { f->addRow(l, w); l->setBuddy(w); };

    auto *capa = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(L("PageControl"));
    capa->addWidget(PageControl, 1);

    // " General ": access, picture, and the two sub-pages.
    TabGeneral = new QWidget(PageControl);
    TabGeneral->setObjectName(L("TabGeneral"));
    auto *general = new QGridLayout(TabGeneral);
    auto *acceso = new QGroupBox(TabGeneral);
    acceso->setObjectName(L("GroupAcceso"));
    texto(acceso, "GroupAcceso");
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
    Img->setFixedSize(120, 140);
    Img->setFrameShape(QFrame::Box);
    Img->setScaledContents(true);
    cf->addWidget(Img, 0, Qt::AlignHCenter);
    GroupFoto = new QGroupBox(marcoFoto);
    GroupFoto->setObjectName(L("GroupFoto"));
    texto(GroupFoto, "GroupFoto");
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
    auto *tiempos = new QGroupBox(TabGestion);
    tiempos->setObjectName(L("GroupTiempos"));
    texto(tiempos, "GroupTiempos");
    auto *gt = new QGridLayout(tiempos);
    chk_bloquear = check(tiempos, "chk_bloquear");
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
    auto *impresora = new QGroupBox(TabGestion);
    impresora->setObjectName(L("GroupImpresora"));
    texto(impresora, "GroupImpresora");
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
    auto *seguridad = new QGroupBox(TabGestion);
    seguridad->setObjectName(L("GroupSeguridad"));
    texto(seguridad, "GroupSeguridad");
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
    connect(Dateedad, &QDateEdit::dateChanged, this, &TFrmModusr::DateedadChange);
}

void TFrmModusr::aplicar_textos()
{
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
    if (cmb_limites->count() > 0)
        cmb_limites->setItemText(0, t("ninguno"));
    if (cmb_esquema->count() > 0)
        cmb_esquema->setItemText(0, t("ninguno"));
    const char *niveles[] = {"level_pre", "level_des", "level_bajo", "level_medio", "level_alto"};
    for (int i = 0; i < cmb_level->count() && i < 5; ++i)
        cmb_level->setItemText(i, t(niveles[i]));
}

void TFrmModusr::llenar_elecciones()
{
    // Images: 1 for limits, 0 for schedules; the item data is the identifier.
    cmb_limites->clear();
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
    es_nueva = true;
    es_modificacion = false;
    solo_lectura = false;
    lineas_tiempo = {elementot()};
    lineas_copias = {elementoc()};
    setWindowTitle(t("nuevacuenta"));
    EDITCUENTA->setEnabled(true);
    EDITCUENTA->clear();
    EditPass1->clear();
    Editpass2->clear();
    Edittiempo->clear();
    EditCopias->clear();
    sombrear(EditPass1, false);
    sombrear(Editpass2, false);
    CheckBoxDesact1->setChecked(false);
    Checkboxnocam1->setChecked(false);
    CheckBoxcamcon1->setChecked(true);
    chk_bloquear->setChecked(false);
    Chk_Impresiones->setChecked(false);
    chk_bloquearClick();
    Chk_ImpresionesClick();
    chk_pausar_impresiones->setChecked(false);
    cmb_limites->setCurrentIndex(0);
    cmb_esquema->setCurrentIndex(0);
    cmb_level->setCurrentIndex(qBound(0, m_datos.opcion(L("ini_level")).toInt(), 4));

    if (m_datos.opcion(L("op2_1")).toInt() != 0) {
        const qint64 contador = m_datos.opcion(L("contador")).toLongLong() + 1;
        m_datos.poner_opcion(L("contador"), contador);
        // The field keeps the first 10 characters, as saving does.
        EDITCUENTA->setText(QString::number(contador).left(10)
                            + codigo_aleatorio(m_datos.opcion(L("cmb_1_val")).toInt()));
    }
    const int op2_2 = m_datos.opcion(L("op2_2")).toInt();
    if (op2_2 == 1) {
        CheckBoxcamcon1->setChecked(false);
        const QString pass = codigo_aleatorio(8).mid(3, 4);
        for (QLineEdit *e : {EditPass1, Editpass2}) {
            e->setText(pass);
            sombrear(e, true);
            e->setEchoMode(QLineEdit::Normal);
        }
    } else if (op2_2 == 2) {
        CheckBoxcamcon1->setChecked(false);
        const QString pass = m_datos.opcion(L("pass_ini")).toString().trimmed();
        for (QLineEdit *e : {EditPass1, Editpass2}) {
            e->setText(pass);
            sombrear(e, true);
        }
    }
    if (m_datos.opcion(L("op2_6")).toInt() != 0)
        Checkboxnocam1->setChecked(true);

    {
        Statement q = m_datos.db().query(L("SELECT CODIGO, DESCRIPCION, PRECIO, tiempo_bono FROM bonos "
                                           "WHERE CODIGO = ? COLLATE BINARY"),
                                         {m_datos.opcion(L("ini_time")).toString()});
        if (q.next()) {
            const int minutos = int(q.intValue(3));
            Edittiempo->setText(segundos_a_texto(minutos * 60));
            lineas_tiempo[0] = {q.text(0), q.text(1), 1, double(q.intValue(2)) / 10000.0, minutos};
        }
    }
    {
        Statement q = m_datos.db().query(L("SELECT CODIGO, DESCRIPCION, NUM_COPIAS FROM copias "
                                           "WHERE CODIGO = ? COLLATE BINARY"),
                                         {m_datos.opcion(L("ini_copias")).toString()});
        if (q.next()) {
            EditCopias->setText(QString::number(q.intValue(2)));
            lineas_copias[0] = {q.text(0), q.text(1), 1, int(q.intValue(2))};
        }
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
    chk_bloquear->setChecked(m_datos.opcion(L("ini_time_act")).toInt() != 0);
    Chk_Impresiones->setChecked(m_datos.opcion(L("ini_copias_act")).toInt() != 0);
    chk_pausar_impresiones->setChecked(m_datos.opcion(L("ini_pausar_imp")).toInt() != 0);
    // The choices go to the row found by name, by its identifier.
    const QVariant esquema = m_datos.db().scalar(L("SELECT ID_ESQ FROM esquemas WHERE NOM = ?"),
                                                 {m_datos.opcion(L("ini_esquema")).toString().trimmed()});
    const int ie = esquema.isNull() ? -1 : cmb_esquema->findData(esquema.toLongLong());
    cmb_esquema->setCurrentIndex(ie < 0 ? 0 : ie);
    const QVariant limite = m_datos.db().scalar(L("SELECT ID FROM limites WHERE des = ?"),
                                                {m_datos.opcion(L("ini_control")).toString().trimmed()});
    const int il = limite.isNull() ? -1 : cmb_limites->findData(limite.toLongLong());
    cmb_limites->setCurrentIndex(il < 0 ? 0 : il);
}

bool TFrmModusr::leer_cuenta(const QString &login)
{
    Statement q = m_datos.db().query(L("SELECT * FROM cuentas WHERE Login = ?"), {login});
    if (!q.next())
        return false;
    es_nueva = false;
    login_inicial = q.value(L("Login")).toString();
    EDITCUENTA->setText(login_inicial);
    CheckBoxcamcon1->setChecked(q.value(L("Intropass")).toInt() != 0);
    CheckBoxDesact1->setChecked(q.value(L("Desactivada")).toInt() != 0);
    Checkboxnocam1->setChecked(q.value(L("Nomodpass")).toInt() != 0);
    chk_bloquear->setChecked(q.value(L("Tipo")).toString() == QLatin1String("2"));
    Chk_Impresiones->setChecked(q.value(L("BonoCopias_act")).toInt() != 0);
    chk_pausar_impresiones->setChecked(q.value(L("PausarCopias")).toInt() != 0);
    chk_bloquearClick();
    Chk_ImpresionesClick();
    const QString pass = q.value(L("Pass")).toString();
    const bool cambiar = CheckBoxcamcon1->isChecked();
    for (QLineEdit *e : {EditPass1, Editpass2}) {
        sombrear(e, !cambiar);
        e->setText(cambiar ? QString() : pass);
    }
    setWindowTitle(t("cuenta") + q.value(L("Nombre")).toString());
    const int il = cmb_limites->findData(q.value(L("ID_LIMITE")).toLongLong());
    cmb_limites->setCurrentIndex(il < 0 ? 0 : il);
    const int ie = cmb_esquema->findData(q.value(L("ID_ESQUEMA")).toLongLong());
    cmb_esquema->setCurrentIndex(ie < 0 ? 0 : ie);
    cmb_level->setCurrentIndex(qBound(0, q.value(L("ID_LEVEL")).toInt(), 4));
    editnombre->setText(q.value(L("Nombre")).toString());
    Editdir->setText(q.value(L("Dir")).toString());
    Editlocalidad->setText(q.value(L("Localidad")).toString());
    EditCP->setText(q.value(L("CP")).toString());
    EditProvincia->setText(q.value(L("Provincia")).toString());
    Edittelf->setText(q.value(L("Telf")).toString());
    EditDNI->setText(q.value(L("DNI")).toString());
    EditMail->setText(q.value(L("EMAIL")).toString().trimmed());
    cargar_foto(q.value(L("Foto")).toString().trimmed());
    const QDate nac = fecha(q.value(L("Fecha_nac")));
    Dateedad->setDate(nac.isValid() && nac > Dateedad->minimumDate() ? nac : Dateedad->minimumDate());
    DateedadChange();
    const QDate ultima = fecha(q.value(L("Ultima")));
    const QDate alta = fecha(q.value(L("Alta")));
    Dateultima->setDate(ultima.isValid() ? ultima : Clock::current().today());
    Datealta->setDate(alta.isValid() ? alta : Clock::current().today());
    Edittiempo->setText(segundos_a_texto(qint32(q.value(L("BonoTiempo")).toLongLong())));
    EditCopias->setText(QString::number(q.value(L("BonoCopias")).toLongLong()));
    DBMemo->setPlainText(q.value(L("Observaciones")).toString());
    return true;
}

bool TFrmModusr::preparar_modificacion(const QString &login, const std::function<bool(const QString &)> &derecho)
{
    if (!leer_cuenta(login))
        return false;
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
    sombrear(EDITCUENTA, !(m_sala && m_sala->cuenta_activa(login_inicial)));
    es_modificacion = true;
    return true;
}

bool TFrmModusr::preparar_ficha(const QString &login)
{
    if (!leer_cuenta(login))
        return false;
    solo_lectura = true;
    es_modificacion = false;
    for (QWidget *w : findChildren<QWidget *>()) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QDateEdit *>(w))
            w->setEnabled(false);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{LabelLimites, LabelEsquema, LabelLevel})
        w->setEnabled(false);
    DBMemo->setReadOnly(true);
    const QString pass = m_datos.db().scalar(L("SELECT Pass FROM cuentas WHERE Login = ?"), {login}).toString();
    for (QLineEdit *e : {EditPass1, Editpass2}) {
        e->setText(pass);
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
    if (!isVisible())
        return;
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
    Edittiempo->setEnabled(chk_bloquear->isChecked() && chk_bloquear->isEnabled());
    btntiempo->setVisible(chk_bloquear->isChecked() && !solo_lectura);
}

void TFrmModusr::Chk_ImpresionesClick()
{
    const bool si = Chk_Impresiones->isChecked();
    EditCopias->setEnabled(si && Chk_Impresiones->isEnabled());
    BtnCopias->setVisible(si && !solo_lectura);
    chk_pausar_impresiones->setEnabled(si && Chk_Impresiones->isEnabled());
    if (!si)
        chk_pausar_impresiones->setChecked(false);
}

void TFrmModusr::DateedadChange()
{
    const QDate nac = Dateedad->date();
    const QDate hoy = Clock::current().today();
    if (sin_fecha(Dateedad) || nac.year() >= hoy.year()) {
        EditEdad->clear();
        return;
    }
    int edad = hoy.year() - nac.year();
    if (hoy.month() < nac.month() || (hoy.month() == nac.month() && hoy.day() < nac.day()))
        --edad;
    EditEdad->setText(QString::number(edad));
}

QString TFrmModusr::plantilla_carnet()
{
    return Paths::resolveIn(Paths::reportsFolder(), QStringLiteral("seasonticket.rtm"));
}

std::unique_ptr<Report> TFrmModusr::construir_carnet(QString *error)
{
    auto informe = std::make_unique<Report>();
    if (!informe->load(plantilla_carnet(), error))
        return nullptr;
    informe->setText(L("ppLogin"), EDITCUENTA->text());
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
    QStringList colocados = designer.workingTemplate().componentNames();
    colocados.removeAll(generado);
    TFrmNameObject dialogo(&designer);
    dialogo.ofrecer(nombres, colocados, generado);
    return dialogo.exec() == QDialog::Accepted ? dialogo.Edit1->text() : generado;
}

void TFrmModusr::btntiempoClick()
{
    if (!es_nueva) {
        if (credito_tiempo)
            credito_tiempo();
        return;
    }
    // A new account's pending line is a sale too.
    if (permiso && !permiso(3))
        return;
    lineas_tiempo.append(elementot());
    Tfrmmovcuetiempo_a ventana(m_datos, lineas_tiempo, this);
    ventana.Editcuenta->setText(EDITCUENTA->text());
    ventana.Editde->setText(editnombre->text());
    ventana.Editsaldo->setText(saldo_pendiente(lineas_tiempo));
    ventana.al_cambiar_saldo = [this](const QString &s) { Edittiempo->setText(s); };
    ventana.exec();
}

void TFrmModusr::BtnCopiasClick()
{
    if (!es_nueva) {
        if (credito_copias)
            credito_copias();
        return;
    }
    if (permiso && !permiso(4))
        return;
    lineas_copias.append(elementoc());
    Tfrmmovcueimpresiones_a ventana(m_datos, lineas_copias, this);
    ventana.Editcuenta->setText(EDITCUENTA->text());
    ventana.Editde->setText(editnombre->text());
    qint64 total = 0;
    for (const elementoc &l : lineas_copias)
        total += l.copias_total;
    ventana.Editsaldo->setText(QString::number(total));
    ventana.al_cambiar_saldo = [this](const QString &s) { EditCopias->setText(s); };
    ventana.exec();
}

void TFrmModusr::btnaddClick()
{
    const QString ruta = QFileDialog::getOpenFileName(this, QString(), Paths::programFolder(),
                                                      QStringLiteral("*.bmp *.jpg *.jpeg *.png *.gif"));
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
    const bool horario = cmb_limites->currentData().toLongLong() > 0 || cmb_esquema->currentData().toLongLong() > 0;
    c.tipo = chk_bloquear->isChecked() ? L("2") : horario ? L("1") : L("0");
    c.localidad = o_blancos(Editlocalidad->text(), 2);
    c.cp = o_blancos(EditCP->text(), 2);
    c.provincia = o_blancos(EditProvincia->text(), 2);
    c.dni = o_blancos(EditDNI->text(), 2);
    c.edad = EditEdad->text().toInt();
    c.email = o_blancos(EditMail->text(), 5);
    c.foto = o_blancos(ruta_foto, 5);
    c.dir = Editdir->text();
    c.telf = Edittelf->text();
    c.tarifa.clear();
    c.escritorio = 0;
    c.bloquear = false;
    c.id_level = cmb_level->currentIndex();
    c.id_limite = int(cmb_limites->currentData().toLongLong());
    c.id_esquema = int(cmb_esquema->currentData().toLongLong());
    c.alta = Datealta->date();
    c.ultima = Dateultima->date();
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
    if (solo_lectura) {
        accept();
        return;
    }
    auto volver = [this](QWidget *foco) {
        PageControl->setCurrentWidget(TabGeneral);
        foco->setFocus();
    };
    const QString login = EDITCUENTA->text();
    if (login.isEmpty()) {
        aviso("MensajeCuenta");
        volver(EDITCUENTA);
        return;
    }
    // Only what a station can send back logs in: nothing is written otherwise.
    if (!credencial_valida(login)) {
        aviso("LoginNoValido");
        volver(EDITCUENTA);
        return;
    }
    const bool mismo = es_modificacion && login == login_inicial;
    if (!mismo) {
        // An account in use keeps its login: its use charges it by that name.
        if (es_modificacion && m_sala && m_sala->cuenta_activa(login_inicial)) {
            aviso("cuentaenuso", true);
            volver(EDITCUENTA);
            return;
        }
        bool existe = false;
        QString error;
        if (!m_cuentas.existe_cuenta(login.toUpper(), existe, &error)) {
            MessageBox::show(this, t("Atencion"), error, MessageBox::Icon::Error);
            return;
        }
        if (existe) {
            aviso("cuentaexiste", true);
            volver(EDITCUENTA);
            return;
        }
    }
    if (EditPass1->text() != Editpass2->text()) {
        aviso("RepetirPass");
        volver(EditPass1);
        return;
    }
    if (!credencial_valida(EditPass1->text())) {
        aviso("PassNoValida");
        volver(EditPass1);
        return;
    }
    TDatosCuenta c;
    valores(c);
    QString error;
    bool ok = false;
    if (es_nueva) {
        LineasCuenta lineas;
        lineas.lineas_tiempo = lineas_tiempo;
        lineas.lineas_copias = lineas_copias;
        lineas.con_tiempo = !Edittiempo->text().isEmpty();
        lineas.con_copias = !EditCopias->text().isEmpty();
        ok = m_cuentas.Crear_Cuenta(c, lineas, &error);
    } else {
        ok = m_cuentas.Modificar_Cuenta(login_inicial, c, &error);
    }
    if (!ok) {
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
    if (!solo_lectura)
        (EDITCUENTA->isEnabled() ? EDITCUENTA : editnombre)->setFocus();
}

void TFrmModusr::FormClose()
{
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
    FormClose();
    QDialog::done(r);
}
