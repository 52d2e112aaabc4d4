/*
 * The options dialog: each entry number from 0 to 8 picks a page of Pages1 by index, except the
 * mail entry, which shows Pages2 alone. preparar checks the operator's right for the entry, shows
 * its page and calls FormShow, which loads a fresh copy (m_copia) through TAjustesOpciones and
 * fills only that page's widgets. guardar_opciones writes only that page's widgets back into the
 * copy and hands it to m_ajustes.guardar. After building, each caption is tagged with its language
 * key, so traducir can retitle it when the active language changes. The dialog also prints account
 * and movement tickets through TRecibos and sends a test mail through TAvisosCorreo, whose result
 * goes to a TFrmenvio window.
 */
#include "Ufrmopciones.h"

#include "Derechos.h"
#include "IconosEstado.h"
#include "Impresoras.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "Paths.h"
#include "PermisosConsola.h"
#include "Report.h"
#include "ReportPrint.h"
#include "Umdatos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QTreeWidget>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Names the widget and returns it, so creating, naming and keeping it fit on one line.
template<class W>
W *nombrado(W *w, const char *nombre)
{
    w->setObjectName(QLatin1String(nombre));
    return w;
}

void elegir_texto(QComboBox *c, const QString &texto)
{
    // A text not in the list gives -1, which leaves the combo with no selection.
    c->setCurrentIndex(c->findText(texto));
}

} // namespace

Tfrmopciones::Tfrmopciones(TDatos &datos, TDerechos &derechos, QWidget *parent)
    : QDialog(parent), m_datos(datos), m_derechos(derechos), m_traductor(QStringLiteral("frmopciones")),
      m_ajustes(datos)
{
    setObjectName(QStringLiteral("frmopciones"));
    // Eight placeholder sources; FormShow compares each slot's real source with its entry here and
    // reloads the slot's picture when they differ.
    iconos_fichero = QStringList(8, QStringLiteral(","));
    if (parent)
        setFont(parent->font());
    // The mail helper translates its texts through this dialog's language file.
    m_avisos = std::make_unique<TAvisosCorreo>(m_datos, [this](const QString &k) { return m_traductor.text(k); });
    // The operator comes from the caller's hook when one is set, else from the rights object.
    m_avisos->operador = [this] { return operador ? operador() : m_derechos.operador(); };
    construir();
    marcar_textos();
    connect(&ActiveLanguage::instance(), &ActiveLanguage::changed, this, &Tfrmopciones::traducir);
    // The pause is passed on so that the result window waits the same time before its final line.
    connect(m_avisos.get(), &TAvisosCorreo::prueba_terminada, this,
            [this](ResultadoEnvio r, const QString &destinatario, const QString &motivo) {
                // A window closed by Escape gets nothing more.
                if (frmenvio)
                    frmenvio->resultado(r, destinatario, motivo, pausa_ms);
            });
    // FormCreate: the code boxes from printer.ini.
    const QStringList cortes = TAjustesOpciones::codigos_corte();
    // Box i gets code i; value() gives an empty string past the list's end, so a shorter list
    // leaves the last boxes blank.
    for (int i = 0; i < codigos.size(); ++i)
        codigos[i]->setText(cortes.value(i));
    m_instaladas = Impresoras::instaladas();
    cbPrinters->addItems(m_instaladas);
    // The saved name is shown as edit text, so it appears even when that printer is not installed.
    cbPrinters->setEditText(m_datos.opcion(QStringLiteral("impresoratick")).toString());
}

Tfrmopciones::~Tfrmopciones() = default;

QFont Tfrmopciones::fuente_principal() const
{
    // The parent's font when there is a parent, else the application's.
    return parentWidget() ? parentWidget()->font() : QApplication::font();
}

bool Tfrmopciones::imprimir_recibo(const std::function<TRecibos::Resultado(TRecibos &, QString *)> &imprimir,
                                   QWidget *caja)
{
    // A new TRecibos for each print, with the ticket texts and printer read from the options at
    // that moment.
    TRecibos recibos;
    recibos.cabecera = m_datos.opcion(QStringLiteral("TXTCUENTA_INI")).toString();
    recibos.pie = m_datos.opcion(QStringLiteral("TXTCUENTA_FIN")).toString();
    recibos.elegir(m_instaladas, m_datos.opcion(QStringLiteral("impresoratick")).toString());
    recibos.ocupada = &ReportPrint::printing;
    QString error;
    // Impreso returns true; SinEleccion (no printer could be chosen) shows conf_imp; Error shows
    // the text the print left in error.
    switch (imprimir(recibos, &error)) {
    case TRecibos::Resultado::Impreso:
        return true;
    case TRecibos::Resultado::SinEleccion:
        MessageBox::show(caja, t("Atencion"), t("conf_imp"), MessageBox::Icon::None);
        return false;
    case TRecibos::Resultado::Error:
        break;
    }
    MessageBox::show(caja, t("Atencion"), error, MessageBox::Icon::Error);
    return false;
}

bool Tfrmopciones::imprimir_ticket_cuenta(const QString &login, const QString &password, const QString &credito,
                                          QWidget *caja)
{
    // The lambda holds its arguments by reference; that is sound because imprimir_recibo calls it
    // before returning.
    return imprimir_recibo([&](TRecibos &r, QString *error) {
        return r.imprimir_ticket_cuenta(login, password, credito, error);
    }, caja);
}

bool Tfrmopciones::imprimir_ticket_movimiento(const QStringList &c, QWidget *caja)
{
    return imprimir_recibo([&](TRecibos &r, QString *error) {
        // Missing fields come out empty, so a list shorter than seven prints blanks in their
        // place.
        return r.imprimir_ticket_movimiento(c.value(0), c.value(1), c.value(2), c.value(3), c.value(4), c.value(5),
                                            c.value(6), error);
    }, caja);
}

