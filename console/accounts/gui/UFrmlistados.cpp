/*
 * Builds the reports dialog. A combo of report kinds drives a stack of option pages. The preview
 * and template buttons turn the active page's controls into a Report through construir, which
 * reads the data on a worker under a progress window. A previewed report is kept in m_informe and
 * shown in the embedded ReportViewer, whose toolbar sets zoom and page; printing and the designer
 * use that same report. Activity-log reports write data files that are listed in m_ficheros and
 * removed on a stop, on close and in the destructor.
 */
#include "UFrmlistados.h"

#include "UReorderListBox.h"

#include "DayNumber.h"
#include "Listados.h"
#include "MessageBox.h"
#include "OffThread.h"
#include "Paths.h"
#include "Report.h"
#include "ReportDesigner.h"
#include "ReportPrint.h"
#include "ReportViewer.h"
#include "UFrmprogress.h"
#include "Umdatos.h"

#include "Clock.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Keys and object names are plain Latin-1 literals; this wraps one as a QString for the translator
// and for setObjectName.
QString K(const char *clave)
{
    return QString::fromLatin1(clave);
}

} // namespace

// Order matters here. The controls must exist before the combo is filled, and its change signal is
// connected only after index 0 is set, so mostrar_pagina runs once directly at the end rather than
// through the signal. Each item carries its report kind as data, which BtnPreviewClick reads back
// for the rights check.
TFrmlistados::TFrmlistados(TDatos &datos, QWidget *parent)
    : QDialog(parent)
    , m_datos(datos)
    , m_traductor(QStringLiteral("Frmlistados"))
{
    setObjectName(QStringLiteral("Frmlistados"));
    if (parent)
        setFont(parent->font());
    setWindowTitle(L("Caption"));
    crear_controles();
    for (const Listados::Tipo &t : Listados::tipos())
        PTImageCombo->addItem(L(t.clave), t.tipo);
    PTImageCombo->setCurrentIndex(0);
    connect(PTImageCombo, &QComboBox::currentIndexChanged, this, &TFrmlistados::PTImageComboChange);
    mostrar_pagina();
}

// Last removal of the activity-log data files, for a dialog destroyed without their having been
// removed before.
TFrmlistados::~TFrmlistados()
{
    for (const QString &f : std::as_const(m_ficheros))
        QFile::remove(f);
}

// Looks the key up in the Frmlistados language section; every visible text of the dialog comes
// through here.
QString TFrmlistados::L(const char *clave) const
{
    return m_traductor.text(K(clave));
}

// Creates one option page in the stack. Its object name is used twice: mostrar_pagina picks the
// page whose name equals the kind's pagina, and tipo_activo reads the kind from the characters
// after the first three, so "Tab11" gives 11.
QWidget *TFrmlistados::pagina(const QString &nombre)
{
    auto *w = new QWidget(m_paginas);
    w->setObjectName(nombre);
    new QVBoxLayout(w);
    m_paginas->addWidget(w);
    return w;
}

// Each date box starts at today's date as Clock gives it, with a calendar popup.
QDateEdit *TFrmlistados::fecha(const QString &nombre)
{
    auto *d = new QDateEdit(Clock::current().today(), this);
    d->setObjectName(nombre);
    d->setCalendarPopup(true);
    return d;
}

// Builds radio buttons whose ids are their positions in textos, so checkedId() 0 is the first text
// and 1 the second; the group is written through grupo for the callers' slots. The first button
// starts checked, so textos needs at least one entry.
QWidget *TFrmlistados::radios(const QString &nombre, const QStringList &textos, QButtonGroup **grupo)
{
    auto *box = new QGroupBox(this);
    box->setObjectName(nombre);
    auto *l = new QVBoxLayout(box);
    *grupo = new QButtonGroup(box);
    (*grupo)->setObjectName(nombre);
    for (int i = 0; i < textos.size(); ++i) {
        auto *r = new QRadioButton(textos.at(i), box);
        r->setObjectName(nombre + QString::number(i));
        (*grupo)->addButton(r, i);
        l->addWidget(r);
    }
    (*grupo)->button(0)->setChecked(true);
    return box;
}

