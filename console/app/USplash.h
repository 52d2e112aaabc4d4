#pragma once

#include "LanguageFile.h"

#include <QWidget>

class QLabel;

// The window shown while the console starts: its picture and four labels over it. It frees
// itself when closed.
class TFrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget *parent = nullptr);

    QLabel *Image = nullptr;
    QLabel *lbl_program = nullptr;
    QLabel *lbl_info = nullptr;
    QLabel *lbl_comp = nullptr;
    QLabel *lbl_version = nullptr;

    // Topmost (true) or not, without moving, sizing or activating the window.
    void poner_encima(bool encima);
    bool encima() const { return m_encima; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    LanguageFile m_traductor;
    bool m_encima = true;
};

// The picture and the four labels the splash window and the about box share, made on w (of its
// fixed size) with the texts of its language file.
struct Presentacion
{
    QLabel *Image = nullptr;
    QLabel *lbl_program = nullptr;
    QLabel *lbl_info = nullptr;
    QLabel *lbl_comp = nullptr;
    QLabel *lbl_version = nullptr;
};
Presentacion poner_presentacion(QWidget *w, const LanguageFile &textos);
// The same, kept in the window's members of the same names.
template <class Ventana>
void poner_presentacion_en(Ventana *w, const LanguageFile &textos)
{
    const Presentacion p = poner_presentacion(w, textos);
    w->Image = p.Image;
    w->lbl_program = p.lbl_program;
    w->lbl_info = p.lbl_info;
    w->lbl_comp = p.lbl_comp;
    w->lbl_version = p.lbl_version;
}

// The picture of the splash window and the about box; null when the file is missing.
QPixmap imagen_presentacion();
// Centres a window of its fixed size on the primary screen.
void centrar_en_pantalla(QWidget *w);
