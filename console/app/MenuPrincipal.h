#pragma once

#include <QObject>

class LanguageFile;
class QMainWindow;
class TEscritorioPrincipal;
class TNavegacion;
class TRegistroAcciones;
class TXPMenuItemPainter;

// The main window's menu bar: "Archivo" (quit), "Ver" (the desktop's items), "Ir" (the
// navigation pane's pages) and "Ayuda" (the help and the about box), painted by the menu item
// painter.
class TMenuPrincipal : public QObject
{
    Q_OBJECT
public:
    TMenuPrincipal(QMainWindow &ventana, const LanguageFile &traductor, TRegistroAcciones &registro,
                   TNavegacion &navegacion, TEscritorioPrincipal &escritorio);

    // The menus' and the items' texts in the active language.
    void aplicar_textos();
    // The painter, for the docked windows' popups.
    TXPMenuItemPainter *pintor() const { return m_pintor; }

private:
    // A menu opens: the focus leaves the window's controls and the about box is offered once
    // it is registered.
    void JvMainMenuClick();

    QMainWindow &m_ventana;
    const LanguageFile &m_traductor;
    TRegistroAcciones &m_registro;
    TXPMenuItemPainter *m_pintor = nullptr;
};