// Lays out the dialog. The left column holds the kind combo, the stacked option pages and the four
// buttons; the right side holds a zoom and page toolbar above the viewer. The pages are Tab2,
// Tab3, Tab5, Tab11 and Tab12, with Tab5 serving both kinds 5 and 13.
void TFrmlistados::crear_controles()
{
    auto *principal = new QHBoxLayout(this);
    auto *izquierda = new QVBoxLayout;
    principal->addLayout(izquierda);

    izquierda->addWidget(new QLabel(L("Informe"), this));
    PTImageCombo = new QComboBox(this);
    PTImageCombo->setObjectName(QStringLiteral("PTImageCombo"));
    izquierda->addWidget(PTImageCombo);
    m_paginas = new QStackedWidget(this);
    izquierda->addWidget(m_paginas);

    // Adds a From/To row of two date boxes to a page; the cast holds because pagina gives every
    // page a QVBoxLayout.
    auto fechas = [this](QWidget *p, QDateEdit *a, QDateEdit *b) {
        auto *f = new QHBoxLayout;
        f->addWidget(new QLabel(L("Desde"), p));
        f->addWidget(a);
        f->addWidget(new QLabel(L("Hasta"), p));
        f->addWidget(b);
        static_cast<QVBoxLayout *>(p->layout())->addLayout(f);
    };

    QWidget *tab2 = pagina(QStringLiteral("Tab2"));
    Tab2DateTime1 = fecha(QStringLiteral("Tab2DateTime1"));
    Tab2DateTime2 = fecha(QStringLiteral("Tab2DateTime2"));
    fechas(tab2, Tab2DateTime1, Tab2DateTime2);
    tab2->layout()->addWidget(radios(QStringLiteral("Tab2Opciones"), {L("TodosLosPuestos"), L("EnPuesto")}, &Tab2Opciones));
    Tab2CmbPuestos = new QComboBox(tab2);
    Tab2CmbPuestos->setObjectName(QStringLiteral("Tab2CmbPuestos"));
    // Stays disabled until the second radio (one station) is chosen; see Tab2OpcionesClick.
    Tab2CmbPuestos->setEnabled(false);
    tab2->layout()->addWidget(Tab2CmbPuestos);
    connect(Tab2Opciones, &QButtonGroup::idClicked, this, &TFrmlistados::Tab2OpcionesClick);

    QWidget *tab3 = pagina(QStringLiteral("Tab3"));
    tab3->layout()->addWidget(radios(QStringLiteral("Tab3Opciones"), {L("CreditoDisponible"), L("DatosPersonales")},
                                     &Tab3Opciones));
    tab3->layout()->addWidget(new QLabel(L("Orden"), tab3));
    PBReorderListBox = new TPBReorderListBox(tab3);
    // construir passes these translated texts to Listados::consulta_cuentas in the order the
    // operator leaves them.
    for (const char *k : {"Orden01", "Orden02", "Orden03", "Orden04", "Orden05"})
        PBReorderListBox->addItem(L(k));
    tab3->layout()->addWidget(PBReorderListBox);

    QWidget *tab5 = pagina(QStringLiteral("Tab5"));
    // Label45 tells which of the two kinds the shared Tab5 page is for; mostrar_pagina sets its
    // text and its "tag" property.
    Label45 = new QLabel(tab5);
    Label45->setObjectName(QStringLiteral("Label45"));
    tab5->layout()->addWidget(Label45);
    Tab5DateTime1 = fecha(QStringLiteral("Tab5DateTime1"));
    Tab5DateTime2 = fecha(QStringLiteral("Tab5DateTime2"));
    fechas(tab5, Tab5DateTime1, Tab5DateTime2);
    tab5->layout()->addWidget(radios(QStringLiteral("Tab5Opciones"), {L("TodasLasCuentas"), L("SeleccionarCuenta")},
                                     &Tab5Opciones));
    Tab5CmbCuentas = new QComboBox(tab5);
    Tab5CmbCuentas->setObjectName(QStringLiteral("Tab5CmbCuentas"));
    // Stays empty and disabled until the second radio asks for one account; Tab5OpcionesClick
    // loads the logins.
    Tab5CmbCuentas->setEnabled(false);
    tab5->layout()->addWidget(Tab5CmbCuentas);
    tab5->layout()->addWidget(new QLabel(L("Movimientos"), tab5));
    Tab5cmbMovimientos = new QComboBox(tab5);
    Tab5cmbMovimientos->setObjectName(QStringLiteral("Tab5cmbMovimientos"));
    // construir casts the index 0, 1 or 2 to Listados::Movimientos, so this order must match that
    // enum.
    Tab5cmbMovimientos->addItems({L("Todos"), L("Cargos"), L("Abonos")});
    tab5->layout()->addWidget(Tab5cmbMovimientos);
    connect(Tab5Opciones, &QButtonGroup::idClicked, this, &TFrmlistados::Tab5OpcionesClick);

    QWidget *tab11 = pagina(QStringLiteral("Tab11"));
    Tab11DateTime1 = fecha(QStringLiteral("Tab11DateTime1"));
    Tab11DateTime2 = fecha(QStringLiteral("Tab11DateTime2"));
    fechas(tab11, Tab11DateTime1, Tab11DateTime2);
    tab11->layout()->addWidget(radios(QStringLiteral("Tab11Opciones"), {L("TiempoUtilizacion"), L("CopiasUtilizadas")},
                                      &Tab11Opciones));

    QWidget *tab12 = pagina(QStringLiteral("Tab12"));
    Tab12DateTime1 = fecha(QStringLiteral("Tab12DateTime1"));
    Tab12DateTime2 = fecha(QStringLiteral("Tab12DateTime2"));
    fechas(tab12, Tab12DateTime1, Tab12DateTime2);
    tab12->layout()->addWidget(new QLabel(L("OrdenarPor"), tab12));
    Tab12CmbOrden = new QComboBox(tab12);
    Tab12CmbOrden->setObjectName(QStringLiteral("Tab12CmbOrden"));
    Tab12CmbOrden->addItem(L("Tiempo"));
    tab12->layout()->addWidget(Tab12CmbOrden);
    // A stretch below each page keeps its controls packed at the top.
    for (int i = 0; i < m_paginas->count(); ++i)
        static_cast<QVBoxLayout *>(m_paginas->widget(i)->layout())->addStretch();

    // None of the buttons becomes the dialog's default, so pressing Enter in the zoom or page box
    // does not also press one of them.
    auto boton = [this, izquierda](QPushButton *&b, const char *nombre, const char *clave) {
        b = new QPushButton(L(clave), this);
        b->setObjectName(K(nombre));
        b->setAutoDefault(false);
        izquierda->addWidget(b);
    };
    boton(BtnPreview, "BtnPreview", "BtnPreview");
    boton(BtnTemplate, "BtnTemplate", "BtnTemplate");
    boton(BtnPrint, "BtnPrint", "BtnPrint");
    boton(BtnSalir, "BtnSalir", "BtnSalir");
    connect(BtnPreview, &QPushButton::clicked, this, &TFrmlistados::BtnPreviewClick);
    // Template shares the preview slot; BtnPreviewClick tells the two apart by the sender's object
    // name.
    connect(BtnTemplate, &QPushButton::clicked, this, &TFrmlistados::BtnPreviewClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrmlistados::BtnPrintClick);
    // Leaving goes through reject and therefore through done, which frees the report and removes
    // the data files.
    connect(BtnSalir, &QPushButton::clicked, this, &QDialog::reject);

    auto *derecha = new QVBoxLayout;
    principal->addLayout(derecha, 1);
    auto *barra = new QHBoxLayout;
    derecha->addLayout(barra);
    mskPreviewPercentage = new QLineEdit(this);
    mskPreviewPercentage->setObjectName(QStringLiteral("mskPreviewPercentage"));
    // Accepts up to three digits with an optional "%" or " %", the same form the box is refilled
    // with, e.g. "150 %".
    mskPreviewPercentage->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}( ?%)?")), this));
    mskPreviewPercentage->setMaximumWidth(70);
    barra->addWidget(mskPreviewPercentage);
    spbPreviewWhole = new QToolButton(this);
    spbPreviewWhole->setObjectName(QStringLiteral("spbPreviewWhole"));
    spbPreviewWhole->setText(QStringLiteral("%"));
    spbPreviewWhole->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(spbPreviewWhole);
    // Each menu entry sets the viewer's zoom by mode, or by percent for the percentage entry. It
    // then writes back the percentage the viewer ends with, so the box shows, for example, what
    // WholePage came to.
    auto modo = [this, menu](const char *clave, ReportViewer::ZoomMode m, int percent) {
        QAction *a = menu->addAction(L(clave));
        a->setObjectName(K(clave));
        connect(a, &QAction::triggered, this, [this, m, percent] {
            if (m == ReportViewer::ZoomMode::Percentage)
                m_viewer->setZoomPercentage(percent);
            else
                m_viewer->setZoomMode(m);
            mskPreviewPercentage->setText(QString::number(m_viewer->zoomPercentage()) + QStringLiteral(" %"));
        });
    };
    modo("TodaLaPagina", ReportViewer::ZoomMode::WholePage, 0);
    modo("AnchoDePagina", ReportViewer::ZoomMode::PageWidth, 0);
    modo("Cien", ReportViewer::ZoomMode::Percentage, 100);
    spbPreviewWhole->setMenu(menu);
    barra->addWidget(spbPreviewWhole);
    auto nav = [this, barra](QToolButton *&b, const char *nombre, const QString &texto) {
        b = new QToolButton(this);
        b->setObjectName(K(nombre));
        b->setText(texto);
        barra->addWidget(b);
    };
    nav(BtnFirst, "BtnFirst", QStringLiteral("|<"));
    nav(BtnPrevious, "BtnPrevious", QStringLiteral("<"));
    mskPreviewPage = new QLineEdit(this);
    mskPreviewPage->setObjectName(QStringLiteral("mskPreviewPage"));
    // Up to five digits: a 1-based page number, read by ir_a_pagina_texto.
    mskPreviewPage->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), this));
    mskPreviewPage->setMaximumWidth(70);
    barra->addWidget(mskPreviewPage);
    nav(BtnNext, "BtnNext", QStringLiteral(">"));
    nav(BtnLast, "BtnLast", QStringLiteral(">|"));
    barra->addStretch();

    m_viewer = new ReportViewer(this);
    m_viewer->setMinimumSize(520, 560);
    derecha->addWidget(m_viewer, 1);
    connect(BtnFirst, &QToolButton::clicked, m_viewer, &ReportViewer::firstPage);
    connect(BtnPrevious, &QToolButton::clicked, m_viewer, &ReportViewer::previousPage);
    connect(BtnNext, &QToolButton::clicked, m_viewer, &ReportViewer::nextPage);
    connect(BtnLast, &QToolButton::clicked, m_viewer, &ReportViewer::lastPage);
    // The page box follows every page change in the viewer, including those made with the toolbar
    // arrows.
    connect(m_viewer, &ReportViewer::pageChanged, this, &TFrmlistados::ViewerPageChange);
    connect(mskPreviewPercentage, &QLineEdit::returnPressed, this, &TFrmlistados::aplicar_zoom_texto);
    connect(mskPreviewPage, &QLineEdit::returnPressed, this, &TFrmlistados::ir_a_pagina_texto);
}

