/*
 * Prints account labels from the labels.rtm template in the reports folder and opens that template
 * in the designer. mostrar_etiquetas reads the accounts query into a QueryPipeline and hands it to
 * the dialog, whose two combos list the sort column of every row. Preview copies that pipeline and
 * narrows the copy to the rows between the two choices. It then loads and checks the template and
 * installs one text handler per agreed label name, so each label is filled from the current row
 * while the report runs. Design loads the same template over an unnarrowed copy and sends the
 * naming of dropped labels to nombrar_componente.
 */
#include "UFrmLabelUsr.h"

#include "UFrmNameObject.h"

#include "ConsultasCuenta.h"
#include "Database.h"
#include "MessageBox.h"
#include "Paths.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"
#include "Umdatos.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString plantilla()
{
    return Paths::resolveIn(Paths::reportsFolder(), QStringLiteral("labels.rtm"));
}
} // namespace

const QList<std::pair<QString, QString>> &TFrmLabelUsr::etiquetas()
{
    // Built once: pairs of (component name in the template, column of the accounts query).
    // construir_informe fills these names, and the designer's naming hook offers them, so one list
    // drives both.
    static const QList<std::pair<QString, QString>> e = {
        {QStringLiteral("ppLogin"), QStringLiteral("Login")},     {QStringLiteral("ppPass"), QStringLiteral("Pass")},
        {QStringLiteral("ppName"), QStringLiteral("Nombre")},     {QStringLiteral("ppAddress"), QStringLiteral("Dir")},
        {QStringLiteral("ppCity"), QStringLiteral("Localidad")}, {QStringLiteral("ppZip"), QStringLiteral("CP")},
        {QStringLiteral("ppState"), QStringLiteral("Provincia")}, {QStringLiteral("ppIdentity"), QStringLiteral("DNI")},
    };
    return e;
}

