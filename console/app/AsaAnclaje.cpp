/*
 * Drag handle for a dockable pane: a one-line label showing the pane's title, placed at the top of
 * its box layout. It follows later title changes. A press records where it started and the grab
 * point. Moving past the system drag distance emits arrastrada on every move, and a release emits
 * soltada only after a drag.
 */
#include "AsaAnclaje.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>

TAsaAnclaje::TAsaAnclaje(QWidget *ventana)
    : QLabel(ventana)
    , m_ventana(ventana)
{
    setObjectName(ventana->objectName() + QStringLiteral("Asa"));
    setText(ventana->windowTitle());
    setCursor(Qt::SizeAllCursor);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
    setContentsMargins(4, 1, 4, 1);
    // One line high, however tall the pane.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // With any layout other than a box layout, or none, the handle is a child that no layout
    // places.
    if (auto *capa = qobject_cast<QBoxLayout *>(ventana->layout()))
        capa->insertWidget(0, this);
    ventana->installEventFilter(this);
}

bool TAsaAnclaje::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ventana && event->type() == QEvent::WindowTitleChange)
        setText(m_ventana->windowTitle());
    return QLabel::eventFilter(watched, event);
}

void TAsaAnclaje::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    m_pulsada = true;
    m_arrastrando = false;
    m_inicio = event->globalPosition().toPoint();
    // The grab point is in the pane's coordinates, so the receiver can keep the cursor on the same
    // spot of the moved window.
    m_agarre = mapTo(m_ventana, event->position().toPoint());
}

void TAsaAnclaje::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pulsada)
        return QLabel::mouseMoveEvent(event);
    const QPoint global = event->globalPosition().toPoint();
    // Below the drag distance nothing is emitted. Once dragging starts, every move emits.
    if (!m_arrastrando && (global - m_inicio).manhattanLength() < QApplication::startDragDistance())
        return;
    const bool primero = !m_arrastrando;
    m_arrastrando = true;
    emit arrastrada(global, m_agarre);
    // Floating the window takes it out of its pane and shows it again: the bar keeps the mouse.
    if (primero && isVisible() && QWidget::mouseGrabber() != this)
        grabMouse();
}

void TAsaAnclaje::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pulsada || event->button() != Qt::LeftButton)
        return QLabel::mouseReleaseEvent(event);
    // The grab taken during the drag is released before the state is reset.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    const bool arrastrando = m_arrastrando;
    m_pulsada = false;
    m_arrastrando = false;
    // A plain click with no drag emits nothing.
    if (arrastrando)
        emit soltada(event->globalPosition().toPoint());
}