// Stations are listed with no selection until Tab2OpcionesClick picks one. An indice outside 0 to
// 5, such as -1 from the main window, falls back to the first kind. mostrar_pagina is called
// directly because setting an index that is already current emits no change signal.
void TFrmlistados::preparar(const QStringList &puestos, int indice)
{
    Tab2CmbPuestos->clear();
    Tab2CmbPuestos->addItems(puestos);
    Tab2CmbPuestos->setCurrentIndex(-1);
    PTImageCombo->setCurrentIndex(indice >= 0 && indice <= 5 ? indice : 0);
    mostrar_pagina();
}

void TFrmlistados::PTImageComboChange()
{
    mostrar_pagina();
}

// The combo position is floored at 0 so an empty selection still maps to the first kind. Kinds 5
// and 13 share the Tab5 page, so the label text and Label45's "tag" property record which of the
// two it is for.
void TFrmlistados::mostrar_pagina()
{
    const int posicion = std::max(0, PTImageCombo->currentIndex());
    const Listados::Tipo &t = Listados::tipos().at(posicion);
    for (int i = 0; i < m_paginas->count(); ++i)
        if (m_paginas->widget(i)->objectName() == K(t.pagina))
            m_paginas->setCurrentIndex(i);
    if (t.tipo == 5 || t.tipo == 13) {
        Label45->setText(L(t.tipo == 5 ? "cred_tiempo" : "cred_copias"));
        Label45->setProperty("tag", t.tipo);
    }
}

