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
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(rect());
    Image->setPixmap(imagen_presentacion());
    Image->installEventFilter(this);
    const auto etiqueta = [this](const char *nombre, const QRect &r) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(nombre));
        l->setStyleSheet(QStringLiteral("background: transparent;"));
        l->setGeometry(r);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    };
    lbl_program = etiqueta("lbl_program", QRect(16, 150, 327, 24));
    lbl_info = etiqueta("lbl_info", QRect(16, 178, 327, 18));
    lbl_comp = etiqueta("lbl_comp", QRect(16, 236, 240, 18));
    lbl_version = etiqueta("lbl_version", QRect(256, 236, 95, 18));
    QFont f = font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lbl_program->setFont(f);
    lbl_program->setText(m_traductor.text(QStringLiteral("lbl_program")));
    lbl_info->setText(m_traductor.text(QStringLiteral("lbl_info")));
    lbl_comp->setText(m_traductor.text(QStringLiteral("lbl_comp")));
    lbl_version->setText(QStringLiteral("(01.00.0001) "));
    centrar_en_pantalla(this);
}

void TFrmAcercade::showEvent(QShowEvent *event)
{
    setWindowTitle(m_traductor.text(QStringLiteral("Titulo0")) + QLatin1Char(' ') + m_texto_version +
                   m_traductor.text(QStringLiteral("Titulo1")));
    QDialog::showEvent(event);
}

bool TFrmAcercade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image && event->type() == QEvent::MouseButtonRelease) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
