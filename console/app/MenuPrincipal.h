#pragma once

#include <QObject>
#include <QPointer>

class LanguageFile;
class QDialog;
class QMainWindow;
class QProcess;
class QWidget;
class TEscritorioPrincipal;
class TNavegacion;
class TRegistroAcciones;
class TXPMenuItemPainter;

// "Ayuda de Menhirvista": a help.chm where one is laid, else the page of ours beside the program
// (help/help.html) in the desktop's browser, or in a window of the console's own when the
// desktop opens nothing (no xdg-open, or no program that shows the page).
class TAyudaConsola : public QObject
{
    Q_OBJECT
public:
    TAyudaConsola(QWidget &ventana, const LanguageFile &traductor);
    ~TAyudaConsola() override;

    void abrir();
    // The console's own help window while it is open; nullptr otherwise.
    QDialog *ventana_propia() const;

private:
    void mostrar_propia(const QString &pagina);

    QWidget &m_ventana;
    const LanguageFile &m_traductor;
    QPointer<QDialog> m_propia;
    QPointer<QProcess> m_escritorio;
};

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
    TAyudaConsola *ayuda() const { return m_ayuda; }

private:
    // A menu opens: the focus leaves the window's controls and the about box is offered once
    // it is registered.
    void JvMainMenuClick();

    QMainWindow &m_ventana;
    const LanguageFile &m_traductor;
    TRegistroAcciones &m_registro;
    TXPMenuItemPainter *m_pintor = nullptr;
    TAyudaConsola *m_ayuda = nullptr;
};
