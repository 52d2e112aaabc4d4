#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <array>

// The main window's picture lists, filled from the icon library (libcore.so in the program
// folder). A missing library or export leaves its list empty, silently.
class TIconos
{
public:
    enum Lista {
        Acciones,          // action bars, 16 x 16
        AccionesMenu,      // popup and action menus
        AccionesMenuDes,   // their disabled copies
        Contenido,         // the content list, 32 x 32
        Menu,              // the main menu
        Panel,             // the navigation pane's pages, 24 x 24
        PanelSmall,        // the navigation trees
        StringGrid,        // imagenes_rejilla: state picture n at n + 4
        NumListas
    };

    // The lists the main window uses.
    static TIconos &principal();

    // Fills every list that is still empty, loading and unloading the library once per
    // list. biblioteca: an absolute path; empty for libcore.so in the program folder.
    void cargar_iconos(const QString &biblioteca = {});
    void vaciar();

    static QSize tamano(Lista l);
    int cuantos(Lista l) const { return int(m_listas[size_t(l)].size()); }
    // Null when the list has no such picture.
    QIcon icono(Lista l, int indice) const;
    QImage imagen(Lista l, int indice) const;
    // Picture i of the action lists, with its disabled menu copy when there is one.
    QIcon icono_accion(int indice) const;

private:
    std::array<QList<QImage>, NumListas> m_listas;
};