void Tfrmopciones::marcar_textos()
{
    // Each caption remembers its key, so that a change of language retitles it.
    const IniFile sil(Paths::resolveIn(Paths::languageFolder(), QStringLiteral("frmopciones.sil")));
    // Maps each translated text back to its key in section 1; when two keys translate alike, the
    // later one read wins.
    QHash<QString, QString> claves;
    for (const QString &k : sil.keyNames(QStringLiteral("1")))
        claves.insert(m_traductor.text(k), k);
    auto marcar = [&claves](QWidget *w, const QString &texto) {
        const auto it = claves.constFind(texto);
        if (!texto.isEmpty() && it != claves.constEnd())
            w->setProperty("clave", *it);
    };
    // Row captions that QFormLayout made from strings are QLabels under this dialog too, so they
    // are tagged as well; a caption that matches no translation gets no key.
    for (QLabel *w : findChildren<QLabel *>())
        marcar(w, w->text());
    for (QAbstractButton *w : findChildren<QAbstractButton *>())
        marcar(w, w->text());
    for (QGroupBox *w : findChildren<QGroupBox *>())
        marcar(w, w->title());
}

void Tfrmopciones::traducir()
{
    // Untagged widgets are left alone: texts that come from data and combo items, which FormShow
    // fills again on the next opening.
    for (QWidget *w : findChildren<QWidget *>()) {
        const QString clave = w->property("clave").toString();
        if (clave.isEmpty())
            continue;
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(m_traductor.text(clave));
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(m_traductor.text(clave));
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            g->setTitle(m_traductor.text(clave));
    }
    // Column headers have no caption widget to tag, so they are set from their keys here; the
    // order of the keys is the order of the columns.
    const std::pair<QTreeWidget *, QStringList> cabeceras[] = {
        {DBGridbonos, {QStringLiteral("Titbon0"), QStringLiteral("Titbon1"), QStringLiteral("Titbon3"), QStringLiteral("Titbon2")}},
        {DBGridCopias, {QStringLiteral("Titcop0"), QStringLiteral("Titcop1"), QStringLiteral("Titcop2")}},
        {DBGrid_Imp, {QStringLiteral("Titimp")}}};
    for (const auto &[lista, claves] : cabeceras) {
        QStringList textos;
        for (const QString &k : claves)
            textos << m_traductor.text(k);
        lista->setHeaderLabels(textos);
    }
}

QString Tfrmopciones::t(const char *clave) const
{
    return m_traductor.text(QString::fromLatin1(clave));
}

