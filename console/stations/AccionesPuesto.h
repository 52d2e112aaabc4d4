#pragma once

#include <QList>
#include <QObject>
#include <QString>

class TSala;
class TSupervision;
class TTareaCliente;

// One station an action of the wizard applies to.
struct TPuestoAccion {
    qint32 numero = 0;
    qint32 indice = 0;     // index in the station list when the entry was made
    qint32 segundos = 0;   // to grant, to add, or to the automatic resume
};

// The operator's station actions. Each changes records under the list lock and leaves at
// most one command in each station's slot; the supervision tick accounts for the change.
class TAccionesPuesto : public QObject
{
    Q_OBJECT
public:
    // Times typed for an action are bounded so milliseconds never overflow (500 hours).
    static constexpr qint32 kMaxSegundos = 1800000;

    enum class Accion {
        Abrir, Cerrar, IncrementarTiempo, Detener, Reanudar, AbrirAdministrador,
        CerrarAdministrador, Apagar, Desactivar, Activar, Conversacion,
    };

    TAccionesPuesto(TSala &sala, TSupervision &supervision, QObject *parent = nullptr);

    // Whether an action applies to a station in its present state.
    static bool aplica(Accion accion, const TTareaCliente &puesto);
    // Fills puestos_accion with the stations at these list indices (in row order) that the
    // action applies to; returns how many.
    int recoger(Accion accion, const QList<int> &indices);

    QList<TPuestoAccion> puestos_accion;

    // Apply operations over puestos_accion.
    void abrir_puestos(int modo);   // 0 counted, 1 prepaid with each entry's seconds
    void cerrar_puestos();
    void incrementar_tiempo();
    void detener_contador(int modo);   // 0 manual resume, 1 automatic after each entry's seconds
    void reanudar_contador();
    void abrir_administrador();
    void cerrar_administrador();
    void desactivar_puestos();
    void activar_puestos();
    void apagar_puestos(int opcion);

    // Every free or free-use station of the group (all when grupo is empty): OFF 1.
    void apagar_sala(const QString &grupo);
    // Targets of a swap from origen: every other station in state 0, 1, 2, 5 or 7, in list
    // order; libres (when given) gets the free ones among them.
    QList<qint32> destinos_intercambio(qint32 origen, QList<qint32> *libres = nullptr);
    bool intercambiar_puestos(qint32 origen, qint32 destino);
    void cambiar_volumen(qint32 numero, qint32 valor);
    // 0 start the viewer server, 1 start it silently, 2 stop it, 3 the viewer connects.
    void visor(qint32 numero, int modo);

    bool puesto_libre(qint32 numero);
    bool puesto_libre_guardado(qint32 numero);
    // How many stations hold a customer's use: counting, stopped, paused, on a card, or beneath
    // a deactivation or administrator mode.
    int puestos_en_uso();
    // False when no station has the number, or it takes no more commands (the room tells).
    bool enviar_mensaje(qint32 numero, const QString &texto);

signals:
    void refrescar_acciones();

private:
    template<class F>
    void cada_puesto(F cambio);
    void registrar(const TTareaCliente &p, int codigo, int modo);

    TSala &m_sala;
    TSupervision &m_supervision;
};
