/*
 * Volume dialog for one station: a vertical slider from 0 to 65000 in steps of 1000, a two-digit
 * dot display showing the value in thousands, and Apply and Close buttons. Apply sends the slider
 * value through TAccionesPuesto without closing the dialog; Close rejects it. TLcdPuntos draws its
 * two characters from the rows in kDigitos.
 */
#include "UFrmVol.h"

#include "AccionesPuesto.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Rows of each digit, 5 bits each, most significant on the left.
constexpr quint8 kDigitos[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};
// Side in pixels of one dot cell; each dot is drawn one pixel smaller, leaving a gap between dots.
constexpr int kPunto = 6;

} // namespace

TLcdPuntos::TLcdPuntos(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LCD"));
}

void TLcdPuntos::setTexto(const QString &texto)
{
    // Always keeps two characters: the last two of the text, padded on the left with '0'. Example:
    // "7" shows as "07" and "123" as "23".
    m_texto = texto.right(2).rightJustified(2, QLatin1Char('0'));
    update();
}

QSize TLcdPuntos::sizeHint() const
{
    // 13 dot columns (two digits of 5, with a 3-column allowance) by 7 rows, plus 4 px of margin
    // on each side: 86 by 50 pixels.
    return {(2 * 5 + 3) * kPunto + 8, 7 * kPunto + 8};
}

void TLcdPuntos::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    for (int c = 0; c < 2; ++c) {
        // A character that is not a digit gives -1, and all its dots are drawn unlit.
        const int d = m_texto.at(c).digitValue();
        for (int fila = 0; fila < 7; ++fila) {
            for (int col = 0; col < 5; ++col) {
                // Bit (4 - col) of the row gives the dot in column col, from the left.
                const bool encendido = d >= 0 && (kDigitos[d][fila] >> (4 - col)) & 1;
                p.setBrush(encendido ? QColor(255, 30, 30) : QColor(60, 0, 0));
                p.setPen(Qt::NoPen);
                // The second character starts at dot column 6, one empty dot column after the
                // first.
                p.drawEllipse(QRectF(4 + (c * 6 + col) * kPunto, 4 + fila * kPunto, kPunto - 1, kPunto - 1));
            }
        }
    }
}

TFrmVol::TFrmVol(TAccionesPuesto &acciones, qint32 npuesto, int volumen, QWidget *parent)
    : QDialog(parent), m_acciones(acciones), m_npuesto(npuesto), m_texts(QStringLiteral("FrmVol"))
{
    setObjectName(QStringLiteral("FrmVol"));
    setWindowTitle(m_texts.text(QStringLiteral("Caption")));
    if (parent)
        setFont(parent->font());
    TrackBar = new QSlider(Qt::Vertical, this);
    TrackBar->setObjectName(QStringLiteral("TrackBar"));
    TrackBar->setRange(0, 65000);
    TrackBar->setSingleStep(1000);
    TrackBar->setPageStep(1000);
    TrackBar->setTickInterval(5000);
    TrackBar->setTickPosition(QSlider::TicksRight);
    LCD = new TLcdPuntos(this);
    BtnAplicar = new QPushButton(m_texts.text(QStringLiteral("BtnAplicar")), this);
    BtnAplicar->setObjectName(QStringLiteral("BtnAplicar"));
    BtnClose = new QPushButton(m_texts.text(QStringLiteral("BtnClose")), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    connect(TrackBar, &QSlider::valueChanged, this, [this](int v) {
        // Whole steps of 1000.
        const int redondeado = (v + 500) / 1000 * 1000;
        // Example: 1499 becomes 1000 and 1500 becomes 2000. setValue emits valueChanged again with
        // the rounded value, and that call updates the display, so the display only ever shows
        // whole steps.
        if (redondeado != v) {
            TrackBar->setValue(redondeado);
            return;
        }
        // Example: 65000 shows as "65".
        LCD->setTexto(QString::number(v / 1000).rightJustified(2, QLatin1Char('0')));
    });
    connect(BtnAplicar, &QPushButton::clicked, this, &TFrmVol::BtnAplicarClick);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Out-of-range volumes are clamped, and a value between steps is rounded by the handler above.
    TrackBar->setValue(qBound(0, volumen, 65000));
    // Set explicitly because setValue emits nothing when the value does not change, as with a
    // volume of 0.
    LCD->setTexto(QString::number(TrackBar->value() / 1000).rightJustified(2, QLatin1Char('0')));

    auto *derecha = new QVBoxLayout;
    derecha->addWidget(LCD);
    derecha->addStretch();
    derecha->addWidget(BtnAplicar);
    derecha->addWidget(BtnClose);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(TrackBar);
    layout->addLayout(derecha);
    TrackBar->setMinimumHeight(160);
}

void TFrmVol::BtnAplicarClick()
{
    // The dialog stays open after Apply, so several values can be tried in turn.
    m_acciones.cambiar_volumen(m_npuesto, TrackBar->value());
}
