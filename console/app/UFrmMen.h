#pragma once

#include "LanguageFile.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// A chat window with one station: the history (sent and received texts under grey headers,
// always as plain text) and the input that sends on Enter. Stays on top; closing hides it.
class TFrmMen : public QWidget
{
    Q_OBJECT
public:
    using Enviar = std::function<bool(qint32 puesto, const QString &texto)>;

    TFrmMen(qint32 puesto, Enviar enviar, QWidget *parent = nullptr);

    const qint32 puesto;

    // Adds the text to the history under "Enviado" and sends it to the station.
    void enviar_texto_chat(const QString &texto);
    // Adds a received text to the history under "Recibido".
    void mostrar_recibido(const QString &texto);
    // Tells in the history how many older texts of a flood were dropped unread.
    void mostrar_descartados(qint64 cuantos);

    // The history keeps its last blocks (a header or a line of a text) up to this many.
    static constexpr int kMaxBloques = 2000;
    // caption: the window's title after a language switch (empty: the station's number).
    void cambiar_idioma(const QString &caption);

    void btnOKClick();
    void BtnClearClick();
    void BtnFontClick();
    // In the top layer above the other windows, or out of it while a modal box is open; the
    // window stays where it is and takes no focus.
    void poner_encima(bool encima);

    QLabel *lbl_ID = nullptr;
    QTextEdit *EditUp = nullptr;
    QLineEdit *EditDown = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnClear = nullptr;
    QPushButton *BtnFont = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The first time: in the middle of the window the operator opened it from.
    void showEvent(QShowEvent *event) override;

private:
    void agregar(const QString &cabecera, const QString &texto);
    void rotular();

    LanguageFile m_idioma;
    Enviar m_enviar;
    bool m_colocada = false;
};
