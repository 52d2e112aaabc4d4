/*
 * Widget side of a session. connectToHost() starts a fresh thread with a VncConnection and calls
 * its open() queued; the connection's signals come back queued and are passed on only while their
 * session number is current. Received pictures are kept in m_frame and painted, scaled when
 * stretched and offset by the scroll bars; showFrame() repaints only the changed area, mapped into
 * viewport coordinates. Relayed mouse and key input becomes button masks and keysyms sent to the
 * connection by queued calls, with m_heldKeys pairing each press with its release. stopSession()
 * bumps the number, aborts and joins the thread before another session may start.
 */
#include "VncViewer.h"

#include "KeySyms.h"
#include "PixelFormats.h"
#include "VncConnection.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>

#include <rfb/keysym.h>

namespace {

// Bits of the pointer-event button mask; the wheel is sent as a press of the 8 or 16 bit followed
// by its release.
constexpr int kButtonLeft = 1;
constexpr int kButtonMiddle = 2;
constexpr int kButtonRight = 4;
constexpr int kWheelUp = 8;
constexpr int kWheelDown = 16;

// E.g. left and right held give 1 | 4 = 5.
int buttonMask(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? kButtonLeft : 0)
           | (buttons & Qt::MiddleButton ? kButtonMiddle : 0)
           | (buttons & Qt::RightButton ? kButtonRight : 0);
}

// A key held down is known by its scan code, so that its release matches its press even when
// the modifiers changed in between.
quint32 keyId(const QKeyEvent *event)
{
    // A scan code of 0 means the platform gave none, so the Qt key code stands in.
    return event->nativeScanCode() ? event->nativeScanCode() : quint32(event->key());
}

// The product is taken in 64 bits, so value × numerator cannot overflow int; the result is
// truncated, e.g. scaled(1023, 3, 4) = 3069 / 4 = 767.
int scaled(int value, int numerator, int denominator)
{
    return int(qint64(value) * numerator / denominator);
}

} // namespace

VncViewer::VncViewer(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // Clicks and Tab both give the widget keyboard focus, which key relaying needs.
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent() fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    setScrollBarsShown(ScrollBoth);
}

VncViewer::~VncViewer()
{
    stopSession();
}

void VncViewer::connectToHost(const QString &host, int port, const QString &password)
{
    // Only one session at a time: the previous one is aborted and its thread joined first.
    stopSession();
    m_password = password;
    const quint64 session = ++m_session;
    m_thread = new QThread(this);
    m_connection = new VncConnection;
    // Moved before the thread starts, so open() and every later call run on that thread.
    m_connection->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_connection, &QObject::deleteLater);

    // stopSession() bumps m_session, so signals of an older session still waiting in the queue
    // compare unequal and are dropped.
    const auto current = [this, session] { return session == m_session; };
    connect(m_connection, &VncConnection::connected, this, [this, current](const QSize &) {
        if (!current())
            return;
        m_connected = true;
        emit connected();
    });
    connect(m_connection, &VncConnection::frameUpdated, this,
            [this, current](const QImage &frame, const QRect &changed) {
                if (current())
                    showFrame(frame, changed);
            });
    connect(m_connection, &VncConnection::disconnected, this, [this, current] {
        if (!current())
            return;
        m_connected = false;
        // Held keys are forgotten without release messages, as the connection has already ended.
        m_heldKeys.clear();
        emit disconnected();
    });
    connect(m_connection, &VncConnection::passwordRequested, this, [this, current] {
        if (current())
            emit passwordRequested();
    });
    connect(m_connection, &VncConnection::error, this,
            [this, current](int number, const QString &message) {
                if (current())
                    emit error(number, message);
            });
    connect(m_connection, &VncConnection::warning, this,
            [this, current](int number, const QString &message) {
                if (current())
                    emit warning(number, message);
            });
    m_thread->start();

    // Copies are captured so the queued call never reads this widget's members from the other
    // thread.
    VncConnection *c = m_connection;
    const int bits = m_bitsPerPixel;
    // open() blocks its thread through connect and handshake, which is why stopSession() calls
    // abort() directly rather than queued.
    QMetaObject::invokeMethod(
        c, [c, host, port, password, bits] { c->open(host, port, password, bits); },
        Qt::QueuedConnection);
}