// Reads the kind back from the page name: "Tab12".mid(3) is "12". The shared Tab5 page gives 5 or
// 13 from Label45's tag, which mostrar_pagina sets.
int TFrmlistados::tipo_activo() const
{
    QWidget *activa = m_paginas->currentWidget();
    if (!activa)
        return 0;
    const int tipo = activa->objectName().mid(3).toInt();
    return tipo == 5 ? Label45->property("tag").toInt() : tipo;
}

// Choice 1 (one station) enables the combo and selects its first station if there is one. Choice 0
// disables it with no selection.
void TFrmlistados::Tab2OpcionesClick()
{
    const bool uno = Tab2Opciones->checkedId() == 1;
    Tab2CmbPuestos->setEnabled(uno);
    Tab2CmbPuestos->setCurrentIndex(uno && Tab2CmbPuestos->count() > 0 ? 0 : -1);
}

// The logins are reloaded from QSQLCuentas each time one account is asked for, so accounts added
// since the last click appear. Choosing all accounts empties the list.
void TFrmlistados::Tab5OpcionesClick()
{
    const bool una = Tab5Opciones->checkedId() == 1;
    Tab5CmbCuentas->clear();
    if (una) {
        Statement st = m_datos.QSQLCuentas();
        while (st.next())
            Tab5CmbCuentas->addItem(st.value(QStringLiteral("Login")).toString());
    }
    Tab5CmbCuentas->setEnabled(una);
}

