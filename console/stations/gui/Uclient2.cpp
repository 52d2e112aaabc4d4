/*
 * Keypad dialog that shows a TAsistenteAcciones wizard and feeds it input. Every keypad button,
 * mapped key, grid row change or double-click goes to the wizard, and the wizard returns a Fin.
 * terminar then repaints from the wizard's public state (mensaje, tiempo, rejilla_visible, filas,
 * columnas, fila) and accepts, rejects or stays open. Keys are caught by one event filter
 * installed on both the dialog and the grid. The window is frameless, so dragging its background
 * moves it.
 */
#include "Uclient2.h"

#include "CenterOnScreen.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <utility>

namespace {

// The keypad: control name, caption, column and row.
struct Boton {
    const char *nombre;
    const char *rotulo;
    int columna;
    int fila;
};
// crear_teclado tells a digit button by its two-character name "T" plus digit; every other name
// must start with "T_" so that mid(2) yields the symbol the wizard expects.
constexpr Boton kBotones[] = {
    {"T7", "7", 0, 0}, {"T8", "8", 1, 0}, {"T9", "9", 2, 0}, {"T_esc", "ESC", 3, 0},
    {"T4", "4", 0, 1}, {"T5", "5", 1, 1}, {"T6", "6", 2, 1}, {"T_atras", "Inicio", 3, 1},
    {"T1", "1", 0, 2}, {"T2", "2", 1, 2}, {"T3", "3", 2, 2}, {"T_cero", "C", 3, 2},
    {"T0", "0", 0, 3}, {"T_punto", ".", 1, 3}, {"T_supr", "Supr", 2, 3}, {"T_Intro", "Intro", 3, 3},
};

// Grid cells: dark grey when selected or focused, grey otherwise, white text.
class DelegadoRejilla : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool marcada = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        painter->save();
        painter->fillRect(option.rect, marcada ? QColor(0x5F, 0x5F, 0x5F) : QColor(0x80, 0x80, 0x80));
        painter->setPen(Qt::white);
        painter->setFont(QFont(QStringLiteral("Tahoma"), 8));
        painter->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data().toString());
        painter->restore();
    }
};

} // namespace

