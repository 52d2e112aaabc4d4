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
#include <QPushButton>
#include <QShowEvent>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

TFrmMen::TFrmMen(qint32 numero, Enviar enviar, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), puesto(numero),
      m_idioma(QStringLiteral("FrmMen")), m_enviar(std::move(enviar))
{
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
    if (!EditUp->document()->isEmpty())
        c.insertBlock();
    QTextBlockFormat sin_sangria;
    c.setBlockFormat(sin_sangria);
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
    agregar(m_idioma.text(QStringLiteral("Enviado")), texto);
    if (m_enviar)
        m_enviar(puesto, texto);
    EditDown->clear();
    EditDown->setFocus();
}

void TFrmMen::btnOKClick()
{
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
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    show();
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, EditDown->font(), this);
    if (ok)
        EditDown->setFont(f);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    show();
}

void TFrmMen::closeEvent(QCloseEvent *event)
{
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
    if (m_colocada || event->spontaneous())
        return;
    m_colocada = true;
    QWidget *origen = QApplication::activeWindow();
    centerOnOwner(this, origen == this ? nullptr : origen);
}
