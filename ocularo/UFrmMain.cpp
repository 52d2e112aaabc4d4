/*
 * Main window showing one station's remote screen through a VncViewer, with a black message panel
 * stacked over it. The constructor builds widgets and menus, then FormCreate loads the texts,
 * parses the words, reads the stored password and starts connecting. From then on the viewer's
 * signals drive the flow: connected hides the panel, errors and lost sessions show it again, and
 * password requests prompt the operator. The menus switch control mode, colour depth and zoom.
 * m_connected tracks a live session and m_ending a bad command line.
 */
#include "UFrmMain.h"

#include "CenterOnScreen.h"
#include "IniFile.h"
#include "MessageBox.h"
#include "Paths.h"
#include "StationTarget.h"
#include "UFrmPass.h"
#include "ViewerPasswords.h"
#include "VncConnection.h"
#include "VncViewer.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The Delete code that KeySyms::forVirtualKey knows; EnviarCtrlAltSuprClick sends it.
constexpr int kVirtualKeyDelete = 46;
}

TFrmMainOcularo::TFrmMainOcularo(const QStringList &words, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMainOcularo"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(264, 249);
    // FormCreate sets texts on widgets and menus by object name, so both builders must run first.
    buildWindow();
    buildMenus();
    FormCreate(words);
}

void TFrmMainOcularo::buildWindow()
{
    auto *client = new QWidget(this);
    auto *stack = new QGridLayout(client);
    stack->setContentsMargins(0, 0, 0, 0);

    OcularoViewer = new VncViewer(client);
    OcularoViewer->setObjectName(QStringLiteral("OcularoViewer"));
    // The viewer and the panel share grid cell (0, 0). Raising the panel keeps it covering the
    // viewer until it is hidden.
    stack->addWidget(OcularoViewer, 0, 0);

    PanelOcularo = new QFrame(client);
    PanelOcularo->setObjectName(QStringLiteral("PanelOcularo"));
    PanelOcularo->setAutoFillBackground(true);
    QPalette black = PanelOcularo->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    PanelOcularo->setPalette(black);
    lblmessages = new QLabel(PanelOcularo);
    lblmessages->setObjectName(QStringLiteral("lblmessages"));
    lblmessages->setWordWrap(true);
    lblmessages->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *panelLayout = new QVBoxLayout(PanelOcularo);
    panelLayout->addWidget(lblmessages);
    stack->addWidget(PanelOcularo, 0, 0);
    PanelOcularo->raise();
    setCentralWidget(client);

    connect(OcularoViewer, &VncViewer::connected, this, &TFrmMainOcularo::OcularoViewerConnected);
    connect(OcularoViewer, &VncViewer::disconnected, this,
            &TFrmMainOcularo::OcularoViewerDisconnected);
    connect(OcularoViewer, &VncViewer::passwordRequested, this,
            &TFrmMainOcularo::OcularoViewerPassword);
    connect(OcularoViewer, &VncViewer::error, this, &TFrmMainOcularo::OcularoViewerError);
    connect(OcularoViewer, &VncViewer::warning, this, &TFrmMainOcularo::OcularoViewerWarning);
    // A new remote size refits the window only at 100 % zoom; other zooms keep the window as it
    // is.
    connect(OcularoViewer, &VncViewer::frameResized, this, [this] {
        if (Cien->isChecked())
            fitRemoteScreen();
    });
}

