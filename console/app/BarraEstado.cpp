/*
 * Builds the main window's status bar from four panels and routes every write to them. The
 * constructor creates the panels in order, adds them to the window's bar and gives panel 3 the
 * translator and two style icons to draw its picture from. poner_textos then changes only the
 * panels whose text is not empty, and repintar_aviso redraws panel 3 so that its key is shown
 * again in the active language.
 */
#include "BarraEstado.h"

#include "PanelEstado.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QStyle>

TBarraEstado::TBarraEstado(QMainWindow &ventana, const LanguageFile &traductor) : m_ventana(ventana)
{
    QStatusBar *barra = m_ventana.statusBar();
    for (size_t i = 0; i < m_paneles.size(); ++i) {
        m_paneles[i] = new TPanelEstado(&m_ventana);
        m_paneles[i]->setObjectName(QStringLiteral("JvStatusBarPanel%1").arg(i));
        // Only panel 3 gets stretch 1, so it takes the bar's spare width while panels 0 to 2 keep
        // their own sizes.
        barra->addWidget(m_paneles[i], i == 3 ? 1 : 0);
    }
    // ImageListStatusBar, until the console's own pictures land.
    QStyle *estilo = m_ventana.style();
    // The pictures panel 3 can show, in this order: the warning icon first, the information icon
    // second.
    m_paneles[3]->setDibujado(&traductor, {estilo->standardIcon(QStyle::SP_MessageBoxWarning),
                                           estilo->standardIcon(QStyle::SP_MessageBoxInformation)});
    barra->setObjectName(QStringLiteral("JvStatusBar"));
}

void TBarraEstado::poner_textos(const QString &t0, const QString &t1, const QString &t2, const QString &t3,
                                int numero)
{
    const std::array<const QString *, 3> texts = {&t0, &t1, &t2};
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i]->isEmpty())
            m_paneles[i]->setText(*texts[i]);
    }
    if (!t3.isEmpty()) {
        m_paneles[3]->setTag(numero);
        m_paneles[3]->setText(t3);
        // The whole bar is updated as well as panel 3, whose tag and text have both just changed.
        m_ventana.statusBar()->update();
    }
}

QString TBarraEstado::texto(int panel) const
{
    // at() throws std::out_of_range for a panel outside 0 to 3; a negative panel becomes a huge
    // size_t and throws as well.
    return m_paneles.at(size_t(panel))->text();
}

std::array<QWidget *, 3> TBarraEstado::paneles_escritorio() const
{
    return {m_paneles[0], m_paneles[1], m_paneles[2]};
}

void TBarraEstado::repintar_aviso()
{
    m_paneles[3]->update();
}
