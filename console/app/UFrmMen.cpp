/*
 * Builds the chat window for one station: a read-only history above, an input line and three
 * buttons below, kept above other windows. Texts go into the history as a grey header and an
 * indented body, and sent ones also go to the station through the Enviar callback given at
 * construction. One application-wide ModalEncima filter, installed by the first window built,
 * takes every chat window off the top layer while a modal box is open; poner_encima does the flag
 * change.
 */
#include "UFrmMen.h"

#include "CenterOnScreen.h"
#include "ColaMensajes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>


namespace {

// While a modal box is open the chat windows leave the top layer (as for their font chooser):
// above it they would hide the box that takes the keys. They return once no box is left.
class ModalEncima : public QObject
{
public:
    using QObject::QObject;

protected:
    // Only Show and Hide of widgets matter, and of those only modal top-level windows that are not
    // chat windows; every event is passed on unchanged.
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if ((evento->type() != QEvent::Show && evento->type() != QEvent::Hide) || !objeto->isWidgetType())
            return false;
        auto *ventana = static_cast<QWidget *>(objeto);
        if (!ventana->isWindow() || ventana->windowModality() == Qt::NonModal || qobject_cast<TFrmMen *>(ventana))
            return false;
        if (evento->type() == QEvent::Show) {
            bool bajado = false;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *chat = qobject_cast<TFrmMen *>(w);
                if (chat && chat->isVisible() && (chat->windowFlags() & Qt::WindowStaysOnTopHint)) {
                    chat->poner_encima(false);
                    m_bajados.append(chat);
                    bajado = true;
                }
            }
            // The box above the chat windows shown anew.
            if (bajado) {
                // Lowering re-shows the chat windows, so the box is raised and activated on the
                // next turn of the event loop, after those re-shows.
                QTimer::singleShot(0, ventana, [ventana] {
                    ventana->raise();
                    ventana->activateWindow();
                });
            }
            return false;
        }
        // Once the box is gone from the modal stack.
        QTimer::singleShot(0, this, [this] {
            // The check waits a turn so the hidden box has left the modal stack; if an inner box
            // closes while an outer one stays open, activeModalWidget is still set and the chat
            // windows stay lowered.
            if (QApplication::activeModalWidget())
                return;
            // std::exchange empties the list as it is walked, and QPointer skips windows destroyed
            // in the meantime.
            for (const QPointer<TFrmMen> &chat : std::exchange(m_bajados, {})) {
                if (chat)
                    chat->poner_encima(true);
            }
        });
        return false;
    }

private:
    QList<QPointer<TFrmMen>> m_bajados;
};

} // namespace

