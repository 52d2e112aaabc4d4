#pragma once

#include "ModosVentana.h"

#include <QString>

class LanguageFile;
class TDatos;
class TVistaContenido;

// The views of the content list. Each fills the list's model from the data module with its
// mode, style and columns.
class TVistaLista
{
public:
    TVistaLista(const LanguageFile &traductor, TVistaContenido &lista) : m_traductor(traductor), m_lista(lista) {}
    virtual ~TVistaLista() = default;

protected:
    QString t(const char *clave) const;

    const LanguageFile &m_traductor;
    TVistaContenido &m_lista;
};

// Stations, addressed by IP (500) or by host name (501).
class TVistaEquipos : public TVistaLista
{
public:
    using TVistaLista::TVistaLista;
    // grupo: a Grupos.ID, -1 for every station.
    void mostrar(TDatos *datos, qint32 grupo);
};

class TVistaOperadores : public TVistaLista
{
public:
    using TVistaLista::TVistaLista;
    void mostrar(TDatos *datos);
};

// The settings pages; an item's data is the page it opens.
class TVistaParametros : public TVistaLista
{
public:
    using TVistaLista::TVistaLista;
    void mostrar();
};

// The reports; an item's position is the report it opens.
class TVistaInformes : public TVistaLista
{
public:
    using TVistaLista::TVistaLista;
    void mostrar();
};