void TFrmMainOcularo::buildMenus()
{
    const auto item = [this](QMenu *menu, const char *name, void (TFrmMainOcularo::*handler)()) {
        // Created with empty text; FormCreate later fills each text using the object name as its
        // key.
        QAction *action = menu->addAction(QString());
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    const auto ticked = [](QActionGroup *group, QAction *action) {
        // Checkable inside an exclusive group, so ticking one item unticks the others in its menu.
        action->setCheckable(true);
        group->addAction(action);
        return action;
    };

    Visor = menuBar()->addMenu(QString());
    Visor->setObjectName(QStringLiteral("Visor"));
    VerSolo = item(Visor, "VerSolo", &TFrmMainOcularo::VerSoloClick);
    // The window starts in watch-only mode; setControlMode swaps which of these items are enabled.
    VerSolo->setEnabled(false);
    TomarControl = item(Visor, "TomarControl", &TFrmMainOcularo::TomarControlClick);
    Resolucion = Visor->addMenu(QString());
    Resolucion->setObjectName(QStringLiteral("Resolucion"));
    auto *depths = new QActionGroup(this);
    bits_8 = ticked(depths, item(Resolucion, "bits_8", &TFrmMainOcularo::bits_8Click));
    bits_16 = ticked(depths, item(Resolucion, "bits_16", &TFrmMainOcularo::bits_16Click));
    bits_32 = ticked(depths, item(Resolucion, "bits_32", &TFrmMainOcularo::bits_32Click));
    // Only the tick; no depth is sent to the viewer here.
    bits_16->setChecked(true);
    Visor->addSeparator();
    EnviarCtrlAltSupr = item(Visor, "EnviarCtrlAltSupr", &TFrmMainOcularo::EnviarCtrlAltSuprClick);
    EnviarCtrlAltSupr->setEnabled(false);
    Visor->addSeparator();
    Salir = item(Visor, "Salir", &TFrmMainOcularo::SalirClick);

    ZoomMenu = menuBar()->addMenu(QString());
    ZoomMenu->setObjectName(QStringLiteral("ZoomMenu"));
    auto *zooms = new QActionGroup(this);
    veinticinco = ticked(zooms, item(ZoomMenu, "veinticinco", &TFrmMainOcularo::veinticincoClick));
    Cincuenta = ticked(zooms, item(ZoomMenu, "Cincuenta", &TFrmMainOcularo::CincuentaClick));
    Setentaycinco =
        ticked(zooms, item(ZoomMenu, "Setentaycinco", &TFrmMainOcularo::SetentaycincoClick));
    Cien = ticked(zooms, item(ZoomMenu, "Cien", &TFrmMainOcularo::CienClick));
    Cientoveinticinco = ticked(
        zooms, item(ZoomMenu, "Cientoveinticinco", &TFrmMainOcularo::CientoveinticincoClick));
}

QString TFrmMainOcularo::text(const QString &key) const
{
    return m_texts.text(key);
}

QString TFrmMainOcularo::text(const char *key) const
{
    return text(QLatin1String(key));
}

// Start: texts, then the command words, the stored password and the connection.
void TFrmMainOcularo::FormCreate(const QStringList &words)
{
    // Ocularo speaks the console's language.
    ActiveLanguage::instance().set(IniFile(Paths::configIni())
                                       .readInteger(QStringLiteral("SiLang"),
                                                    QStringLiteral("Language"), 1));
    // Loaded after the active language is set, so the texts come in the console's language.
    m_texts = LanguageFile(QStringLiteral("FrmMainOcularo"));
    setWindowTitle(text("Caption"));
    lblmessages->setText(text("lblmessages"));
    // Titles come from the object names, so renaming an object changes which text key is read.
    for (QMenu *menu : {Visor, Resolucion, ZoomMenu})
        menu->setTitle(text(menu->objectName()));
    for (QAction *action : {VerSolo, TomarControl, bits_8, bits_16, bits_32, EnviarCtrlAltSupr,
                            Salir, veinticinco, Cincuenta, Setentaycinco, Cien, Cientoveinticinco})
        action->setText(text(action->objectName()));

    const std::optional<StationTarget> station = stationFromWords(words);
    // With bad words nothing is stored or connected; the caller is expected to check ending().
    if (!station) {
        m_ending = true;
        return;
    }
    m_stationAddress = station->address;
    m_stationNumber = station->number;
    m_configPath = Paths::configIni();
    // Read before connecting so the first attempt carries the stored password; it is empty when
    // none is kept.
    m_password = ViewerPasswords::read(m_configPath, m_stationNumber);
    connectViewer();
}

void TFrmMainOcularo::connectViewer()
{
    // Each attempt, including the retry after a refused password, resets the message and covers
    // the viewer again.
    lblmessages->setText(text("lblmessages"));
    PanelOcularo->show();
    m_viewerPort = stationViewerPort();
    OcularoViewer->connectToHost(m_stationAddress, m_viewerPort, m_password);
}

void TFrmMainOcularo::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // showEvent fires on every show; m_shown limits centring and the opening zoom to the first
    // one.
    if (m_shown)
        return;
    m_shown = true;
    centerOnScreen(this);
    FormShow();
}

void TFrmMainOcularo::FormShow()
{
    // Opens at 25 % with that zoom item ticked.
    veinticincoClick();
}