void Tfrmopciones::construir()
{
    auto *raiz = new QVBoxLayout(this);
    // Pages1 holds the entry pages by index and Pages2 the mail page; preparar shows only one of
    // the two.
    Pages1 = nombrado(new QStackedWidget(this), "Pages1");
    Pages2 = nombrado(new QStackedWidget(this), "Pages2");
    raiz->addWidget(Pages1);
    raiz->addWidget(Pages2);

    // 0: TGenerales
    auto *p0 = nombrado(new QWidget, "TGenerales");
    auto *f0 = new QFormLayout(p0);
    siLangCombo = nombrado(new QComboBox, "siLangCombo");
    siLangCombo->addItems(m_traductor.languageNames());
    DBEdit3 = nombrado(new QLineEdit, "DBEdit3");
    // Digits only, 0 to 999999; the same rule holds for the opening time below.
    DBEdit3->setValidator(new QIntValidator(0, 999999, DBEdit3));
    DBComboBox1 = nombrado(new QComboBox, "DBComboBox1");
    for (int s : TAjustesOpciones::pings())
        DBComboBox1->addItem(QString::number(s));
    ComboAlto = nombrado(new QComboBox, "ComboAlto");
    // Row heights 18 to 40; font sizes further down run from 6 to 20.
    for (int i = 18; i <= 40; ++i)
        ComboAlto->addItem(QString::number(i));
    ComboFont = nombrado(new QComboBox, "ComboFont");
    ComboFont->setEditable(true);
    ComboSize = nombrado(new QComboBox, "ComboSize");
    for (int i = 6; i <= 20; ++i)
        ComboSize->addItem(QString::number(i));
    chk_apertura_pre = nombrado(new QCheckBox(t("chk_apertura_pre")), "chk_apertura_pre");
    chk_apertura_solo_pre = nombrado(new QCheckBox(t("chk_apertura_solo_pre")), "chk_apertura_solo_pre");
    Cmb_apertura_modo = nombrado(new QComboBox, "Cmb_apertura_modo");
    Label31 = nombrado(new QLabel(t("Label31")), "Label31");
    dbedit_apertura_tiempo = nombrado(new QLineEdit, "dbedit_apertura_tiempo");
    dbedit_apertura_tiempo->setValidator(new QIntValidator(0, 999999, dbedit_apertura_tiempo));
    f0->addRow(t("Idioma"), siLangCombo);
    f0->addRow(t("alarmaprepago"), DBEdit3);
    f0->addRow(t("ping"), DBComboBox1);
    f0->addRow(t("ComboAlto"), ComboAlto);
    f0->addRow(t("ComboFont"), ComboFont);
    f0->addRow(t("ComboSize"), ComboSize);
    f0->addRow(chk_apertura_pre);
    f0->addRow(chk_apertura_solo_pre);
    f0->addRow(t("Cmb_apertura_modo"), Cmb_apertura_modo);
    f0->addRow(Label31, dbedit_apertura_tiempo);
    f0->addRow(construir_colores());
    // The opening time and its label are enabled only in the limited mode.
    connect(Cmb_apertura_modo, &QComboBox::currentIndexChanged, this, &Tfrmopciones::Cmb_apertura_modoChange);

    // 1: TCuentas
    auto *p1 = nombrado(new QWidget, "TCuentas");
    auto *f1 = new QFormLayout(p1);
    op2_1 = nombrado(new QCheckBox(t("op2_1")), "op2_1");
    cmbdigitos = nombrado(new QComboBox, "cmbdigitos");
    cmbdigitos->addItems({QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("8")});
    op2_2 = new QButtonGroup(p1);
    auto *radios = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        // Three radio buttons with ids 0 to 2; checkedId gives the chosen one, or -1 when none is
        // checked.
        auto *r = new QRadioButton(m_traductor.text(QStringLiteral("op2_2_%1").arg(i)));
        r->setObjectName(QStringLiteral("op2_2_%1").arg(i));
        op2_2->addButton(r, i);
        radios->addWidget(r);
    }
    connect(op2_2, &QButtonGroup::idClicked, this, &Tfrmopciones::op2_2Click);
    Edit_pass = nombrado(new QLineEdit, "Edit_pass");
    Edit_pass->setMaxLength(10);
    // The password is upper-cased as it is typed; setText moves the cursor to the end, so it is
    // put back where it was.
    connect(Edit_pass, &QLineEdit::textEdited, this, [this](const QString &s) {
        const int pos = Edit_pass->cursorPosition();
        Edit_pass->setText(s.toUpper());
        Edit_pass->setCursorPosition(pos);
    });
    op2_6 = nombrado(new QCheckBox(t("op2_6")), "op2_6");
    chk_ini_tiempo = nombrado(new QCheckBox(t("chk_ini_tiempo")), "chk_ini_tiempo");
    cmb_ini_time = nombrado(new QComboBox, "cmb_ini_time");
    chk_ini_copias = nombrado(new QCheckBox(t("chk_ini_copias")), "chk_ini_copias");
    // clicked, not toggled: FormShow's own setChecked does not fire it, so FormShow sets the
    // enabled state itself.
    connect(chk_ini_copias, &QCheckBox::clicked, this, &Tfrmopciones::chk_ini_copiasClick);
    cmb_ini_copias = nombrado(new QComboBox, "cmb_ini_copias");
    chk_ini_pausar_imp = nombrado(new QCheckBox(t("chk_ini_pausar_imp")), "chk_ini_pausar_imp");
    cmb_ini_esquema = nombrado(new QComboBox, "cmb_ini_esquema");
    cmb_ini_control = nombrado(new QComboBox, "cmb_ini_control");
    cmb_ini_level = nombrado(new QComboBox, "cmb_ini_level");
    SpinCad_Cue = nombrado(new QSpinBox, "SpinCad_Cue");
    SpinCad_Cue->setRange(0, 999);
    CmbCadCue = nombrado(new QComboBox, "CmbCadCue");
    // Row 0 is cad_alta and row 1 cad_ultima; guardar_opciones saves the row as cad_cue.
    CmbCadCue->addItems({t("cad_alta"), t("cad_ultima")});
    f1->addRow(op2_1);
    f1->addRow(t("cmbdigitos"), cmbdigitos);
    f1->addRow(radios);
    f1->addRow(t("Edit_pass"), Edit_pass);
    f1->addRow(op2_6);
    f1->addRow(chk_ini_tiempo, cmb_ini_time);
    f1->addRow(chk_ini_copias, cmb_ini_copias);
    f1->addRow(chk_ini_pausar_imp);
    f1->addRow(t("cmb_ini_esquema"), cmb_ini_esquema);
    f1->addRow(t("cmb_ini_control"), cmb_ini_control);
    f1->addRow(t("cmb_ini_level"), cmb_ini_level);
    f1->addRow(t("SpinCad_Cue"), SpinCad_Cue);
    f1->addRow(t("CmbCadCue"), CmbCadCue);

    Pages1->addWidget(p0);
    Pages1->addWidget(p1);
    construir_listas();

    // 6: TTickets
    auto *p6 = nombrado(new QWidget, "TTickets");
    auto *f6 = new QFormLayout(p6);
    cbPrinters = nombrado(new QComboBox, "cbPrinters");
    cbPrinters->setEditable(true);
    DBRichEdit3 = nombrado(new QPlainTextEdit, "DBRichEdit3");
    DBRichEdit4 = nombrado(new QPlainTextEdit, "DBRichEdit4");
    f6->addRow(t("cbPrinters"), cbPrinters);
    auto *cortes = new QHBoxLayout;
    for (int i = 1; i <= 15; ++i) {
        auto *e = new QLineEdit;
        // Edit1 to Edit15 become codigos[0] to codigos[14], the order of codigos_corte and of
        // m_copia.codigos.
        e->setObjectName(QStringLiteral("Edit%1").arg(i));
        e->setMaxLength(3);
        // A byte: 0 to 255, digits only.
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[0-9]?[0-9]|")), e));
        codigos << e;
        cortes->addWidget(e);
    }
    f6->addRow(t("Codigos"), cortes);
    f6->addRow(t("DBRichEdit3"), DBRichEdit3);
    f6->addRow(t("DBRichEdit4"), DBRichEdit4);
    Pages1->addWidget(p6);

    // 7: TMonitorImp
    auto *p7 = nombrado(new QWidget, "TMonitorImp");
    auto *f7 = new QVBoxLayout(p7);
    chk_act_imp = nombrado(new QCheckBox(t("chk_act_imp")), "chk_act_imp");
    f7->addWidget(chk_act_imp);
    construir_impresoras(p7);
    Pages1->addWidget(p7);

    // Mail pages
    auto *m0 = nombrado(new QWidget, "TlogsProgramados");
    auto *fm = new QFormLayout(m0);
    DBEditSmtp = nombrado(new QLineEdit, "DBEditSmtp");
    DBEditPort = nombrado(new QLineEdit, "DBEditPort");
    DBEditDe = nombrado(new QLineEdit, "DBEditDe");
    DBEditTo1 = nombrado(new QLineEdit, "DBEditTo1");
    DBEditTo2 = nombrado(new QLineEdit, "DBEditTo2");
    for (QLineEdit *e : {DBEditSmtp, DBEditPort, DBEditDe, DBEditTo1, DBEditTo2})
        e->setMaxLength(50);
    DBCheckBox1 = nombrado(new QCheckBox(t("DBCheckBox1")), "DBCheckBox1");
    DBCheckBox2 = nombrado(new QCheckBox(t("DBCheckBox2")), "DBCheckBox2");
    DBCheckBox3 = nombrado(new QCheckBox(t("DBCheckBox3")), "DBCheckBox3");
    DBCheckBox4 = nombrado(new QCheckBox(t("DBCheckBox4")), "DBCheckBox4");
    DBCheckBox6 = nombrado(new QCheckBox(t("DBCheckBox6")), "DBCheckBox6");
    cmbfrecuencia = nombrado(new QComboBox, "cmbfrecuencia");
    for (int f : TAjustesOpciones::frecuencias())
        cmbfrecuencia->addItem(QString::number(f));
    chk_autentif = nombrado(new QCheckBox(t("chk_autentif")), "chk_autentif");
    // toggled also fires when FormShow calls setChecked, so the Config button follows the box
    // either way.
    connect(chk_autentif, &QCheckBox::toggled, this, &Tfrmopciones::chk_autentifClick);
    BtnConfig = nombrado(new QPushButton(t("BtnConfig")), "BtnConfig");
    connect(BtnConfig, &QPushButton::clicked, this, &Tfrmopciones::BtnConfigClick);
    Probar = nombrado(new QPushButton(t("Probar")), "Probar");
    connect(Probar, &QPushButton::clicked, this, &Tfrmopciones::ProbarClick);
    fm->addRow(DBCheckBox1);
    fm->addRow(DBCheckBox2);
    fm->addRow(DBCheckBox3);
    fm->addRow(DBCheckBox6, cmbfrecuencia);
    fm->addRow(DBCheckBox4);
    fm->addRow(t("DBEditSmtp"), DBEditSmtp);
    fm->addRow(t("DBEditPort"), DBEditPort);
    fm->addRow(t("DBEditDe"), DBEditDe);
    fm->addRow(t("DBEditTo1"), DBEditTo1);
    fm->addRow(t("DBEditTo2"), DBEditTo2);
    fm->addRow(chk_autentif, BtnConfig);
    fm->addRow(Probar);
    // The mail page is Pages2's only page, index 0.
    Pages2->addWidget(m0);

    auto *botones = new QHBoxLayout;
    botones->addStretch();
    auto *ok = nombrado(new QPushButton(t("btnOK")), "btnOK");
    auto *aplicar = nombrado(new QPushButton(t("Btnaplicar")), "Btnaplicar");
    auto *cancelar = nombrado(new QPushButton(t("btnCancelar")), "btnCancelar");
    // Enter presses OK.
    ok->setDefault(true);
    botones->addWidget(ok);
    botones->addWidget(aplicar);
    botones->addWidget(cancelar);
    raiz->addLayout(botones);
    connect(ok, &QPushButton::clicked, this, &Tfrmopciones::btnOKClick);
    connect(aplicar, &QPushButton::clicked, this, &Tfrmopciones::BtnaplicarClick);
    connect(cancelar, &QPushButton::clicked, this, &Tfrmopciones::btnCancelarClick);
}

