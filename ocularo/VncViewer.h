#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QString>

class QThread;
class VncConnection;

// The remote-framebuffer viewer control: shows one server's screen, scaled when stretched,
// and relays keyboard and mouse when asked to. The session itself runs on a thread of its own
// (VncConnection); this widget keeps the last picture, paints it and forwards input.
class VncViewer : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Values of the mouse-pointer property: the arrow, or a cross while controlling.
    static constexpr int PointerDefault = 0;
    static constexpr int PointerControl = 200;
    // Values of the scroll-bars property.
    enum ScrollBarsShown { ScrollNone = 0, ScrollHorizontal = 1, ScrollVertical = 2, ScrollBoth = 3 };

    explicit VncViewer(QWidget *parent = nullptr);
    ~VncViewer() override;

    void connectToHost(const QString &host, int port, const QString &password);
    bool isConnected() const { return m_connected; }
    // Ends the session at once; no disconnected() follows.
    void disconnectFromHost();
    // Presses the key of a Windows virtual-key code (46 is Delete) with Ctrl+Alt and Shift held
    // when asked, then releases everything.
    void sendKeyCombination(int virtualKey, bool withCtrlAlt, bool withShift);
    // The scale factor of each direction, used while stretched.
    void setHorizontalScale(int numerator, int denominator);
    void setVerticalScale(int numerator, int denominator);

    bool relayKeys() const { return m_relayKeys; }
    void setRelayKeys(bool relay);
    bool relayMouse() const { return m_relayMouse; }
    void setRelayMouse(bool relay);
    int mousePointer() const { return m_mousePointer; }
    void setMousePointer(int pointer);
    // The password for the server; answers a pending password request.
    void setPassword(const QString &password);
    int bitsPerPixel() const { return m_bitsPerPixel; }
    void setBitsPerPixel(int bits);
    bool stretch() const { return m_stretch; }
    void setStretch(bool stretch);
    int scrollBarsShown() const { return m_scrollBars; }
    void setScrollBarsShown(int shown);

    QImage frame() const { return m_frame; }   // the last picture received
    QSize scaledSize() const;
    // The remote screen's point under a point of the viewport.
    QPoint toRemote(const QPoint &viewportPoint) const;

signals:
    void connected();
    void disconnected();
    void passwordRequested();
    void error(int number, const QString &message);
    void warning(int number, const QString &message);
    // The remote screen's size changed (its first picture included).
    void frameResized(const QSize &size);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void stopSession();
    void showFrame(const QImage &frame, const QRect &changed);
    void updateScrollBars();
    bool controlling() const;
    void relayMouseEvent(QMouseEvent *event);
    void sendPointer(const QPoint &remote, int buttonMask);
    void sendKey(quint32 keysym, bool down);
    void releaseKeys();

    QThread *m_thread = nullptr;
    VncConnection *m_connection = nullptr;   // lives on m_thread, freed when it ends
    quint64 m_session = 0;                   // signals of an older session are dropped
    bool m_connected = false;
    QImage m_frame;
    QString m_password;
    bool m_relayKeys = false;
    bool m_relayMouse = false;
    int m_mousePointer = PointerDefault;
    int m_bitsPerPixel = 16;
    bool m_stretch = false;
    int m_scrollBars = ScrollBoth;
    int m_hNumerator = 1;
    int m_hDenominator = 1;
    int m_vNumerator = 1;
    int m_vDenominator = 1;
    QHash<quint32, quint32> m_heldKeys;   // keysym sent for each key held down
};
