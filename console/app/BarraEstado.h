#pragma once

#include <QString>

#include <array>

class LanguageFile;
class QMainWindow;
class QWidget;
class TPanelEstado;

// The main window's status bar: four panels, panel 3 showing the text of a language key after
// a picture. poner_textos is the one routine through which the window writes it.
class TBarraEstado
{
public:
    TBarraEstado(QMainWindow &ventana, const LanguageFile &traductor);

    // For each of panels 0, 1 and 2 whose given text is not empty, that text; a fourth text that
    // is not empty goes to panel 3 with the picture numero (-1: none). Empty texts leave their
    // panels unchanged.
    void poner_textos(const QString &t0, const QString &t1, const QString &t2, const QString &t3, int numero);
    QString texto(int panel) const;
    // Panels 0 to 2, which the desktop sizes from the panes.
    std::array<QWidget *, 3> paneles_escritorio() const;
    // Panel 3 drawn again: its key's text in the language now active.
    void repintar_aviso();

private:
    QMainWindow &m_ventana;
    std::array<TPanelEstado *, 4> m_paneles{};
};