// There are three outcomes. Granted passes; no operator refuses without a box; denied refuses with
// a warning that names the operator.
bool TFrmlistados::comprobar_permiso_informe(int codigo)
{
    switch (Listados::consultar_permiso(m_datos.db(), operador, codigo)) {
    case Listados::Permiso::Concedido:
        return true;
    case Listados::Permiso::SinOperador:
        return false;
    case Listados::Permiso::Denegado:
        break;
    }
    MessageBox::show(this, L("Atencion"), operador + QStringLiteral(":\r\r") + L("NoPermiso"),
                     MessageBox::Icon::Warning);
    return false;
}

// Blocks the buttons and the kind combo while a build or a freeing runs, so none of them can start
// another one meanwhile.
void TFrmlistados::ocupado(bool si)
{
    for (QWidget *w : std::initializer_list<QWidget *>{BtnPreview, BtnTemplate, BtnPrint, BtnSalir, PTImageCombo})
        w->setEnabled(!si);
    if (si)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// Reuses the progress window that TFrmprogress::de finds for this dialog, or makes a new one
// parented to it.
TFrmprogress *TFrmlistados::progreso()
{
    if (TFrmprogress *ventana = TFrmprogress::de(this))
        return ventana;
    return new TFrmprogress(this);
}

std::unique_ptr<Report> TFrmlistados::construir(int tipo, bool paginar, std::unique_ptr<Report> anterior,
                                                QString *error, bool *callar)
{
    // What the controls say is read here; the data, the template and the pages are made on a
    // worker under the progress window, which can stop them: the window thread goes on
    // serving the room.
    bool opcion = false;
    QDate desde, hasta;
    std::optional<Listados::Consulta> consulta;
    std::optional<InformesActividad::Opciones> actividad;
    const auto dia = [](const QDateEdit *d) { return DayNumber::fromDate(d->date()); };
    switch (tipo) {
    // For kind 3, opcion chooses personal data (id 1) over available credit (id 0).
    case 3: {
        opcion = Tab3Opciones->checkedId() == 1;
        QStringList orden;
        for (int i = 0; i < PBReorderListBox->count(); ++i)
            orden << PBReorderListBox->item(i)->text();
        consulta = Listados::consulta_cuentas(orden);
        break;
    }
    case 5:
    case 13:
        desde = Tab5DateTime1->date();
        hasta = Tab5DateTime2->date();
        // Checked id 0 means all accounts. The account text is whatever the combo shows, which is
        // empty after Tab5OpcionesClick cleared it.
        consulta = Listados::consulta_movimientos(tipo, Tab5Opciones->checkedId() == 0, Tab5CmbCuentas->currentText(),
                                                  Listados::Movimientos(std::max(0, Tab5cmbMovimientos->currentIndex())),
                                                  dia(Tab5DateTime1), dia(Tab5DateTime2));
        break;
    case 2:
    case 11:
    case 12: {
        InformesActividad::Opciones o;
        o.tipo = tipo;
        // Kinds 2, 11 and 12 read the activity logs, and each has its own pair of dates.
        QDateEdit *a = tipo == 2 ? Tab2DateTime1 : tipo == 11 ? Tab11DateTime1 : Tab12DateTime1;
        QDateEdit *b = tipo == 2 ? Tab2DateTime2 : tipo == 11 ? Tab11DateTime2 : Tab12DateTime2;
        desde = a->date();
        hasta = b->date();
        o.desde = dia(a);
        o.hasta = dia(b);
        if (tipo == 2 && Tab2Opciones->checkedId() == 1)
            o.puesto = Tab2CmbPuestos->currentText();
        // Copies are counted instead of time only for kind 11 with its second radio; opcion
        // carries the same choice to Listados::preparar.
        opcion = o.copias = tipo == 11 && Tab11Opciones->checkedId() == 1;
        o.texto = [this](const QString &k) { return m_traductor.text(k); };
        actividad = o;
        break;
    }
    // Kind 0 (no page) or any other kind gives no report and no message.
    default:
        *callar = true;
        return nullptr;
    }

    auto report = std::make_unique<Report>();
    InformesActividad::Resultado r;
    bool hecho = false;
    const QString carpeta = Paths::reportsFolder();
    const QString leyendo = L("LeyendoDatos");
    const QString paginando = L("Paginando");
    TFrmprogress *ventana = progreso();
    // Reading takes the bar to 70 %, the pages the rest.
    const int lectura = paginar ? 70 : 100;
    const auto hacer = [&] {
        ventana->detalle(leyendo);
        std::shared_ptr<ReportPipeline> pipeline;
        if (consulta) {
            Database db;
            // The worker's query gets a second connection from conectar_otra; if it fails, its
            // text is left in error and no report is made.
            if (m_datos.conectar_otra(db) != Database::OpenResult::Ok) {
                *error = db.lastError();
                return;
            }
            pipeline = Listados::leer(
                db, *consulta,
                [ventana, lectura](int porcentaje) {
                    ventana->avance(porcentaje * lectura / 100);
                    return !ventana->cancelado();
                },
                error);
        } else {
            // The activity path writes its data into r.fichero, then reads it back through a text
            // pipeline named TXTSource that declares the fields for this kind and choice.
            if (!InformesActividad::construir(*actividad, carpeta, &r, error) || ventana->cancelado())
                return;
            auto texto = std::make_shared<TextPipeline>();
            texto->name = QStringLiteral("TXTSource");
            texto->declare(InformesActividad::campos(tipo, actividad->copias));
            if (texto->open(r.fichero, error))
                pipeline = texto;
        }
        // A failure or a stop at any of these steps leaves hecho false, so the report is dropped
        // below.
        if (!pipeline || ventana->cancelado()
            || !Listados::preparar(*report, tipo, opcion, pipeline, desde, hasta, error))
            return;
        if (paginar) {
            ventana->detalle(paginando);
            hecho = report->layout([ventana, lectura](qint64 d, qint64 total) {
                // The last 30 points follow the layout: with lectura at 70, page 1 of 2 gives 70 +
                // 1*30/2 = 85. max(1, total) keeps a zero total from dividing by zero. A layout
                // that yields no pages counts as a failure.
                ventana->avance(lectura + int(d * (100 - lectura) / std::max<qint64>(1, total)));
                return !ventana->cancelado();
            }) > 0;
        } else {
            // The template needs no pages: the designer gets the prepared report without a layout.
            hecho = true;
        }
    };
    ocupado(true);
    ventana->ejecutar(
        [&] {
            // The previous report, and this one when it is not kept, are freed here too:
            // hundreds of thousands of rows would hold the window thread.
            anterior.reset();
            hacer();
            if (!hecho || ventana->cancelado())
                report.reset();
        },
        true);
    ocupado(false);
    // The data file is recorded even when the build failed, so done or the destructor removes it
    // later; the check keeps a rewritten file listed only once.
    if (!r.fichero.isEmpty() && !m_ficheros.contains(r.fichero))
        m_ficheros << r.fichero;
    // A stop removes every recorded data file, including those of earlier reports.
    if (ventana->cancelado()) {
        // Stopped: nothing of it is left, not even its data file.
        for (const QString &f : std::as_const(m_ficheros))
            QFile::remove(f);
        m_ficheros.clear();
        *callar = true;
        return nullptr;
    }
    if (!hecho)
        return nullptr;
    // Damaged lines were left out: the operator is told which days lack how many.
    QStringList ilegibles;
    // LineasIlegibles takes the line count, the day in the short locale form and the file name, in
    // that order.
    for (const InformesActividad::DiaIlegible &d : r.ilegibles)
        ilegibles << L("LineasIlegibles")
                         .arg(d.lineas)
                         .arg(QLocale().toString(DayNumber::toDate(d.dia), QLocale::ShortFormat), d.fichero);
    if (!ilegibles.isEmpty())
        MessageBox::show(this, L("Atencion"), ilegibles.join(QLatin1Char('\n')), MessageBox::Icon::Warning);
    return report;
}

void TFrmlistados::BtnPreviewClick()
{
    // Called without a sender, the slot acts as Preview.
    const QString quien = sender() ? sender()->objectName().toUpper() : QStringLiteral("BTNPREVIEW");
    const bool vista = quien == QLatin1String("BTNPREVIEW");
    if (!vista && quien != QLatin1String("BTNTEMPLATE"))
        return;
    const int tipo = tipo_activo();
    // The combo's data, not the page, gives the report code for the rights check; the template
    // button checks the design right instead.
    const int combo = PTImageCombo->currentData().toInt();
    // The right first: a refused operator reads no log and leaves no data file.
    if (!comprobar_permiso_informe(vista ? combo : Listados::kDisenar))
        return;

    // The old report goes first: its text pipeline maps the data file the build rewrites.
    m_viewer->reset();
    QString error;
    bool callar = false;
    // m_informe is moved into construir and freed there on the worker. If no report comes back,
    // m_informe stays empty and the viewer shows nothing.
    std::unique_ptr<Report> report = construir(tipo, vista, std::move(m_informe), &error, &callar);
    // callar is set for a stop or for no valid page; in those cases no box is shown.
    if (!report) {
        if (!callar)
            MessageBox::show(this, L("Atencion"), error, MessageBox::Icon::Error);
        return;
    }
    m_informe = std::move(report);
    // Preview shows the whole page and refreshes the page and zoom boxes. Template opens the
    // designer on the unlaid report, which stays in m_informe while the viewer stays empty.
    if (vista) {
        m_viewer->setReport(m_informe.get());
        m_viewer->setZoomMode(ReportViewer::ZoomMode::WholePage);
        ViewerPageChange();
    } else {
        disenar();
    }
}

// Opens a modal designer over the kept report and its template file name; the palette lists the
// component kinds it offers.
void TFrmlistados::disenar()
{
    ReportDesigner designer(*m_informe, m_informe->fileName(), this);
    designer.setWindowTitle(QStringLiteral("Template"));
    designer.setPalette({QStringLiteral("label"), QStringLiteral("memo"), QStringLiteral("dbtext"),
                         QStringLiteral("dbmemo"), QStringLiteral("dbrichtext"), QStringLiteral("dbcalc"),
                         QStringLiteral("sysvar"), QStringLiteral("variable"), QStringLiteral("image"),
                         QStringLiteral("shape"), QStringLiteral("line")});
    designer.exec();
}

// Only a report shown in the viewer is printed, so one opened only in the designer is not. A false
// result with no error text shows no box.
void TFrmlistados::BtnPrintClick()
{
    if (!m_viewer->report())
        return;
    QString error;
    if (!ReportPrint::withDialog(*m_informe, this, &error) && !error.isEmpty())
        MessageBox::show(this, L("Atencion"), error, MessageBox::Icon::Error);
}

// The page box counts from 1 while the viewer counts from 0; with no report the box is emptied.
void TFrmlistados::ViewerPageChange()
{
    if (!m_viewer->report()) {
        mskPreviewPage->clear();
        return;
    }
    mskPreviewPage->setText(QString::number(m_viewer->currentPage() + 1));
    mskPreviewPercentage->setText(QString::number(m_viewer->zoomPercentage()) + QStringLiteral(" %"));
}

// Takes the digits before any "%", so "150 %" gives 150, and an empty box falls back to 100. The
// box is then rewritten from the viewer, so it shows the percentage actually applied.
void TFrmlistados::aplicar_zoom_texto()
{
    QString digitos = mskPreviewPercentage->text();
    digitos.remove(QLatin1Char('%'));
    bool ok = false;
    int percent = digitos.trimmed().toInt(&ok);
    if (!ok)
        percent = 100;
    m_viewer->setZoomPercentage(percent);
    mskPreviewPercentage->setText(QString::number(m_viewer->zoomPercentage()) + QStringLiteral(" %"));
}

// The typed 1-based page goes to the viewer 0-based, so typing 3 opens the page at index 2.
void TFrmlistados::ir_a_pagina_texto()
{
    bool ok = false;
    const int page = mskPreviewPage->text().trimmed().toInt(&ok);
    // An empty box leaves the viewer where it is.
    if (!ok || !m_viewer->report())
        return;
    m_viewer->gotoPage(page - 1);
}

// Every way out of the dialog ends here. m_cerrando makes a close that arrives while the report is
// being freed return without closing. The data files are removed after the report, whose pipeline
// maps them.
void TFrmlistados::done(int result)
{
    if (m_cerrando)
        return;
    // The report goes with the dialog, freed on a worker: hundreds of thousands of rows would
    // hold the window thread. The dialog stays until it is gone.
    if (m_informe) {
        m_viewer->reset();
        std::unique_ptr<Report> informe = std::move(m_informe);
        m_cerrando = true;
        ocupado(true);
        runOffThread([&informe] { informe.reset(); });
        ocupado(false);
        m_cerrando = false;
    }
    for (const QString &f : std::as_const(m_ficheros))
        QFile::remove(f);
    m_ficheros.clear();
    QDialog::done(result);
}

// Opens the dialog modal for one operator; the station numbers are read first and passed to
// preparar with the list position.
void mostrar_listados(TDatos &datos, const QString &operador, int indice, QWidget *parent)
{
    const QStringList puestos = datos.numeros_puestos();
    TFrmlistados dialogo(datos, parent);
    dialogo.operador = operador;
    dialogo.preparar(puestos, indice);
    dialogo.exec();
}