void VncViewer::disconnectFromHost()
{
    stopSession();
}

void VncViewer::stopSession()
{
    if (!m_thread)
        return;
    // Bumped first, so signals already queued for this widget are ignored from here on.
    ++m_session;
    // Called directly because the session thread may be blocked in open() and would not process a
    // queued call; quit() takes effect only once that thread returns to its event loop.
    m_connection->abort();
    m_thread->quit();
    // Joined before the pointers are dropped, so no session outlives the widget or overlaps the
    // next one.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_connection = nullptr;
    m_connected = false;
    m_heldKeys.clear();
}

// Presses in order and releases in reverse, e.g. with both flags: Control_L, Alt_L, Shift_L and
// the key down, then the key, Shift_L, Alt_L and Control_L up. It ignores m_relayKeys and leaves
// m_heldKeys untouched.
void VncViewer::sendKeyCombination(int virtualKey, bool withCtrlAlt, bool withShift)
{
    const quint32 key = KeySyms::forVirtualKey(virtualKey);
    // A virtual key with no keysym (0) sends nothing.
    if (!m_connected || !key)
        return;
    QList<quint32> held;
    if (withCtrlAlt)
        held << XK_Control_L << XK_Alt_L;
    if (withShift)
        held << XK_Shift_L;
    held << key;
    for (const quint32 keysym : std::as_const(held))
        sendKey(keysym, true);
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        sendKey(*it, false);
}

void VncViewer::setHorizontalScale(int numerator, int denominator)
{
    // Non-positive values are ignored, so scaled() never divides by zero.
    if (numerator <= 0 || denominator <= 0)
        return;
    m_hNumerator = numerator;
    m_hDenominator = denominator;
    updateScrollBars();
    viewport()->update();
}

void VncViewer::setVerticalScale(int numerator, int denominator)
{
    if (numerator <= 0 || denominator <= 0)
        return;
    m_vNumerator = numerator;
    m_vDenominator = denominator;
    updateScrollBars();
    viewport()->update();
}

void VncViewer::setRelayKeys(bool relay)
{
    // Released while relaying is still on, since keyReleaseEvent() stops forwarding once
    // m_relayKeys is false.
    if (!relay)
        releaseKeys();
    m_relayKeys = relay;
}

void VncViewer::setRelayMouse(bool relay)
{
    m_relayMouse = relay;
    // Tracking delivers moves with no button held, so the remote pointer follows those too.
    viewport()->setMouseTracking(relay);
}

void VncViewer::setMousePointer(int pointer)
{
    m_mousePointer = pointer;
    viewport()->setCursor(pointer == PointerControl ? Qt::CrossCursor : Qt::ArrowCursor);
}

void VncViewer::setPassword(const QString &password)
{
    m_password = password;
    // Passed on directly: answerPassword() may be called from any thread, and the session thread
    // may be blocked waiting for it.
    if (m_connection)
        m_connection->answerPassword(password);
}

void VncViewer::setBitsPerPixel(int bits)
{
    if (!PixelFormats::isSupportedDepth(bits))
        return;
    // Kept even without a session; the next connectToHost() opens with it.
    m_bitsPerPixel = bits;
    if (VncConnection *c = m_connection)
        QMetaObject::invokeMethod(c, [c, bits] { c->setBitsPerPixel(bits); }, Qt::QueuedConnection);
}

void VncViewer::setStretch(bool stretch)
{
    m_stretch = stretch;
    updateScrollBars();
    viewport()->update();
}

