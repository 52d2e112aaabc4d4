#pragma once

#include <QIcon>
#include <QLabel>
#include <QList>

class LanguageFile;

// Where status panel 3 puts its picture and its text.
struct DisposicionPanel {
    bool con_icono = false;
    QRect icono;
    int x_texto = 1;   // from the panel's left
};

// The picture at left + 1, vertically centred, when the panel is at least 2 pixels wider and
// taller than it; the text after it, or at 1 without it.
DisposicionPanel disponer_panel_estado(const QRect &panel, const QSize &icono);

// A status bar panel. Panel 3 is drawn by JvStatusBarDrawPanel: its text is a language key
// shown as its text, after the picture of the bar's tag (-1: none).
class TPanelEstado : public QLabel
{
    Q_OBJECT
public:
    explicit TPanelEstado(QWidget *parent = nullptr) : QLabel(parent) {}

    // Panel 3: the language and the pictures it draws with.
    void setDibujado(const LanguageFile *traductor, QList<QIcon> imagenes);
    void setTag(int tag);
    int tag() const { return m_tag; }
    // What panel 3 shows: the key's text.
    QString textoMostrado() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Panel 3: the whole text when the panel is too narrow for it.
    bool event(QEvent *event) override;

private:
    void JvStatusBarDrawPanel();

    const LanguageFile *m_traductor = nullptr;
    QList<QIcon> m_imagenes;
    int m_tag = -1;
};