bool Tfrmopciones::comprobar_permiso_opciones(int entrada)
{
    // Entry numbers outside 0 to 8 are not checked and pass; preparar has already turned them into
    // 0.
    if (entrada < 0 || entrada > 8)
        return true;
    // The operator is read again from the hook before each check, so a change of operator counts.
    if (operador)
        m_derechos.setOperador(operador());
    // The right needed depends on the entry.
    return comprobar_derecho(m_derechos, TAjustesOpciones::derecho(EntradaOpciones(entrada)), this, m_traductor);
}

bool Tfrmopciones::pagina_correo() const
{
    return m_entrada == EntradaOpciones::Correo;
}

bool Tfrmopciones::preparar(int entrada, const QIcon &icono, const QString &titulo)
{
    // Worked example: entry 12 opens the general page, 0.
    if (entrada < 0 || entrada > 8)
        entrada = 0;
    if (!comprobar_permiso_opciones(entrada))
        return false;
    m_entrada = EntradaOpciones(entrada);
    // Exactly one of the two stacks is visible.
    Pages1->setVisible(!pagina_correo());
    Pages2->setVisible(pagina_correo());
    if (pagina_correo())
        Pages2->setCurrentIndex(0);
    else
        Pages1->setCurrentIndex(entrada);
    setWindowIcon(icono);
    setWindowTitle(titulo);
    // Filled on every opening, so the widgets show the stored values and not the last visit's
    // edits.
    FormShow();
    return true;
}

void Tfrmopciones::abrir(int entrada, const QIcon &icono, const QString &titulo)
{
    // Nothing is shown when the right is refused.
    if (preparar(entrada, icono, titulo))
        exec();
}