TFrmMen::TFrmMen(qint32 numero, Enviar enviar, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), puesto(numero),
      m_idioma(QStringLiteral("FrmMen")), m_enviar(std::move(enviar))
{
    // A function-local static runs this once per process, so one filter serves every chat window;
    // qApp owns it.
    static const bool vigilando = [] {
        qApp->installEventFilter(new ModalEncima(qApp));
        return true;
    }();
    Q_UNUSED(vigilando);
    setObjectName(QStringLiteral("FrmMen%1").arg(numero));
    setFixedWidth(380);
    auto *capa = new QVBoxLayout(this);
    lbl_ID = new QLabel(this);
    lbl_ID->setObjectName(QStringLiteral("lbl_ID"));
    QFont negrita = lbl_ID->font();
    negrita.setBold(true);
    lbl_ID->setFont(negrita);
    capa->addWidget(lbl_ID);
    EditUp = new QTextEdit(this);
    EditUp->setObjectName(QStringLiteral("EditUp"));
    EditUp->setReadOnly(true);
    EditUp->setAcceptRichText(false);
    // The oldest blocks are dropped once kMaxBloques is passed; each text takes two blocks (header
    // and body) and a drop notice takes one.
    EditUp->document()->setMaximumBlockCount(kMaxBloques);
    capa->addWidget(EditUp, 1);
    EditDown = new QLineEdit(this);
    EditDown->setObjectName(QStringLiteral("EditDown"));
    capa->addWidget(EditDown);
    auto *botones = new QHBoxLayout;
    BtnOK = new QPushButton(this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnClear = new QPushButton(this);
    BtnClear->setObjectName(QStringLiteral("BtnClear"));
    BtnFont = new QPushButton(this);
    BtnFont->setObjectName(QStringLiteral("BtnFont"));
    for (QPushButton *b : {BtnOK, BtnClear, BtnFont}) {
        b->setAutoDefault(false);
        botones->addWidget(b);
    }
    capa->addLayout(botones);
    connect(BtnOK, &QPushButton::clicked, this, &TFrmMen::btnOKClick);
    connect(BtnClear, &QPushButton::clicked, this, &TFrmMen::BtnClearClick);
    connect(BtnFont, &QPushButton::clicked, this, &TFrmMen::BtnFontClick);
    // Enter sends: the button's click, then the input is cleared.
    connect(EditDown, &QLineEdit::returnPressed, this, [this] {
        btnOKClick();
        EditDown->clear();
    });
    resize(380, 320);
    cambiar_idioma({});
}

void TFrmMen::rotular()
{
    BtnOK->setText(m_idioma.text(QStringLiteral("BtnOK")));
    BtnClear->setText(m_idioma.text(QStringLiteral("BtnClear")));
    BtnFont->setText(m_idioma.text(QStringLiteral("BtnFont")));
    lbl_ID->setText(m_idioma.text(QStringLiteral("puesto")) + QLatin1Char(' ') + TColaMensajes::titulo(puesto));
}

void TFrmMen::cambiar_idioma(const QString &caption)
{
    rotular();
    setWindowTitle(caption.isEmpty() ? TColaMensajes::titulo(puesto) : caption);
}

void TFrmMen::agregar(const QString &cabecera, const QString &texto)
{
    QTextCursor c(EditUp->document());
    c.movePosition(QTextCursor::End);
    // A new block opens only after existing content, so the first entry has no blank line above
    // it.
    if (!EditUp->document()->isEmpty())
        c.insertBlock();
    QTextBlockFormat sin_sangria;
    c.setBlockFormat(sin_sangria);
    // The header uses the window's font in grey; the body is indented 10 pixels in the input
    // line's font and colour, so a font chosen with BtnFont applies to texts added later.
    QTextCharFormat gris;
    gris.setFont(font());
    gris.setForeground(QColor(128, 128, 128));
    c.insertText(cabecera, gris);
    QTextBlockFormat sangria;
    sangria.setLeftMargin(10);
    c.insertBlock(sangria);
    QTextCharFormat normal;
    normal.setFont(EditDown->font());
    normal.setForeground(EditDown->palette().color(QPalette::Text));
    // insertText never reads markup.
    c.insertText(texto, normal);
    EditUp->setTextCursor(c);
    EditUp->ensureCursorVisible();
}

void TFrmMen::mostrar_recibido(const QString &texto)
{
    agregar(m_idioma.text(QStringLiteral("Recibido")), texto);
}

void TFrmMen::mostrar_descartados(qint64 cuantos)
{
    // Only the header, in grey: the count is not a text the station sent.
    QTextCursor c(EditUp->document());
    c.movePosition(QTextCursor::End);
    if (!EditUp->document()->isEmpty())
        c.insertBlock();
    c.setBlockFormat(QTextBlockFormat());
    QTextCharFormat gris;
    gris.setFont(font());
    gris.setForeground(QColor(128, 128, 128));
    c.insertText(m_idioma.text(QStringLiteral("Descartados")).arg(cuantos), gris);
    EditUp->setTextCursor(c);
    EditUp->ensureCursorVisible();
}

void TFrmMen::enviar_texto_chat(const QString &texto)
{
    // The text shows as sent before the callback runs, and the callback's return value is ignored;
    // with no callback the text is shown but not sent.
    agregar(m_idioma.text(QStringLiteral("Enviado")), texto);
    if (m_enviar)
        m_enviar(puesto, texto);
    EditDown->clear();
    EditDown->setFocus();
}

void TFrmMen::btnOKClick()
{
    // Input made only of spaces is not sent; any other input is sent as typed, spaces included.
    if (!EditDown->text().trimmed().isEmpty())
        enviar_texto_chat(EditDown->text());
}

void TFrmMen::BtnClearClick()
{
    EditUp->clear();
}

void TFrmMen::BtnFontClick()
{
    // Off the top layer while the dialog is open, so the dialog is not hidden behind.
    poner_encima(false);
    bool ok = false;
    // getFont is modal; on Cancel ok stays false and the font is kept.
    const QFont f = QFontDialog::getFont(&ok, EditDown->font(), this);
    if (ok)
        EditDown->setFont(f);
    poner_encima(true);
}

void TFrmMen::poner_encima(bool encima)
{
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == encima)
        return;
    const bool visible = isVisible();
    const QPoint donde = pos();
    // Changing window flags hides a shown window, so its position is kept beforehand and it is
    // shown again below.
    setWindowFlag(Qt::WindowStaysOnTopHint, encima);
    move(donde);
    if (!visible)
        return;
    // Shown again where it was, without taking the focus from the window that has it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void TFrmMen::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window, so the window and its history stay with their owner.
    event->ignore();
    hide();
}

void TFrmMen::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFrmMen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is placed only on the first show the program makes itself; spontaneous shows and
    // later shows keep its position.
    if (m_colocada || event->spontaneous())
        return;
    m_colocada = true;
    QWidget *origen = QApplication::activeWindow();
    // Centred over the window that was active when it appeared, or with no owner when that window
    // is this one.
    centerOnOwner(this, origen == this ? nullptr : origen);
}