TFrmLabelUsr::TFrmLabelUsr(std::shared_ptr<QueryPipeline> filas, const QString &columna, QWidget *parent)
    : QDialog(parent)
    , DBLookupComboBox1(new QComboBox(this))
    , DBLookupComboBox2(new QComboBox(this))
    , m_filas(std::move(filas))
    , m_columna(columna)
    , m_traductor(QStringLiteral("FrmLabelUsr"))
{
    setObjectName(QStringLiteral("FrmLabelUsr"));
    if (parent)
        setFont(parent->font());
    setWindowTitle(m_traductor.text(QStringLiteral("Caption")));
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    // Every row adds the same text to both combos, so an index in either combo equals the row
    // number in m_filas.
    const int campo = m_filas->fieldIndex(m_columna);
    for (int r = 0; r < m_filas->recordCount(); ++r) {
        const QString v = m_filas->value(r, campo).toString();
        DBLookupComboBox1->addItem(v);
        DBLookupComboBox2->addItem(v);
    }
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(m_traductor.text(QStringLiteral("Desde")), DBLookupComboBox1);
    form->addRow(m_traductor.text(QStringLiteral("Hasta")), DBLookupComboBox2);
    main->addLayout(form);
    auto *buttons = new QHBoxLayout;
    main->addLayout(buttons);
    auto boton = [this, buttons](const char *nombre) {
        auto *b = new QPushButton(m_traductor.text(QString::fromLatin1(nombre)), this);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(boton("BtnPreview"), &QPushButton::clicked, this, &TFrmLabelUsr::BtnPreviewClick);
    connect(boton("BtnDisenar"), &QPushButton::clicked, this, &TFrmLabelUsr::BtnDisenarClick);
    connect(boton("BtnCerrar"), &QPushButton::clicked, this, &QDialog::reject);
}

TFrmLabelUsr::~TFrmLabelUsr() = default;

std::unique_ptr<Report> TFrmLabelUsr::construir_informe(QString *error)
{
    // Each choice lists the rows in the query's order, so its index is the row picked: two
    // accounts of the same name are two rows.
    m_filas->setRange(0, -1);
    // The shared rows are set to setRange(0, -1) before recordCount is taken, and that count caps
    // the indices the choices may give.
    const int filas = m_filas->recordCount();
    auto fila = [filas](const QComboBox *eleccion) {
        const int i = eleccion->currentIndex();
        // An index past the rows, or -1 from an empty combo, yields -1.
        return i < filas ? i : -1;
    };
    const int hasta = fila(DBLookupComboBox2);
    const int desde = fila(DBLookupComboBox1);
    // Only the copy is narrowed. m_filas keeps every row for later previews and for the designer.
    auto pipeline = std::make_shared<QueryPipeline>(*m_filas);
    pipeline->name = QStringLiteral("DBPipeline");
    // If either choice is invalid, the copy gets a count of 0. Otherwise, with desde 5 and hasta
    // 2, the range starts at 2 with count 4, which covers rows 2 to 5.
    if (desde < 0 || hasta < 0)
        pipeline->setRange(0, 0);
    else
        // A last account before the first still gives the accounts between the two.
        pipeline->setRange(std::min(desde, hasta), std::abs(hasta - desde) + 1);

    auto report = std::make_unique<Report>();
    // A failure to load or to check the fields returns nullptr with error filled; the caller shows
    // it.
    if (!report->load(plantilla(), error))
        return nullptr;
    report->setPipeline(pipeline);
    if (!report->checkFields(error))
        return nullptr;
    // Each handler captures its column by value and replaces the label's text with that column of
    // the row being printed.
    for (const auto &[etiqueta, columna] : etiquetas()) {
        const QString c = columna;
        report->setTextHandler(etiqueta, [c](QString &text, const ReportContext &ctx) {
            text = ctx.value(c).toString();
        });
    }
    report->layout();
    return report;
}

void TFrmLabelUsr::BtnPreviewClick()
{
    // The previous report is released before the next is built. If the build fails, m_informe
    // stays null.
    m_informe.reset();
    QString error;
    m_informe = construir_informe(&error);
    if (!m_informe) {
        MessageBox::show(this, m_traductor.text(QStringLiteral("Atencion")), error, MessageBox::Icon::Error);
        return;
    }
    // The preview borrows *m_informe, which the member keeps alive across the modal exec.
    ReportPreview preview(*m_informe, m_traductor.text(QStringLiteral("BtnImprimir")), this);
    preview.exec();
}

void TFrmLabelUsr::BtnDisenarClick()
{
    // Design replaces any previewed report and works over an unnarrowed copy of all rows.
    m_informe = std::make_unique<Report>();
    QString error;
    if (!m_informe->load(plantilla(), &error)) {
        MessageBox::show(this, m_traductor.text(QStringLiteral("Atencion")), error, MessageBox::Icon::Error);
        return;
    }
    m_informe->setPipeline(std::make_shared<QueryPipeline>(*m_filas));
    ReportDesigner designer(*m_informe, m_informe->fileName(), this);
    designer.setWindowTitle(QStringLiteral("Template"));
    designer.setPalette({QStringLiteral("label"), QStringLiteral("image"), QStringLiteral("shape"), QStringLiteral("line")});
    QStringList nombres;
    for (const auto &e : etiquetas())
        nombres << e.first;
    // The hook holds designer by reference, so it is valid only while designer.exec runs. The
    // just-generated name is removed from the placed names, so the new component does not count as
    // already bearing a name.
    designer.onCreateComponent = [&designer, nombres](const QString &tipo, const QString &generado) {
        QStringList colocados = designer.workingTemplate().componentNames();
        colocados.removeAll(generado);
        return nombrar_componente(&designer, tipo, generado, nombres, colocados);
    };
    designer.exec();
}

void mostrar_etiquetas(TDatos &datos, bool por_nombre, QWidget *parent)
{
    // The combos list this column, and indices map to query rows, so the column must match the
    // order of the query built with the same flag.
    const QString columna = ConsultasCuenta::columna_etiquetas(por_nombre);
    Statement st = ConsultasCuenta::etiquetas(datos.db(), por_nombre);
    auto filas = std::make_shared<QueryPipeline>();
    QString error;
    if (!filas->read(st, &error)) {
        // If the read fails, the error is shown and no dialog opens.
        MessageBox::show(parent, QStringLiteral("Menhirvista"), error, MessageBox::Icon::Error);
        return;
    }
    TFrmLabelUsr dialogo(filas, columna, parent);
    dialogo.exec();
}
