#pragma once

#include <QObject>

#include <functional>
#include <memory>

class LanguageFile;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TAdministracionPuestos;
class TConsolaSala;
class TContenido;
class TDatos;
class TNavegacion;
class TPanelAcciones;
class TRegistroAcciones;
class TVistaSupervision;

// The actions of the "Equipos" page: stations added, changed and deleted, the address mode of
// the list, the wake-on-LAN set-ups and the groups. Each asks its right first and gives the
// focus back to the station list or the group tree when it ends.
class TAccionesEquipos : public QObject
{
    Q_OBJECT
public:
    struct Entorno {
        QWidget *ventana = nullptr;
        TDatos *datos = nullptr;
        TConsolaSala *consola = nullptr;
        TNavegacion *navegacion = nullptr;
        TContenido *contenido = nullptr;
        TPanelAcciones *panel = nullptr;
        TVistaSupervision *supervision = nullptr;
        const LanguageFile *traductor = nullptr;
        std::function<bool()> permiso_puestos;
        std::function<bool()> permiso_grupos;
    };

    TAccionesEquipos(Entorno entorno, QObject *parent = nullptr);
    ~TAccionesEquipos() override;

    // Registers the page's actions and wires the group tree's double click.
    void registrar(TRegistroAcciones &registro);

    void nuevo_puesto();
    void modificar_puesto();
    void eliminar_puesto();
    void mostrar_por_ip();
    void mostrar_por_host();
    void configurar_wol_puesto();
    void configurar_wol_todos();
    void nuevo_grupo();
    void modificar_grupo();
    void eliminar_grupo();
    // A group node: its name changed; the root: a new group.
    void JvNavegacionTreeView0DblClick(QTreeWidgetItem *nodo);

private:
    QTreeWidget *arbol() const;
    void foco_lista();
    // The operator may edit stations and there is one; otherwise the list takes the focus back.
    bool hay_puestos_editables();
    void foco_arbol();
    // The selected group node with its ID and name, once the right is given and Grupos has a
    // row; nullptr ("selectgrupo" shown when no group is selected).
    QTreeWidgetItem *grupo_seleccionado(qint64 *id, QString *nombre);
    // The selected list item's station number, 0 with "selectPuesto" shown.
    qint32 puesto_seleccionado();
    // The group tree's current node again (the list is refilled), then the station's item.
    void refrescar_lista(qint32 npuesto = 0);
    bool modo_host() const;
    void poner_modo(bool host);
    // The "puestosconf" items and popup entries: the current mode's off, the other on.
    void ajustar_modo();
    // opciones.Host follows the list's mode before a wake-on-LAN set-up.
    void alinear_modo_host();
    void configurar_wol(bool todos);
    void aviso(const char *clave, const char *caption);
    bool pregunta(const char *clave, const QString &valor);
    void error(const QString &texto);
    QString t(const char *clave) const;

    Entorno m_e;
    std::unique_ptr<TAdministracionPuestos> m_admin;
};