void VncViewer::setScrollBarsShown(int shown)
{
    m_scrollBars = shown;
    // ScrollBoth sets both bits; a scroll bar appears only when its content overflows.
    setHorizontalScrollBarPolicy(shown & ScrollHorizontal ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(shown & ScrollVertical ? Qt::ScrollBarAsNeeded
                                                      : Qt::ScrollBarAlwaysOff);
}

// E.g. 1024×768 stretched at 1/2 horizontally and 3/4 vertically gives 512×576.
QSize VncViewer::scaledSize() const
{
    if (!m_stretch)
        return m_frame.size();
    return {scaled(m_frame.width(), m_hNumerator, m_hDenominator),
            scaled(m_frame.height(), m_vNumerator, m_vDenominator)};
}

QPoint VncViewer::toRemote(const QPoint &viewportPoint) const
{
    // The scroll offset is added first, then the stretch undone with the inverse ratio, then the
    // point clamped into the frame, e.g. at 1/2 horizontally a viewport x of 100 scrolled by 50
    // gives 150, then 300. With no frame both coordinates clamp to 0.
    int x = viewportPoint.x() + horizontalScrollBar()->value();
    int y = viewportPoint.y() + verticalScrollBar()->value();
    if (m_stretch) {
        x = scaled(x, m_hDenominator, m_hNumerator);
        y = scaled(y, m_vDenominator, m_vNumerator);
    }
    return {qBound(0, x, qMax(0, m_frame.width() - 1)), qBound(0, y, qMax(0, m_frame.height() - 1))};
}

void VncViewer::showFrame(const QImage &frame, const QRect &changed)
{
    // m_frame starts null with size 0x0, so the first picture also counts as a resize.
    const bool resized = frame.size() != m_frame.size();
    m_frame = frame;
    if (resized) {
        updateScrollBars();
        viewport()->update();
        emit frameResized(m_frame.size());
        return;
    }
    QRect area = changed;
    // Exclusive edges right() + 1 and bottom() + 1 are scaled, e.g. columns 10 to 19 at 1/2 give 5
    // and 10; QRect(QPoint, QPoint) makes the second corner inclusive, so columns 5 to 10 are
    // covered.
    if (m_stretch) {
        area = QRect(QPoint(scaled(changed.left(), m_hNumerator, m_hDenominator),
                            scaled(changed.top(), m_vNumerator, m_vDenominator)),
                     QPoint(scaled(changed.right() + 1, m_hNumerator, m_hDenominator),
                            scaled(changed.bottom() + 1, m_vNumerator, m_vDenominator)));
    }
    area.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    // The two-pixel margin covers truncation at the scaled edges and the spread of smooth scaling.
    viewport()->update(area.adjusted(-2, -2, 2, 2));
}

void VncViewer::updateScrollBars()
{
    const QSize content = scaledSize();
    // A picture that fits the area without scroll bars needs none, even while they are shown.
    const QSize whole = maximumViewportSize();
    // When the content fits the area left with no scroll bars at all, ranges are computed against
    // that area and come out 0, so as-needed bars disappear; otherwise the current viewport is
    // used.
    const QSize view = content.width() <= whole.width() && content.height() <= whole.height() ? whole : viewport()->size();
    horizontalScrollBar()->setRange(0, qMax(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, qMax(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

void VncViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    // Black fills everything the picture does not cover.
    painter.fillRect(viewport()->rect(), Qt::black);
    if (m_frame.isNull())
        return;
    const QRect target(QPoint(-horizontalScrollBar()->value(), -verticalScrollBar()->value()),
                       scaledSize());
    // Smoothing only when the picture is drawn at a size other than its own.
    if (target.size() != m_frame.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_frame);
}

void VncViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void VncViewer::scrollContentsBy(int, int)
{
    // paintEvent() reads the scroll bar values itself, so a full repaint is enough.
    viewport()->update();
}

bool VncViewer::controlling() const
{
    return m_connected && m_relayMouse;
}

void VncViewer::relayMouseEvent(QMouseEvent *event)
{
    sendPointer(toRemote(event->position().toPoint()), buttonMask(event->buttons()));
    event->accept();
}

void VncViewer::mousePressEvent(QMouseEvent *event)
{
    // A click gives keyboard focus, so keys follow the mouse into the remote screen.
    setFocus(Qt::MouseFocusReason);
    if (controlling())
        relayMouseEvent(event);
    else
        QAbstractScrollArea::mousePressEvent(event);
}

void VncViewer::mouseReleaseEvent(QMouseEvent *event)
{
    if (controlling())
        relayMouseEvent(event);
    else
        QAbstractScrollArea::mouseReleaseEvent(event);
}

void VncViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (controlling())
        relayMouseEvent(event);
    else
        QAbstractScrollArea::mouseMoveEvent(event);
}

void VncViewer::wheelEvent(QWheelEvent *event)
{
    if (!controlling()) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Only the vertical wheel is relayed, one step per event whatever the delta; held buttons stay
    // in the mask, e.g. left held and wheel up send 1 | 8 = 9, then 1.
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        const QPoint remote = toRemote(event->position().toPoint());
        const int held = buttonMask(event->buttons());
        sendPointer(remote, held | (delta > 0 ? kWheelUp : kWheelDown));
        sendPointer(remote, held);
    }
    event->accept();
}

bool VncViewer::event(QEvent *event)
{
    // While relaying, the window's shortcuts (Alt+V ...) must not take the keys.
    if (event->type() == QEvent::ShortcutOverride && m_connected && m_relayKeys) {
        // An accepted ShortcutOverride makes Qt deliver the key as a key press instead of firing
        // the shortcut.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void VncViewer::keyPressEvent(QKeyEvent *event)
{
    if (!m_connected || !m_relayKeys) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const quint32 id = keyId(event);
    // For a key already down (auto-repeat), the keysym sent at its press is reused, so repeats
    // match even if modifiers changed meanwhile.
    quint32 keysym = m_heldKeys.value(id);
    if (!keysym)
        keysym = KeySyms::forKey(event->key(), event->text(), event->modifiers());
    // Keys with no keysym are still accepted, so they never reach the scroll area.
    if (keysym) {
        m_heldKeys.insert(id, keysym);
        sendKey(keysym, true);
    }
    event->accept();
}

void VncViewer::keyReleaseEvent(QKeyEvent *event)
{
    if (!m_connected || !m_relayKeys) {
        QAbstractScrollArea::keyReleaseEvent(event);
        return;
    }
    // Auto-repeat releases are skipped, so the remote key stays down while each repeated press is
    // sent.
    if (!event->isAutoRepeat()) {
        // take() removes the entry, so a second release sends nothing.
        if (const quint32 keysym = m_heldKeys.take(keyId(event)))
            sendKey(keysym, false);
    }
    event->accept();
}

void VncViewer::focusOutEvent(QFocusEvent *event)
{
    // Released before the base class handles focus loss; the remote side would otherwise keep the
    // keys pressed.
    releaseKeys();
    QAbstractScrollArea::focusOutEvent(event);
}

bool VncViewer::focusNextPrevChild(bool next)
{
    // Tab belongs to the remote screen while relaying.
    if (m_connected && m_relayKeys)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void VncViewer::sendPointer(const QPoint &remote, int mask)
{
    // Without a session input is dropped; the coordinates are copied for the queued call.
    if (VncConnection *c = m_connection) {
        const int x = remote.x();
        const int y = remote.y();
        QMetaObject::invokeMethod(c, [c, x, y, mask] { c->sendPointer(x, y, mask); },
                                  Qt::QueuedConnection);
    }
}

void VncViewer::sendKey(quint32 keysym, bool down)
{
    if (VncConnection *c = m_connection)
        QMetaObject::invokeMethod(c, [c, keysym, down] { c->sendKey(keysym, down); },
                                  Qt::QueuedConnection);
}

// Keys still held when the viewer loses the keyboard are released on the remote side, so that
// no Ctrl or Alt stays down there.
void VncViewer::releaseKeys()
{
    // exchange() empties the map before the releases go out; they are sent in the hash's order.
    const QHash<quint32, quint32> held = std::exchange(m_heldKeys, {});
    for (const quint32 keysym : held)
        sendKey(keysym, false);
}
