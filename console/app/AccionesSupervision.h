#pragma once

#include "Derechos.h"

#include <QList>
#include <QObject>

#include <functional>

class LanguageFile;
class QWidget;
class TAccionesPuesto;
class TDatos;
class TListaPuestos;
class TRegistroAcciones;
class TVistaSupervision;

// The supervision actions of the main window's bars and popup ("AbrirPuestoClick" ...): each
// asks its right, collects the selected stations and runs the action wizard or the action.
// They are registered by name when the stations are loaded.
class TAccionesSupervision : public QObject
{
    Q_OBJECT
public:
    using Permiso = std::function<bool(OperacionAccion)>;
    // The selected supervision node's group name (empty: all stations).
    using Grupo = std::function<QString()>;

    TAccionesSupervision(TAccionesPuesto &acciones, TListaPuestos &lista, TDatos &datos,
                         TVistaSupervision &vista, const LanguageFile &traductor, Permiso permiso,
                         Grupo grupo, QWidget *ventana);

    void registrar(TRegistroAcciones &registro);

private:
    // Collects the selected stations for an action and runs the wizard; returns its result.
    int asistente(int accion, OperacionAccion derecho);
    void apagar_equipos();
    void iniciar_visor(int modo);
    void intercambiar_puestos();
    void volumen_audio();
    // Wake-on-LAN of the selected station, or of the selected group's (all without one).
    void encender(bool todos);
    // The number of the first selected station (0: none), and its volume.
    qint32 primer_seleccionado(qint32 *volumen = nullptr);
    // The station of the grid row of the last plain click (0: none).
    qint32 puesto_ultimo_clic();

    TAccionesPuesto &m_acciones;
    TListaPuestos &m_lista;
    TDatos &m_datos;
    TVistaSupervision &m_vista;
    const LanguageFile &m_traductor;
    Permiso m_permiso;
    Grupo m_grupo;
    QWidget *m_ventana;
};