void Tfrmopciones::llenar_combo(QComboBox *combo, EleccionInicial eleccion, const QString &valor)
{
    // e.fila is used as the row of the whole combo, where row 0 is ninguno.
    const TAjustesOpciones::Eleccion e = m_ajustes.eleccion(eleccion, valor);
    combo->clear();
    combo->addItem(t("ninguno"));
    combo->addItems(e.textos);
    combo->setCurrentIndex(e.fila);
}

void Tfrmopciones::FormShow()
{
    // A fresh copy on every show; what was typed earlier and not saved is gone.
    m_copia = m_ajustes.cargar();
    const QVariantMap &o = m_copia.opciones;
    // b: a non-zero number is true; a missing key reads as 0, false.
    auto b = [&o](const char *c) { return o.value(QString::fromLatin1(c)).toInt() != 0; };
    auto s = [&o](const char *c) { return o.value(QString::fromLatin1(c)).toString(); };
    if (pagina_correo()) {
        const QVariantMap &w = m_copia.webconfig;
        auto ws = [&w](const char *c) { return w.value(QString::fromLatin1(c)).toString(); };
        DBEditSmtp->setText(ws("smtp"));
        DBEditPort->setText(ws("port"));
        DBEditDe->setText(ws("de"));
        DBEditTo1->setText(ws("to1"));
        DBEditTo2->setText(ws("to2"));
        DBCheckBox1->setChecked(w.value(QStringLiteral("inicio")).toInt() != 0);
        DBCheckBox2->setChecked(w.value(QStringLiteral("cambio")).toInt() != 0);
        DBCheckBox3->setChecked(w.value(QStringLiteral("fin")).toInt() != 0);
        DBCheckBox4->setChecked(w.value(QStringLiteral("estado")).toInt() != 0);
        DBCheckBox6->setChecked(w.value(QStringLiteral("cada")).toInt() != 0);
        elegir_texto(cmbfrecuencia, ws("frecuencia"));
        chk_autentif->setChecked(m_copia.autentificacion);
        // Called directly because setChecked emits toggled only when the state changes.
        chk_autentifClick();
        return;
    }
    switch (m_entrada) {
    case EntradaOpciones::Generales: {
        // idioma counts from 1 and the combo from 0: idioma 2 selects row 1, and idioma 0 selects
        // nothing.
        siLangCombo->setCurrentIndex(m_copia.idioma - 1);
        DBEdit3->setText(s("alarmaprepago"));
        // A period outside the list shows (and is saved as) the nearest item.
        elegir_texto(DBComboBox1, QString::number(TAjustesOpciones::mas_cercano(TAjustesOpciones::pings(),
                                                                                 s("ping").toInt())));
        // With no stored row height, 21 is selected.
        elegir_texto(ComboAlto, QString::number(m_copia.alto_fila.value_or(21)));
        // The font the main window shows, also on a first start with no font in Config.ini.
        const QFont principal = fuente_principal();
        ComboFont->clear();
        ComboFont->addItems(QFontDatabase::families());
        ComboFont->setEditText(principal.family());
        QList<int> tamanos;
        for (int i = 0; i < ComboSize->count(); ++i)
            tamanos << ComboSize->itemText(i).toInt();
        // pointSize is -1 for a font sized in pixels; 8 is used then. Worked example: an 11-point
        // font selects 11, which lies in the 6 to 20 list.
        const int tamano = principal.pointSize() > 0 ? principal.pointSize() : 8;
        elegir_texto(ComboSize, QString::number(TAjustesOpciones::mas_cercano(tamanos, tamano)));
        chk_apertura_pre->setChecked(b("Apertura_Pre"));
        chk_apertura_solo_pre->setChecked(b("Apertura_Solo_Pre"));
        Cmb_apertura_modo->clear();
        Cmb_apertura_modo->addItems({t("modo_ilimitado"), t("modo_limitado")});
        Cmb_apertura_modo->setCurrentIndex(b("Apertura_Modo") ? 1 : 0);
        dbedit_apertura_tiempo->setText(s("Apertura_Tiempo"));
        // Called directly because setCurrentIndex emits currentIndexChanged only when the index
        // changes.
        Cmb_apertura_modoChange();
        // The pictures of the main window, where its source differs from the dialog's.
        const QStringList fuentes = iconos_estado ? iconos_estado->fichero.mid(0, 8) : m_copia.iconos;
        for (int slot = 0; slot < 8; ++slot) {
            const QString fuente = fuentes.value(slot);
            // A slot is reloaded only when its source changed or it holds no picture yet.
            if (fuente != iconos_fichero.value(slot) || iconos_dialogo[size_t(slot)].isNull())
                iconos_dialogo[size_t(slot)] = iconos_estado ? iconos_estado->iconos[size_t(slot)]
                                                             : TIconosEstado::integrado(slot);
            iconos_fichero[slot] = fuente;
        }
        // Slots 2 to 7 fill the six image labels: imagenes[0] shows slot 2, imagenes[5] slot 7.
        for (int i = 0; i < 6; ++i)
            imagenes[size_t(i)]->setPixmap(iconos_dialogo[size_t(i + 2)].pixmap(16, 16));
        break;
    }
    case EntradaOpciones::Cuentas:
        op2_1->setChecked(b("op2_1"));
        op2_6->setChecked(b("op2_6"));
        // A null cmb_1 selects nothing; otherwise the stored value is the row (0 is 4 digits, 1 is
        // 6, 2 is 8).
        cmbdigitos->setCurrentIndex(o.value(QStringLiteral("cmb_1")).isNull() ? -1 : s("cmb_1").toInt());
        // An id outside 0 to 2 has no button, and then no radio is checked.
        if (QAbstractButton *r = op2_2->button(s("op2_2").toInt()))
            r->setChecked(true);
        // Brings op2_6 in line with the radio just set.
        op2_2Click();
        Edit_pass->setText(s("pass_ini").trimmed());
        llenar_combo(cmb_ini_time, EleccionInicial::Bono, s("ini_time"));
        llenar_combo(cmb_ini_copias, EleccionInicial::Copias, s("ini_copias"));
        llenar_combo(cmb_ini_esquema, EleccionInicial::Esquema, s("ini_esquema"));
        llenar_combo(cmb_ini_control, EleccionInicial::Control, s("ini_control"));
        cmb_ini_level->clear();
        cmb_ini_level->addItems({t("level_pre"), t("level_des"), t("level_bajo"), t("level_medio"), t("level_alto")});
        cmb_ini_level->setCurrentIndex(s("ini_level").toInt());
        chk_ini_tiempo->setChecked(b("ini_time_act"));
        chk_ini_copias->setChecked(b("ini_copias_act"));
        chk_ini_pausar_imp->setChecked(b("ini_pausar_imp"));
        // Set here because setChecked does not raise clicked, which chk_ini_copiasClick listens
        // to.
        chk_ini_pausar_imp->setEnabled(chk_ini_copias->isChecked());
        SpinCad_Cue->setValue(s("dias_cad_cue").toInt());
        CmbCadCue->setCurrentIndex(b("cad_cue") ? 1 : 0);
        break;
    case EntradaOpciones::Tickets:
        cbPrinters->setEditText(s("impresoratick"));
        DBRichEdit3->setPlainText(s("TXTCUENTA_INI"));
        DBRichEdit4->setPlainText(s("TXTCUENTA_FIN"));
        break;
    case EntradaOpciones::Monitor:
        chk_act_imp->setChecked(b("Activar_Monitor"));
        cargar_pagina_listas();
        break;
    default:
        // Every other entry fills the list page.
        cargar_pagina_listas();
        break;
    }
}