void TFrmMainOcularo::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(event);
}

bool TFrmMainOcularo::FormCloseQuery()
{
    // Closing is never refused; a live session is only disconnected first.
    if (OcularoViewer->isConnected())
        OcularoViewer->disconnectFromHost();
    return true;
}

void TFrmMainOcularo::FormClose()
{
    // Once closed, the window deletes itself.
    setAttribute(Qt::WA_DeleteOnClose);
}

void TFrmMainOcularo::OcularoViewerConnected()
{
    // The station number is appended to the "Titulo" text and closed with ')'.
    const QString caption = text("Titulo") + m_stationNumber + QLatin1Char(')');
    setWindowTitle(caption);
    QGuiApplication::setApplicationDisplayName(caption);
    PanelOcularo->hide();
    // Marks the session as live, so OcularoViewerDisconnected reports only a session that actually
    // came up.
    m_connected = true;
    OcularoViewer->setFocus();
}

// A lost session is told on the window, which stays until the operator closes it. Only a
// session that was connected is told: a failed attempt leaves its error showing.
void TFrmMainOcularo::OcularoViewerDisconnected()
{
    if (!m_connected)
        return;
    // Cleared first, so a repeated disconnected signal changes nothing.
    m_connected = false;
    lblmessages->setText(text("Desconectado").arg(m_stationNumber));
    PanelOcularo->show();
}

// Asks until a password is typed; nothing when the operator cancels. label replaces the
// dialog's own question when it is not empty.
std::optional<QString> TFrmMainOcularo::askPassword(const QString &label)
{
    for (;;) {
        // A new dialog each round; after an empty entry a notice is shown and the loop asks again.
        TFrmPass dialog(this);
        if (!label.isEmpty())
            dialog.Label1->setText(label);
        dialog.password->clear();
        dialog.password->setFocus();
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const QString typed = dialog.password->text();
        if (!typed.isEmpty())
            return typed;
        MessageBox::show(this, text("Atencion"), text("Pass"), MessageBox::Icon::Information);
    }
}

void TFrmMainOcularo::OcularoViewerPassword()
{
    // An empty label keeps the dialog's own question.
    const std::optional<QString> typed = askPassword({});
    if (!typed) {
        // Cancelling the prompt closes the whole window.
        close();
        return;
    }
    // Handed to the running attempt and also kept for the next start.
    OcularoViewer->setPassword(*typed);
    storePassword(*typed);
}

void TFrmMainOcularo::OcularoViewerError(int number, const QString &message)
{
    // The refused password is recognised by comparing its message text, not its number.
    if (message != VncConnection::passwordIncorrectMessage()) {
        const QString shown = errorText(number, message);
        // A visible panel means no session is up yet, so the error stays on the panel.
        // OcularoViewerDisconnected leaves it there because m_connected is still false.
        if (!PanelOcularo->isHidden())   // not connected yet
            lblmessages->setText(QStringLiteral("Error:\n\n") + shown);
        else
            MessageBox::show(this, text("Error"), shown, MessageBox::Icon::Error);
        return;
    }
    // A refused password: the right one is kept for the next start and connects now.
    const std::optional<QString> typed = askPassword(text("Password"));
    if (!typed) {
        close();
        return;
    }
    // Kept in m_password so the fresh attempt in connectViewer uses it.
    m_password = *typed;
    storePassword(*typed);
    connectViewer();
}

// The viewer's own failures in the operator's language; any other message as it came.
QString TFrmMainOcularo::errorText(int number, const QString &message) const
{
    switch (number) {
    case VncConnection::ConnectFailed:
        // The text receives the station number, address and port as %1, %2 and %3.
        return text("ErrorConexion").arg(m_stationNumber, m_stationAddress,
                                         QString::number(m_viewerPort));
    case VncConnection::HandshakeFailed:
        return text("ErrorSesion").arg(m_stationNumber);
    default:
        return message;
    }
}

void TFrmMainOcularo::OcularoViewerWarning(int, const QString &message)
{
    MessageBox::show(this, text("Warning"), message, MessageBox::Icon::Warning);
}

// Config.ini is made writable first; a failed write is not reported.
void TFrmMainOcularo::storePassword(const QString &password)
{
    // The result and error text of store are not used.
    ViewerPasswords::store(m_configPath, m_stationNumber, password);
}

