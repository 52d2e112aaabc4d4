/*
 * About box built frameless and always on top, fixed in size and centered on the screen. The
 * caption joins two translated parts around the version at each show. A mouse release on the
 * picture closes it.
 */
#include "Acercade.h"

#include "USplash.h"

#include <QEvent>
#include <QLabel>

TFrmAcercade::TFrmAcercade(const QString &texto_version, const QFont &fuente, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
      m_traductor(QStringLiteral("FrmAcercade")), m_texto_version(texto_version)
{
    setObjectName(QStringLiteral("FrmAcercade"));
    setFont(fuente);
    setFixedSize(359, 266);
    // This call must precede the filter on the next line, because Image starts as nullptr.
    poner_presentacion_en(this, m_traductor);
    Image->installEventFilter(this);
    centrar_en_pantalla(this);
}

void TFrmAcercade::showEvent(QShowEvent *event)
{
    // Example: Titulo0, a space, the version text, then Titulo1 directly after it.
    setWindowTitle(m_traductor.text(QStringLiteral("Titulo0")) + QLatin1Char(' ') + m_texto_version +
                   m_traductor.text(QStringLiteral("Titulo1")));
    QDialog::showEvent(event);
}

bool TFrmAcercade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image && event->type() == QEvent::MouseButtonRelease) {
        reject();
        // The release is consumed, so the picture gets no further handling after reject().
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