bool Tfrmopciones::guardar_opciones()
{
    QVariantMap &o = m_copia.opciones;
    // No selection (-1) is saved as null.
    auto nulo_si = [](int i) { return i < 0 ? QVariant() : QVariant(i); };
    switch (m_entrada) {
    case EntradaOpciones::Generales: {
        // Back to counting from 1: row 0 saves idioma 1.
        m_copia.idioma = siLangCombo->currentIndex() + 1;
        o[QStringLiteral("alarmaprepago")] = DBEdit3->text().toLongLong();
        o[QStringLiteral("ping")] = DBComboBox1->currentText().toInt();
        // With no row selected the height is saved as unset rather than keeping the old value.
        m_copia.alto_fila.reset();
        if (ComboAlto->currentIndex() >= 0)
            m_copia.alto_fila = ComboAlto->currentText().toInt();
        m_copia.tamano.reset();
        if (ComboSize->currentIndex() >= 0)
            m_copia.tamano = ComboSize->currentText().toInt();
        m_copia.fuente = ComboFont->currentText().trimmed();
        // An empty font name saves the main window's family instead.
        if (m_copia.fuente.isEmpty())
            m_copia.fuente = fuente_principal().family();
        o[QStringLiteral("Apertura_Pre")] = int(chk_apertura_pre->isChecked());
        o[QStringLiteral("Apertura_Solo_Pre")] = int(chk_apertura_solo_pre->isChecked());
        // With no mode selected the copy keeps its earlier value.
        if (Cmb_apertura_modo->currentIndex() >= 0)
            o[QStringLiteral("Apertura_Modo")] = Cmb_apertura_modo->currentIndex();
        o[QStringLiteral("Apertura_Tiempo")] = dbedit_apertura_tiempo->text().toLongLong();
        m_copia.iconos = iconos_fichero;
        break;
    }
    case EntradaOpciones::Cuentas: {
        o[QStringLiteral("op2_1")] = int(op2_1->isChecked());
        o[QStringLiteral("cmb_1")] = nulo_si(cmbdigitos->currentIndex());
        // Both the row and the digits it stands for: row 1 saves cmb_1 = 1 and cmb_1_val = 6.
        o[QStringLiteral("cmb_1_val")] = cmbdigitos->currentIndex() < 0 ? QVariant() : QVariant(cmbdigitos->currentText().toInt());
        // No radio checked (-1) saves as 0.
        o[QStringLiteral("op2_2")] = qMax(0, op2_2->checkedId());
        o[QStringLiteral("pass_ini")] = Edit_pass->text();
        o[QStringLiteral("dias_cad_cue")] = SpinCad_Cue->value();
        o[QStringLiteral("op2_6")] = int(op2_6->isChecked());
        o[QStringLiteral("ini_time_act")] = int(chk_ini_tiempo->isChecked());
        o[QStringLiteral("ini_pausar_imp")] = int(chk_ini_pausar_imp->isChecked());
        o[QStringLiteral("ini_copias_act")] = int(chk_ini_copias->isChecked());
        // valor_elegido turns each combo's row back into the stored value.
        o[QStringLiteral("ini_time")] = m_ajustes.valor_elegido(EleccionInicial::Bono, cmb_ini_time->currentIndex());
        o[QStringLiteral("ini_copias")] = m_ajustes.valor_elegido(EleccionInicial::Copias, cmb_ini_copias->currentIndex());
        o[QStringLiteral("ini_esquema")] = m_ajustes.valor_elegido(EleccionInicial::Esquema, cmb_ini_esquema->currentIndex());
        o[QStringLiteral("ini_control")] = m_ajustes.valor_elegido(EleccionInicial::Control, cmb_ini_control->currentIndex());
        o[QStringLiteral("ini_level")] = qMax(0, cmb_ini_level->currentIndex());
        o[QStringLiteral("cad_cue")] = qMax(0, CmbCadCue->currentIndex());
        break;
    }
    case EntradaOpciones::Tickets:
        o[QStringLiteral("impresoratick")] = cbPrinters->currentText();
        o[QStringLiteral("TXTCUENTA_INI")] = DBRichEdit3->toPlainText();
        o[QStringLiteral("TXTCUENTA_FIN")] = DBRichEdit4->toPlainText();
        for (int i = 0; i < codigos.size(); ++i)
            m_copia.codigos[i] = codigos.at(i)->text();
        break;
    case EntradaOpciones::Monitor:
        o[QStringLiteral("Activar_Monitor")] = int(chk_act_imp->isChecked());
        break;
    case EntradaOpciones::Correo: {
        QVariantMap &w = m_copia.webconfig;
        // With no frequency selected, the first item is selected on screen and saved.
        if (cmbfrecuencia->currentIndex() < 0)
            cmbfrecuencia->setCurrentIndex(0);
        w[QStringLiteral("frecuencia")] = cmbfrecuencia->currentText().toInt();
        w[QStringLiteral("smtp")] = DBEditSmtp->text();
        w[QStringLiteral("port")] = DBEditPort->text();
        w[QStringLiteral("de")] = DBEditDe->text();
        w[QStringLiteral("to1")] = DBEditTo1->text();
        w[QStringLiteral("to2")] = DBEditTo2->text();
        w[QStringLiteral("inicio")] = int(DBCheckBox1->isChecked());
        w[QStringLiteral("cambio")] = int(DBCheckBox2->isChecked());
        w[QStringLiteral("fin")] = int(DBCheckBox3->isChecked());
        w[QStringLiteral("estado")] = int(DBCheckBox4->isChecked());
        w[QStringLiteral("cada")] = int(DBCheckBox6->isChecked());
        m_copia.autentificacion = chk_autentif->isChecked();
        break;
    }
    default:
        break;
    }
    const QString error = m_ajustes.guardar(m_entrada, m_copia, efectos);
    if (!error.isEmpty()) {
        QString texto = m_traductor.text(error);
        // Messages whose key begins with FicheroNo take the file and the reason as their two
        // arguments.
        if (error.startsWith(QLatin1String("FicheroNo")))
            texto = texto.arg(m_ajustes.fichero_fallido, m_ajustes.motivo_fallo);
        MessageBox::show(this, t("Atencion"), texto, MessageBox::Icon::Warning);
        return false;
    }
    // The pictures reach the main window only after the general page was saved without error.
    if (m_entrada == EntradaOpciones::Generales)
        aplicar_iconos();
    return true;
}

