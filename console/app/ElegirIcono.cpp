/*
 * Implements a dialog that picks one image out of a picture file: a path box with a browse button,
 * above an icon grid of the images the file holds. poner fills the grid from a file and records
 * which file is listed. Because of that record, finishing an edit in the path box reloads the grid
 * only when the path really changed. OK accepts only while an image is selected, and
 * double-clicking an image accepts at once.
 */
#include "ElegirIcono.h"

#include "BotonesDialogo.h"
#include "FileDialog.h"
#include "IconosEstado.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFrmElegirIcono::TFrmElegirIcono(QWidget *parent)
    : QDialog(parent), EditFichero(new QLineEdit(this)), ListaIconos(new QListWidget(this)),
      m_traductor(QStringLiteral("FrmElegirIcono"))
{
    setObjectName(QStringLiteral("FrmElegirIcono"));
    // Takes the parent's font so the dialog matches the window it opens over.
    if (parent)
        setFont(parent->font());
    setWindowTitle(m_traductor.text(QStringLiteral("FrmElegirIcono")));
    EditFichero->setObjectName(QStringLiteral("EditFichero"));
    ListaIconos->setObjectName(QStringLiteral("ListaIconos"));
    ListaIconos->setViewMode(QListView::IconMode);
    ListaIconos->setIconSize(QSize(16, 16));
    // A 40-pixel cell around each 16-pixel icon leaves room for the index shown as the item's
    // text.
    ListaIconos->setGridSize(QSize(40, 40));
    ListaIconos->setMovement(QListView::Static);
    auto *main = new QVBoxLayout(this);
    auto *fila = new QHBoxLayout;
    fila->addWidget(EditFichero, 1);
    auto *examinar = new QPushButton(m_traductor.text(QStringLiteral("BtnExaminar")), this);
    examinar->setObjectName(QStringLiteral("BtnExaminar"));
    fila->addWidget(examinar);
    main->addLayout(fila);
    main->addWidget(ListaIconos, 1);
    const BotonesDialogo botones = anadir_botones(this, main, m_traductor.text(QStringLiteral("BtnAceptar")),
                                                  m_traductor.text(QStringLiteral("BtnCancelar")));
    resize(420, 300);
    connect(examinar, &QPushButton::clicked, this, &TFrmElegirIcono::examinar);
    // Comparing with the listed file instead of the previous text avoids rebuilding the grid when
    // focus merely leaves an unchanged box.
    connect(EditFichero, &QLineEdit::editingFinished, this, [this] {
        // Leaving the box for OK keeps the chosen image.
        if (EditFichero->text() != m_listado)
            poner(EditFichero->text());
    });
    connect(ListaIconos, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    // With no current row, for example for a file with no images, OK does nothing and the dialog
    // stays open.
    connect(botones.ok, &QPushButton::clicked, this, [this] {
        if (indice() >= 0)
            accept();
    });
}

void TFrmElegirIcono::poner(const QString &fichero, int indice)
{
    EditFichero->setText(fichero);
    m_listado = fichero;
    ListaIconos->clear();
    // Each item keeps its image index in Qt::UserRole as well as showing it as text.
    const int n = TIconosEstado::imagenes_en(fichero);
    for (int i = 0; i < n; ++i) {
        auto *item = new QListWidgetItem(TIconosEstado::extraer_icono(fichero, i), QString::number(i), ListaIconos);
        item->setData(Qt::UserRole, i);
    }
    // The requested index is clamped into range. With 3 images, indice 5 selects row 2 and -1
    // selects row 0. With no images nothing is selected and indice() returns -1.
    if (n > 0)
        ListaIconos->setCurrentRow(qBound(0, indice, n - 1));
}

void TFrmElegirIcono::examinar()
{
    const QString f = FileDialog::getOpenFileName(this, windowTitle(), EditFichero->text(),
                                                  m_traductor.text(QStringLiteral("Filtro")));
    // A cancelled file dialog returns an empty path, and the current list stays as it was.
    if (!f.isEmpty())
        poner(f);
}

QString TFrmElegirIcono::fichero() const
{
    return EditFichero->text();
}

int TFrmElegirIcono::indice() const
{
    return ListaIconos->currentRow();
}
