/*
 * Builds the progress window in code: two labels, a bar and a Cancel button in a vertical layout.
 * Its texts come from its LanguageFile and are set again on each language change. ejecutar readies
 * the bar and the button, shows the window application-modal and hands the work to runOffThread;
 * it then puts the bar, the second notice, the modality and the button back. avance and detalle
 * post to the window thread, so a worker may call them. closeEvent refuses to close while
 * m_ocupada is set.
 */
#include "UFrmprogress.h"

#include "CenterOnScreen.h"
#include "OffThread.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kAncho = 330;
constexpr int kAlto = 110;

} // namespace

TFrmprogress::TFrmprogress(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_traductor(QStringLiteral("Frmprogress"))
{
    setObjectName(QStringLiteral("Frmprogress"));
    if (parent)
        setFont(parent->font());
    auto *capa = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    Cancelar = new QPushButton(this);
    Cancelar->setObjectName(QStringLiteral("Cancelar"));
    // Cancel only raises the flag the worker reads through cancelado; the work goes on until it
    // returns. The button is disabled so it is pressed once per run.
    connect(Cancelar, &QPushButton::clicked, this, [this] {
        m_cancelado = true;
        Cancelar->setEnabled(false);
    });
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(Cancelar);
    capa->addWidget(Label1);
    capa->addWidget(Label2);
    capa->addWidget(ProgressBar);
    capa->addLayout(botones);
    mostrarCancelar(false);
    aplicar_textos();
    connect(&ActiveLanguage::instance(), &ActiveLanguage::changed, this, &TFrmprogress::aplicar_textos);
    centerOnScreen(this);
}

TFrmprogress *TFrmprogress::de(QWidget *w)
{
    // Walks up from w through its parent widgets, looking only at each one's direct children, so a
    // progress window deeper in the tree is not found.
    for (QWidget *owner = w; owner; owner = owner->parentWidget())
        if (auto *ventana = owner->findChild<TFrmprogress *>(QString(), Qt::FindDirectChildrenOnly))
            return ventana;
    return nullptr;
}

void TFrmprogress::aplicar_textos()
{
    setWindowTitle(m_traductor.text(QStringLiteral("Caption")));
    Label1->setText(m_traductor.text(QStringLiteral("Label1")));
    Label2->setText(m_traductor.text(QStringLiteral("Label2")));
    Cancelar->setText(m_traductor.text(QStringLiteral("Cancelar")));
}

void TFrmprogress::mostrarCancelar(bool visible)
{
    Cancelar->setVisible(visible);
    Cancelar->setEnabled(true);
    // With the button the height grows by its hint and one layout spacing: a 30-pixel button and
    // 6-pixel spacing give 330 × 146 instead of 330 × 110.
    setFixedSize(kAncho, visible ? kAlto + Cancelar->sizeHint().height() + layout()->spacing() : kAlto);
}

void TFrmprogress::avance(int porcentaje)
{
    // Queued, so the bar is set on the window's own thread even when a worker calls this.
    QMetaObject::invokeMethod(this, [this, porcentaje] { ProgressBar->setValue(porcentaje); },
                              Qt::QueuedConnection);
}

void TFrmprogress::detalle(const QString &texto)
{
    QMetaObject::invokeMethod(this, [this, texto] { Label2->setText(texto); }, Qt::QueuedConnection);
}

void TFrmprogress::ejecutar(const std::function<void()> &trabajo, bool cancelable, bool conAvance)
{
    m_cancelado = false;
    m_ocupada = true;
    // A range of 0 to 0 turns QProgressBar into a busy indicator, the bar that moves to and fro
    // when no percentage is known.
    ProgressBar->setRange(0, conAvance ? 100 : 0);
    ProgressBar->setValue(0);
    mostrarCancelar(cancelable);
    // The earlier modality is kept and given back once the work ends.
    const Qt::WindowModality antes = windowModality();
    setWindowModality(Qt::ApplicationModal);
    centerOnScreen(this);
    show();
    raise();
    runOffThread(trabajo);
    hide();
    // Undoes any detalle: the second notice shows its translated text again.
    Label2->setText(m_traductor.text(QStringLiteral("Label2")));
    ProgressBar->setRange(0, 100);
    setWindowModality(antes);
    mostrarCancelar(false);
    // Cleared last, so the window cannot be closed until everything above is restored.
    m_ocupada = false;
}

void TFrmprogress::closeEvent(QCloseEvent *event)
{
    // The work it shows goes on until it ends; the window goes with it.
    if (m_ocupada)
        event->ignore();
    else
        QWidget::closeEvent(event);
}