void Tfrmopciones::btnOKClick()
{
    if (guardar_opciones())
        accept();
}

void Tfrmopciones::BtnaplicarClick()
{
    // Apply keeps the dialog open and reloads the copy, so a later save starts from what was
    // stored.
    if (guardar_opciones())
        m_copia = m_ajustes.cargar();
}

void Tfrmopciones::btnCancelarClick()
{
    reject();
}

void Tfrmopciones::closeEvent(QCloseEvent *event)
{
    // What OK or Apply did not write is dropped with the copy.
    m_copia = {};
    QDialog::closeEvent(event);
}

void Tfrmopciones::op2_2Click()
{
    // With id 0 or no radio checked, op2_6 is cleared and disabled; choosing op2_2_1 or op2_2_2
    // enables it.
    const bool inicial = op2_2->checkedId() <= 0;
    if (inicial)
        op2_6->setChecked(false);
    op2_6->setEnabled(!inicial);
}

void Tfrmopciones::chk_ini_copiasClick()
{
    // Clearing the copies box also clears and disables the print pause.
    if (!chk_ini_copias->isChecked())
        chk_ini_pausar_imp->setChecked(false);
    chk_ini_pausar_imp->setEnabled(chk_ini_copias->isChecked());
}

void Tfrmopciones::Cmb_apertura_modoChange()
{
    // Row 1 is the limited mode, by the order FormShow fills the combo in.
    const bool limitado = Cmb_apertura_modo->currentIndex() == 1;
    Label31->setEnabled(limitado);
    dbedit_apertura_tiempo->setEnabled(limitado);
}

void Tfrmopciones::chk_autentifClick()
{
    BtnConfig->setEnabled(chk_autentif->isChecked());
}

void Tfrmopciones::ProbarClick()
{
    // Checked in this order; the first empty field gets its message and the focus, and nothing is
    // sent. The second recipient may be empty.
    const std::pair<QLineEdit *, const char *> campos[] = {
        {DBEditDe, "field_de"}, {DBEditTo1, "field_para"}, {DBEditSmtp, "field_server"}, {DBEditPort, "field_port"}};
    for (const auto &[edit, clave] : campos) {
        if (edit->text().trimmed().isEmpty()) {
            MessageBox::show(this, t("Atencion"), t(clave), MessageBox::Icon::Warning);
            edit->setFocus();
            return;
        }
    }
    // A window left open from an earlier test is closed first, so only one shows a result.
    if (frmenvio)
        frmenvio->close();
    // The window frees itself on close; the prueba_terminada handler checks frmenvio before using
    // it.
    frmenvio = new TFrmenvio(this);
    frmenvio->show();
    // The values as typed, the authentication tick included, applied or not.
    const TAvisosCorreo::Campos c{DBEditDe->text(), DBEditTo1->text(), DBEditTo2->text(), DBEditSmtp->text(),
                                  DBEditPort->text(), chk_autentif->isChecked()};
    // The pause before sending is a timer: the window thread keeps serving the stations.
    QTimer::singleShot(pausa_ms, this, [this, c] { m_avisos->enviar_correo(TipoAviso::Prueba, c); });
}

