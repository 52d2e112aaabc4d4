#pragma once

#include <QString>

#include <functional>

class TDatos;
class TSala;
class TTareaCliente;

// Table puestos <-> station records: one record per row at start-up, and the use data written
// back every minute and at close, so that a use survives a restart.
class TRegistroPuestos
{
public:
    TRegistroPuestos(TSala &sala, TDatos &datos) : m_sala(sala), m_datos(datos) {}

    // Builds the record of the row numbered npuesto and appends it to the list; starts its
    // sends when arrancar is set and it is not deactivated. nullptr with error when the row
    // cannot be read.
    TTareaCliente *crear_puesto(qint32 npuesto, bool arrancar, QString *error);
    // Every row in ascending number, then clears the closing flag.
    bool cargar_puestos(bool arrancar, QString *error);

    bool guardar_puesto(TTareaCliente &puesto, QString *error);
    // The same for one of many records written in one step, with desfase_reloj() taken once
    // for all of them (reading the wall clock's zone costs more than the row).
    bool guardar_puesto(TTareaCliente &puesto, qint64 desfase, QString *error);
    // The wall clock less the monotonic one, in ms.
    static qint64 desfase_reloj();
    // Every record in one transaction. A record that cannot be written does not stop the
    // walk; the first error is reported. progreso(position, count) follows the walk at close
    // when there are more than 10 stations.
    using Progreso = std::function<void(int posicion, int total)>;
    bool guardar_puestos(QString *error, const Progreso &progreso = {});
    bool guardar_puestos_al_cerrar(QString *error, const Progreso &progreso = {});

    // Widths of the text columns written from a record.
    static constexpr int kAnchoCuenta = 20;
    static constexpr int kAnchoPass = 20;
    static constexpr int kAnchoTipo = 1;

private:
    bool escribir(TTareaCliente &puesto, qint64 desfase, QString *error);
    // At start-up: a use that was counting when the console stopped counts on from the last
    // tick's moment (supervision.vivo_hasta) instead of its row's last save.
    bool recuperar_tiempo(TTareaCliente &puesto, qint64 instante) const;
    // What puestos.instante_tiempo holds: the moment (ms since 1970, UTC) at which the stored
    // tiempo held, for a use that counts; 0 otherwise.
    // desfase: the wall clock less the monotonic one, in ms.
    static qint64 instante_del_tiempo(const TTareaCliente &puesto, qint64 desfase);

    // A row's time in seconds as far as it is taken (beyond it the row is not believed).
    static constexpr qint64 kMaxSegundosFila = qint64(1) << 40;
    // Every running use's row is written at least every minute: a longer gap to the last tick
    // comes from a clock set forward meanwhile, and is not counted beyond this.
    static constexpr qint64 kMaxRecuperadoMs = 120000;

    TSala &m_sala;
    TDatos &m_datos;
    qint64 m_vivoHasta = 0;
};