void TFrmMainOcularo::setControlMode(bool control)
{
    // A single switch sets keys, mouse, pointer and menus together. TomarControl is enabled only
    // while watching; VerSolo and EnviarCtrlAltSupr only while in control.
    OcularoViewer->setRelayKeys(control);
    OcularoViewer->setRelayMouse(control);
    OcularoViewer->setMousePointer(control ? VncViewer::PointerControl : VncViewer::PointerDefault);
    TomarControl->setEnabled(!control);
    VerSolo->setEnabled(control);
    EnviarCtrlAltSupr->setEnabled(control);
}

void TFrmMainOcularo::TomarControlClick()
{
    setControlMode(true);
}

void TFrmMainOcularo::VerSoloClick()
{
    setControlMode(false);
}

void TFrmMainOcularo::EnviarCtrlAltSuprClick()
{
    OcularoViewer->sendKeyCombination(kVirtualKeyDelete, true, false);
}

void TFrmMainOcularo::setDepth(QAction *item, int bits)
{
    // Ticking here keeps the menu right even when the handler is called from code rather than the
    // menu.
    item->setChecked(true);
    OcularoViewer->setBitsPerPixel(bits);
}

void TFrmMainOcularo::bits_8Click()
{
    setDepth(bits_8, 8);
}

void TFrmMainOcularo::bits_16Click()
{
    setDepth(bits_16, 16);
}

void TFrmMainOcularo::bits_32Click()
{
    setDepth(bits_32, 32);
}

void TFrmMainOcularo::setZoom(QAction *item, int percent)
{
    // Ticks the item for the same reason as setDepth; FormShow relies on this when it opens at 25
    // %.
    item->setChecked(true);
    Zoom(percent);
}

void TFrmMainOcularo::veinticincoClick()
{
    setZoom(veinticinco, 25);
}

void TFrmMainOcularo::CincuentaClick()
{
    setZoom(Cincuenta, 50);
}

void TFrmMainOcularo::SetentaycincoClick()
{
    setZoom(Setentaycinco, 75);
}

void TFrmMainOcularo::CienClick()
{
    setZoom(Cien, 100);
}

void TFrmMainOcularo::CientoveinticincoClick()
{
    setZoom(Cientoveinticinco, 125);
}

void TFrmMainOcularo::Zoom(int percent)
{
    OcularoViewer->setScrollBarsShown(VncViewer::ScrollBoth);
    // Only 100 % shows the frame at its own size. Other values scale by percent/100, so 25 gives a
    // quarter.
    OcularoViewer->setStretch(percent != 100);
    OcularoViewer->setHorizontalScale(percent, 100);
    OcularoViewer->setVerticalScale(percent, 100);
    if (percent == 100)
        fitRemoteScreen();
}

void TFrmMainOcularo::fitRemoteScreen()
{
    const QSize remote = OcularoViewer->frame().size();
    const QScreen *desktop = screen();
    // With no frame yet, nothing is resized; a later frameResized retries while Cien is ticked.
    if (remote.isEmpty() || !desktop)
        return;
    // The window around the viewer's inside: the menu bar and the viewer's own frame.
    const int border = 2 * OcularoViewer->frameWidth();
    // Example: a 264x249 window, a viewer of 264x225 and frameWidth 1 give a viewer inside of
    // 262x223, so around is 2x26. A 1024x768 remote then asks for 1026x794.
    const QSize around = size() - (OcularoViewer->size() - QSize(border, border));
    const QRect free = desktop->availableGeometry();
    const QRect outer = frameGeometry();
    // The title bar and borders of the window frame, which resize() does not include.
    const QSize decoration = outer.size() - size();
    const QSize wanted = (remote + around).boundedTo(free.size() - decoration);
    resize(wanted);
    // Within the desktop, the frame included.
    const QSize whole = wanted + decoration;
    QPoint corner = outer.topLeft();
    // Clamps the corner so the whole frame stays on the free area. With free x 0..1920 and a width
    // of 1000, an x of 1500 moves to 920.
    corner.setX(qBound(free.left(), corner.x(), free.left() + free.width() - whole.width()));
    corner.setY(qBound(free.top(), corner.y(), free.top() + free.height() - whole.height()));
    move(corner);
}

void TFrmMainOcularo::SalirClick()
{
    // Goes through closeEvent, which disconnects and deletes the window.
    close();
}