void Tfrmopciones::BtnConfigClick()
{
    // Made per use: it takes the font and language of the moment.
    TFrmSMTP smtp(this);
    smtp.cargar();
    if (smtp.exec() != QDialog::Accepted)
        return;
    // When the account cannot be written, the message names the file and the reason.
    if (!m_ajustes.guardar_cuenta_smtp({smtp.Edit_cuenta->text(), smtp.Edit_pass->text()}))
        MessageBox::show(this, t("Atencion"),
                         m_traductor.text(QStringLiteral("FicheroNoEscrito")).arg(m_ajustes.fichero_fallido,
                                                                                  m_ajustes.motivo_fallo),
                         MessageBox::Icon::Warning);
}

TFrmenvio::TFrmenvio(QWidget *parent) : QDialog(parent), m_traductor(QStringLiteral("Frmenvio"))
{
    setObjectName(QStringLiteral("Frmenvio"));
    if (parent)
        setFont(parent->font());
    // Freed on close; the Close button and Escape both end here.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *l = new QVBoxLayout(this);
    m_texto = new QLabel(m_traductor.text(QStringLiteral("enviando")), this);
    m_texto->setObjectName(QStringLiteral("texto"));
    m_texto->setWordWrap(true);
    // Selectable, so a failure reason can be copied.
    m_texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(m_texto);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    cerrar = new QPushButton(m_traductor.text(QStringLiteral("cerrar")), this);
    cerrar->setObjectName(QStringLiteral("cerrar"));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::close);
    botones->addWidget(cerrar);
    l->addLayout(botones);
    setMinimumWidth(360);
}

QString TFrmenvio::texto() const
{
    return m_texto->text();
}

void TFrmenvio::resultado(ResultadoEnvio r, const QString &destinatario, const QString &motivo, int pausa_ms)
{
    // The result stays until the operator closes the window.
    if (r != ResultadoEnvio::Enviado) {
        // SinConexion shows fallo2 and any other failure fallo1. Worked example: a reason "timed
        // out" is shown under it as "Timed out".
        const QString fallo =
            m_traductor.text(r == ResultadoEnvio::SinConexion ? QStringLiteral("fallo2") : QStringLiteral("fallo1"));
        QString porque = motivo;
        if (!porque.isEmpty())
            porque[0] = porque.at(0).toUpper();
        mostrar(porque.isEmpty() ? fallo : fallo + QLatin1Char('\n') + porque);
        cerrar->setFocus();
        return;
    }
    // On success eje is shown for pausa_ms, then fin1 followed by the recipient.
    mostrar(m_traductor.text(QStringLiteral("eje")));
    // The timer has this window as context, so closing the window before the pause ends drops the
    // last message.
    QTimer::singleShot(pausa_ms, this, [this, destinatario] {
        mostrar(m_traductor.text(QStringLiteral("fin1")) + destinatario);
        cerrar->setFocus();
    });
}

void TFrmenvio::mostrar(const QString &texto)
{
    m_texto->setText(texto);
    // A longer reason is read whole: the window grows to the lines it takes.
    if (const int alto = heightForWidth(width()); isVisible() && alto > height())
        resize(width(), alto);
    // mostrado carries each text shown.
    emit mostrado(texto);
}

TFrmSMTP::TFrmSMTP(QWidget *parent) : QDialog(parent), m_traductor(QStringLiteral("FrmSMTP"))
{
    setObjectName(QStringLiteral("FrmSMTP"));
    if (parent)
        setFont(parent->font());
    auto *f = new QFormLayout(this);
    Edit_cuenta = new QLineEdit(this);
    Edit_cuenta->setObjectName(QStringLiteral("Edit_cuenta"));
    Edit_pass = new QLineEdit(this);
    Edit_pass->setObjectName(QStringLiteral("Edit_pass"));
    // The password is typed masked.
    Edit_pass->setEchoMode(QLineEdit::Password);
    f->addRow(m_traductor.text(QStringLiteral("cuenta")), Edit_cuenta);
    f->addRow(m_traductor.text(QStringLiteral("pass")), Edit_pass);
    auto *botones = new QHBoxLayout;
    auto *ok = new QPushButton(m_traductor.text(QStringLiteral("BtnOK")), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    auto *cancel = new QPushButton(m_traductor.text(QStringLiteral("BtnCancel")), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    botones->addWidget(ok);
    botones->addWidget(cancel);
    f->addRow(botones);
    connect(ok, &QPushButton::clicked, this, &TFrmSMTP::BtnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmSMTP::cargar()
{
    // Fills the fields from the saved account; called before exec.
    const TAjustesOpciones::CuentaSmtp cuenta = TAjustesOpciones::cuenta_smtp();
    Edit_cuenta->setText(cuenta.usuario);
    Edit_pass->setText(cuenta.clave);
}

void TFrmSMTP::BtnOKClick()
{
    // An account of spaces only is refused with msg_1; the password may be left empty.
    if (Edit_cuenta->text().trimmed().isEmpty()) {
        MessageBox::show(this, m_traductor.text(QStringLiteral("atencion")), m_traductor.text(QStringLiteral("msg_1")),
                         MessageBox::Icon::Information);
        Edit_cuenta->setFocus();
        return;
    }
    accept();
}
