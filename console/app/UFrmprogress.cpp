/*
 * Builds the please-wait window: a fixed-size tool window with a title bar but no window buttons,
 * two labels and a 0–100 bar, centred on the screen. Its texts come from the "Frmprogress"
 * language section.
 */
#include "UFrmprogress.h"

#include "USplash.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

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
    capa->addWidget(Label1);
    capa->addWidget(Label2);
    capa->addWidget(ProgressBar);
    setFixedSize(330, 110);
    aplicar_textos();
    // The captions are applied again on every language switch for as long as the window lives.
    connect(&ActiveLanguage::instance(), &ActiveLanguage::changed, this, &TFrmprogress::aplicar_textos);
    centrar_en_pantalla(this);
}

void TFrmprogress::aplicar_textos()
{
    setWindowTitle(m_traductor.text(QStringLiteral("Caption")));
    Label1->setText(m_traductor.text(QStringLiteral("Label1")));
    Label2->setText(m_traductor.text(QStringLiteral("Label2")));
}
