#pragma once

#include <QIcon>
#include <QStringList>

#include <array>

class IniFile;

// The station-state pictures of the supervision grid (slots 0 to 10) with the source of each:
// "file,index" of an icon file, or empty for the built-in picture.
class TIconosEstado
{
public:
    static constexpr int kSlots = 11;

    TIconosEstado();

    std::array<QIcon, kSlots> iconos;
    QStringList fichero;   // iconos_estado_fichero

    // Icon0..Icon10 of JvContenidoStringGrid; a missing or unreadable file gives the built-in
    // picture.
    void cargar(const IniFile &config);
    // One slot from its key text; the source text it keeps.
    QString cargar_icono_estado(int n, const QString &texto);
    // The slot takes its built-in picture and an empty source.
    void restaurar(int n);

    // Image indice of a picture file (an .ico's entries, in order) at 16 x 16; null when the
    // file is no picture Qt reads or has no such image. Nothing but picture files is read.
    static QIcon extraer_icono(const QString &fichero, int indice);
    // How many images the file holds (0 when it is no picture).
    static int imagenes_en(const QString &fichero);
    // Slot n's built-in picture: image n + 4 of the grid's picture list, else the one drawn
    // in code.
    static QIcon integrado(int n);
};
