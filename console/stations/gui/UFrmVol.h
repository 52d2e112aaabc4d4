#pragma once

#include "LanguageFile.h"

#include <QDialog>
#include <QWidget>

class QPushButton;
class QSlider;
class TAccionesPuesto;

// Two characters in red 5 x 7 dot matrices, as a small LCD.
class TLcdPuntos : public QWidget
{
    Q_OBJECT
public:
    explicit TLcdPuntos(QWidget *parent = nullptr);
    void setTexto(const QString &texto);
    QString texto() const { return m_texto; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_texto = QStringLiteral("00");
};

// The volume of one station: the bar from 0 to 65000, the LCD shows value / 1000. Apply sends
// it and leaves the dialog open.
class TFrmVol : public QDialog
{
    Q_OBJECT
public:
    TFrmVol(TAccionesPuesto &acciones, qint32 npuesto, int volumen, QWidget *parent = nullptr);

    QSlider *TrackBar = nullptr;
    TLcdPuntos *LCD = nullptr;
    QPushButton *BtnAplicar = nullptr;
    QPushButton *BtnClose = nullptr;

    void BtnAplicarClick();

private:
    TAccionesPuesto &m_acciones;
    qint32 m_npuesto;
    LanguageFile m_texts;
};