// m_textos is declared before m_asistente, so it is built before the wizard receives the lambda
// that reads it through this.
TFrmOpen::TFrmOpen(TAccionesPuesto &acciones, std::function<bool(int)> comprobar_permiso_accion,
                   const TOpcionesApertura &apertura, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), puestos_accion(acciones.puestos_accion),
      m_textos(QStringLiteral("FrmOpen")),
      m_asistente(acciones, std::move(comprobar_permiso_accion), apertura,
                  [this](const QString &clave) { return m_textos.text(clave); })
{
    setObjectName(QStringLiteral("FrmOpen"));
    if (parent)
        setFont(parent->font());
    setModal(true);
    // The fixed size fits the keypad: the last column ends at 296 + 3 * 52 + 50 = 502 of 508
    // pixels, the last row at 4 + 3 * 35 + 33 = 142 of 146.
    setFixedSize(508, 146);

    LabelTop = new QLabel(this);
    LabelTop->setObjectName(QStringLiteral("LabelTop"));
    LabelTop->setWordWrap(true);
    LabelTop->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelTop->setGeometry(6, 4, 284, 66);

    Lbl_aux = new QLabel(this);
    Lbl_aux->setObjectName(QStringLiteral("Lbl_aux"));
    Lbl_aux->setAlignment(Qt::AlignCenter);
    QFont grande = font();
    // The time text is double the parent's size, at least 16 points: a 9-point font gives 18, and
    // a pixel-sized font (pointSize -1) gives 16.
    grande.setPointSize(qMax(font().pointSize(), 8) * 2);
    grande.setBold(true);
    Lbl_aux->setFont(grande);
    Lbl_aux->setGeometry(6, 84, 284, 56);

    // Three columns: the third always hidden, the second hidden by pintar when the wizard uses
    // fewer than two.
    StringGrid = new QTableWidget(0, 3, this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->setGeometry(6, 40, 284, 102);
    StringGrid->horizontalHeader()->hide();
    StringGrid->verticalHeader()->hide();
    StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StringGrid->setColumnHidden(2, true);
    StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid->setItemDelegate(new DelegadoRejilla(StringGrid));
    StringGrid->installEventFilter(this);
    // pintar's setRowCount and setCurrentCell fire this signal; m_pintando keeps those repaint
    // moves from being fed back to the wizard as operator choices.
    connect(StringGrid, &QTableWidget::currentCellChanged, this, [this](int fila, int, int, int) {
        if (!m_pintando)
            m_asistente.elegir_fila(fila);
    });
    // A double-click counts as pressing Intro on the chosen row.
    connect(StringGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { Teclado_Simb(QStringLiteral("Intro")); });

    crear_teclado();
    // The same filter also watches the dialog, so mapped keys work whichever control has focus;
    // the buttons take no focus.
    installEventFilter(this);
}

void TFrmOpen::crear_teclado()
{
    for (const Boton &b : kBotones) {
        auto *boton = new QPushButton(QLatin1String(b.rotulo), this);
        const QString nombre = QLatin1String(b.nombre);
        boton->setObjectName(nombre);
        boton->setFocusPolicy(Qt::NoFocus);
        boton->setAutoDefault(false);
        // Example: T_Intro at column 3, row 3 sits at x 452, y 109, size 50 by 33.
        boton->setGeometry(296 + b.columna * 52, 4 + b.fila * 35, 50, 33);
        if (nombre.size() == 2) {
            // "T7" gives digit 7; the lambda keeps the digit, not the button.
            const int digito = nombre.at(1).digitValue();
            connect(boton, &QPushButton::clicked, this, [this, digito] { Teclado_Num(digito); });
        } else {
            // A symbol button is known by its name without "T_".
            connect(boton, &QPushButton::clicked, this, [this, nombre] { Teclado_Simb(nombre.mid(2)); });
        }
    }
}

void TFrmOpen::mostrar_inicio()
{
    m_asistente.mostrar_inicio();
    pintar();
}

void TFrmOpen::mostrar_error(int numero)
{
    m_asistente.mostrar_error(numero);
    pintar();
}

void TFrmOpen::Teclado_Num(int digito)
{
    terminar(m_asistente.Teclado_Num(digito));
}

void TFrmOpen::Teclado_Simb(const QString &nombre)
{
    terminar(m_asistente.Teclado_Simb(nombre));
}

// The window repaints before closing, so the last state is what was on screen. QDialog::reject is
// called directly so that a Cancel from the wizard is never turned into an accept by the override
// below.
void TFrmOpen::terminar(TAsistenteAcciones::Fin fin)
{
    pintar();
    if (fin == TAsistenteAcciones::Fin::Aceptar)
        accept();
    else if (fin == TAsistenteAcciones::Fin::Cancelar)
        QDialog::reject();
}

void TFrmOpen::reject()
{
    // Closed from outside on the result table: the time has been added all the same.
    if (!m_asistente.en_error && m_asistente.paso == 4)
        accept();
    else
        QDialog::reject();
}

// The labels are always refreshed; the grid is rebuilt only when the wizard wants it shown.
// value(c) yields an empty cell for a row shorter than columnas.
void TFrmOpen::pintar()
{
    const TAsistenteAcciones &a = m_asistente;
    LabelTop->setText(a.mensaje);
    Lbl_aux->setText(a.tiempo);
    StringGrid->setVisible(a.rejilla_visible);
    if (!a.rejilla_visible)
        return;
    m_pintando = true;
    StringGrid->clearContents();
    StringGrid->setRowCount(int(a.filas.size()));
    for (int r = 0; r < a.filas.size(); ++r) {
        for (int c = 0; c < a.columnas; ++c) {
            auto *item = new QTableWidgetItem(a.filas.at(r).value(c));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            StringGrid->setItem(r, c, item);
        }
    }
    StringGrid->setColumnHidden(1, a.columnas < 2);
    // The wizard's chosen row becomes current again after the rebuild; with no rows there is no
    // cell to set.
    if (!a.filas.isEmpty())
        StringGrid->setCurrentCell(a.fila, 0);
    StringGrid->setFocus();
    m_pintando = false;
}

void TFrmOpen::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring a minimised window, keep the wizard where it is. If the
    // action handler called mostrar_error before showing, en_error keeps that error screen instead
    // of the start screen.
    if (event->spontaneous())
        return;
    centerOnScreen(this);
    if (!m_asistente.en_error)
        m_asistente.mostrar_inicio();
    pintar();
}

bool TFrmOpen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *tecla = static_cast<QKeyEvent *>(event);
    const QString control = TAsistenteAcciones::control_de_tecla(tecla->key());
    if (control.isEmpty())
        return QDialog::eventFilter(watched, event);
    // Keys mapped to the grid: swallowed while it is hidden, left to the table when it already has
    // them, otherwise redirected to it.
    if (control == QLatin1String("StringGrid")) {
        if (!StringGrid->isVisible())
            return true;
        if (watched == StringGrid)
            return false;
        // The grid takes the focus and moves its row.
        StringGrid->setFocus();
        QKeyEvent copia(tecla->type(), tecla->key(), tecla->modifiers(), tecla->text());
        // sendEvent passes through this filter again with watched == StringGrid, which returns
        // false, so the table moves its row.
        QCoreApplication::sendEvent(StringGrid, &copia);
        return true;
    }
    // Any other mapped key is handed to the wizard and never reaches the focused control.
    terminar(m_asistente.tecla(tecla->key()));
    return true;
}

void TFrmOpen::mousePressEvent(QMouseEvent *event)
{
    // The frameless window moves with the mouse while its background is held.
    if (event->button() == Qt::LeftButton) {
        m_arrastrando = true;
        // The offset of the cursor from the window corner is kept while dragging: a press at
        // 100,50 on a window at 80,40 stores 20,10, and each move places the corner 20,10 behind
        // the cursor.
        m_arrastre = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void TFrmOpen::mouseMoveEvent(QMouseEvent *event)
{
    if (m_arrastrando && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_arrastre);
    QDialog::mouseMoveEvent(event);
}

void TFrmOpen::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_arrastrando = false;
    QDialog::mouseReleaseEvent(event);
}
