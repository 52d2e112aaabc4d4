#include "Supervision.h"

#include "Clock.h"
#include "DuracionTexto.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "TiposCuenta.h"
#include "URegistroActividad.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <QPointer>

namespace {
constexpr int kColumnaEstado = 2;
constexpr int kColumnaTiempo = 4;

// What a use holds in a record: put back when the transaction that would end or charge it
// fails, so that the next tick finds the use where it was and does it again.
struct Uso
{
    quint8 estado_puesto;
    quint8 estado_guardado;
    quint8 estado_uso;
    QString cuenta_sesion;
    QString pass_sesion;
    QString tipo_cuenta;
    qint32 tiempo_ms;
    qint32 credito_segundos;
    qint32 segundos_concedidos;
    qint32 segundos_cobrados;
    qint32 reanudar_en_ms;
    qint32 credito_copias;
    bool pausar_trabajos;
    bool aviso_tiempo;
    bool resincronizar;

    static Uso de(const TTareaCliente &p)
    {
        return {p.estado_puesto, p.estado_guardado, p.estado_uso, p.cuenta_sesion, p.pass_sesion,
                p.tipo_cuenta, p.tiempo_ms, p.credito_segundos, p.segundos_concedidos,
                p.segundos_cobrados, p.reanudar_en_ms, p.credito_copias, p.pausar_trabajos,
                p.aviso_tiempo, p.resincronizar};
    }

    // The state the station moved to stays (a deactivation stays done); what the use held
    // comes back, and with an unchanged state also the saved state that marks its end.
    void poner(TTareaCliente &p) const
    {
        if (p.estado_puesto == estado_puesto)
            p.estado_guardado = estado_guardado;
        p.estado_uso = estado_uso;
        p.cuenta_sesion = cuenta_sesion;
        p.pass_sesion = pass_sesion;
        p.tipo_cuenta = tipo_cuenta;
        p.tiempo_ms = tiempo_ms;
        p.credito_segundos = credito_segundos;
        p.segundos_concedidos = segundos_concedidos;
        p.segundos_cobrados = segundos_cobrados;
        p.reanudar_en_ms = reanudar_en_ms;
        p.credito_copias = credito_copias;
        p.pausar_trabajos = pausar_trabajos;
        p.aviso_tiempo = aviso_tiempo;
        p.resincronizar = resincronizar;
    }
};
} // namespace

TSupervision::TSupervision(TSala &sala, TDatos &datos, TCuentas &cuentas, QObject *parent)
    : QObject(parent), m_sala(sala), m_datos(datos), m_cuentas(cuentas)
{
    // Whichever of the two goes first, the room never calls a supervision that is gone.
    m_sala.terminar_uso_pendiente = [yo = QPointer<TSupervision>(this)](TTareaCliente &p) {
        if (yo)
            yo->terminar_uso(p);
    };
}

void TSupervision::terminar_uso(TTareaCliente &p)
{
    const quint8 guardado = p.estado_guardado;
    if (p.estado_puesto != LIBRE || guardado == LIBRE)
        return;
    cobrar_y_guardar(p, [&] {
        fin_de_uso(p, guardado);
        limpiar_uso(p);
    });
}

void TSupervision::TimerPuestosTimer()
{
    reintentar_pendientes();
    const qint64 ahora = Clock::current().monotonicMs();
    // The alarm threshold is read once per tick.
    m_umbralAlarmaMs = m_datos.opcion(QStringLiteral("alarmaprepago")).toLongLong() * 1000;
    bool refrescar = false;
    {
        auto bloqueo = m_sala.lista_puestos.bloquear();
        for (TTareaCliente *p : bloqueo)
            tick(*p, ahora, refrescar);
    }
    if (refrescar)
        emit refrescar_acciones();
}

void TSupervision::seleccionado(const TTareaCliente &p, bool &refrescar) const
{
    if (fila_seleccionada && fila_seleccionada(p.posicion))
        refrescar = true;
}

void TSupervision::tick(TTareaCliente &p, qint64 ahora, bool &refrescar)
{
    const quint8 guardado = p.estado_guardado;
    switch (p.estado_puesto) {
    case LIBRE:
        if (guardado != LIBRE) {
            terminar_uso(p);
            emit repintar_fila(p.posicion);
            seleccionado(p, refrescar);
        }
        break;
    case OCUPADO:
        if (guardado == LIBRE) {
            p.tiempo_ms = 0;
            p.segundos_cobrados = 0;
            p.ticks_base = ahora;
            p.estado_guardado = OCUPADO;
            emit repintar_fila(p.posicion);
            seleccionado(p, refrescar);
        } else if (guardado == OCUPADO) {
            if (p.resincronizar) {
                p.ticks_base = ahora;
                p.resincronizar = false;
            }
            p.tiempo_ms = qint32(qMin<qint64>(p.tiempo_ms + (ahora - p.ticks_base), INT32_MAX));
            p.ticks_base = ahora;
            emit repintar_celda(p.posicion, kColumnaTiempo);
        }
        break;
    case PREPAGO:
        if (guardado == LIBRE || guardado == PAUSADO) {
            if (guardado == LIBRE || !p.cuenta_sesion.isEmpty())
                p.tiempo_ms = p.segundos_concedidos * 1000;
            if (guardado == LIBRE)
                p.segundos_cobrados = 0;
            p.ticks_base = ahora;
            p.estado_guardado = PREPAGO;
            emit repintar_fila(p.posicion);
            seleccionado(p, refrescar);
        } else if (guardado == PREPAGO) {
            if (p.resincronizar) {
                p.ticks_base = ahora;
                p.resincronizar = false;
            }
            if (p.tiempo_ms <= 0) {
                p.tiempo_ms = 0;
                p.estado_puesto = LIBRE;
                emit repintar_fila(p.posicion);
                p.orden_pendiente = ORDEN_PING;
            } else {
                p.tiempo_ms = qint32(qMax<qint64>(p.tiempo_ms - (ahora - p.ticks_base), INT32_MIN));
                p.ticks_base = ahora;
                p.aviso_tiempo = m_umbralAlarmaMs > p.tiempo_ms;
                emit repintar_celda(p.posicion, kColumnaTiempo);
            }
        }
        break;
    case DESACTIVADO:
        if (guardado != DESACTIVADO) {
            emit repintar_fila(p.posicion);
            seleccionado(p, refrescar);
        }
        break;
    case DETENIDO:
        if (p.reanudar_en_ms >= 0) {
            p.reanudar_en_ms = qint32(qMax<qint64>(p.reanudar_en_ms - (ahora - p.ticks_base), INT32_MIN));
            p.ticks_base = ahora;
            if (p.reanudar_en_ms <= 0) {
                p.reanudar_en_ms = -1;
                registrar(p, RegistroActividad::ContadorReanudado, p.estado_guardado, 0);
                p.estado_puesto = p.estado_guardado;
                p.orden_pendiente = ORDEN_PING;
                seleccionado(p, refrescar);
            }
        }
        break;
    case PAUSADO:
        p.aviso_tiempo = !p.aviso_tiempo;
        emit repintar_fila(p.posicion);
        if (guardado != PAUSADO) {
            cobrar_y_guardar(p, [&] {
                fin_de_uso(p, PREPAGO);
                p.estado_guardado = PAUSADO;
            });
            seleccionado(p, refrescar);
        }
        break;
    case USOLIBRE:
        if (guardado != USOLIBRE) {
            p.estado_guardado = USOLIBRE;
            emit repintar_fila(p.posicion);
            seleccionado(p, refrescar);
        }
        break;
    default:   // administrator mode, card use
        break;
    }

    if (p.estado_cambiado) {
        p.estado_cambiado = false;
        emit repintar_celda(p.posicion, kColumnaEstado);
        seleccionado(p, refrescar);
    }
    if (!p.chat_entrante.isEmpty()) {
        emit mensaje_recibido(p.num_puesto, p.chat_entrante);
        p.chat_entrante.clear();
    }
}

void TSupervision::fin_de_uso(TTareaCliente &p, quint8 guardado)
{
    const qint32 segundos = p.tiempo_ms / 1000;
    const QString puesto = QString::number(p.num_puesto);
    const bool conCuenta = !p.cuenta_sesion.isEmpty();
    if (guardado == OCUPADO) {
        registrar(p, RegistroActividad::UsoTerminado, OCUPADO, qMax(0, segundos));
        if (conCuenta)
            cobrar_sesion(p.cuenta_sesion, puesto, p.tipo_cuenta, p.credito_segundos, segundos, 0,
                          p.segundos_cobrados);
    } else if (guardado == PREPAGO) {
        if (conCuenta) {
            registrar(p, RegistroActividad::UsoTerminado, PREPAGO,
                      qBound(0, p.segundos_concedidos - segundos, qMax(0, p.segundos_concedidos)));
            cobrar_sesion(p.cuenta_sesion, puesto, p.tipo_cuenta, p.credito_segundos, segundos,
                          p.segundos_concedidos, p.segundos_cobrados);
        } else {
            registrar(p, RegistroActividad::UsoTerminado, PREPAGO, p.segundos_concedidos);
        }
    }
}

void TSupervision::limpiar_uso(TTareaCliente &p)
{
    p.cuenta_sesion.clear();
    p.pass_sesion.clear();
    p.tiempo_ms = 0;
    p.credito_segundos = 0;
    p.segundos_concedidos = 0;
    p.reanudar_en_ms = -1;
    p.tipo_cuenta.clear();
    p.aviso_tiempo = false;
    p.credito_copias = -1;
    p.pausar_trabajos = true;
    p.estado_guardado = LIBRE;
    p.resincronizar = false;
    p.chat_saliente.clear();
    p.chat_entrante.clear();
    p.segundos_cobrados = 0;
    p.estado_uso = LIBRE;
}

void TSupervision::registrar(const TTareaCliente &p, int codigo, int modo, qint64 numero)
{
    // Inside the transaction of an end of use the line waits for its commit: a use whose end
    // is done again after a failure is logged once.
    if (m_enCurso) {
        m_enCurso->eventos.append({p.num_puesto, p.cuenta_sesion, codigo, modo, numero});
        return;
    }
    escribir_evento({p.num_puesto, p.cuenta_sesion, codigo, modo, numero});
}

void TSupervision::escribir_evento(const Evento &e)
{
    QString error;
    if (!RegistroActividad::registrar_evento(e.puesto, e.cuenta, e.codigo, m_sala.operador, e.modo,
                                             e.numero, &error))
        avisar(error);
}

qint32 TSupervision::cobrar_sesion(const QString &login, const QString &puesto, const QString &tipo,
                                   qint32 credito, qint32 segundos, qint32 concedidos,
                                   qint32 ya_cobrados, bool liberar_login)
{
    Cargo cargo;
    cargo.login = login;
    cargo.liberar = liberar_login;
    qint32 usados = 0;
    if (TipoCuenta::cuenta_atras(tipo)) {
        // What a use charges stays between nothing and what was granted: a station's own
        // report can never raise an account's credit.
        usados = qBound(0, concedidos - segundos, qMax(0, concedidos));
    } else {
        usados = qMax(0, segundos);
    }
    ya_cobrados = qBound(0, ya_cobrados, usados);
    cargo.usados = usados - ya_cobrados;
    cargo.concepto = QLatin1String("PUESTO ") + puesto + QLatin1String("  ") + segundos_a_texto(cargo.usados);
    if (tipo == TipoCuenta::Bono) {
        cargo.conSaldo = true;
        cargo.antes = credito - ya_cobrados;
        cargo.despues = cargo.antes - cargo.usados;
    }
    QString error;
    if (m_enCurso) {
        // Part of a transaction: it stands or falls with it, and the record with it.
        if (m_enCurso->fallo)
            return cargo.usados;
        if (escribir(cargo, &error)) {
            m_enCurso->cargos.append(cargo);
        } else {
            m_enCurso->fallo = true;
            m_enCurso->error = error;
        }
    } else if (!escribir(cargo, &error)) {
        m_pendientes.append(cargo);
        avisar(error);
    } else if (cargo.liberar) {
        m_sala.quitar_cuenta_activa(login);
    }
    return cargo.usados;
}

void TSupervision::cobrar_y_guardar(TTareaCliente &p, const std::function<void()> &cambio)
{
    if (m_enCurso) {
        cambio();
        return;
    }
    const Uso antes = Uso::de(p);
    Transaction transaccion(m_datos.db());
    Unidad unidad;
    if (!transaccion.ok()) {
        unidad.fallo = true;
        unidad.error = m_datos.ultimoError();
    }
    m_enCurso = &unidad;
    cambio();
    m_enCurso = nullptr;
    QString error = unidad.error;
    bool hecho = !unidad.fallo && transaccion.ok()
                 && TRegistroPuestos(m_sala, m_datos).guardar_puesto(p, &error);
    if (hecho && !transaccion.commit()) {
        hecho = false;
        error = m_datos.ultimoError();
    }
    if (!hecho) {
        // Nothing of it was written: the record holds the use again, for the next tick.
        antes.poner(p);
        avisar(QStringLiteral("Cannot commit the end of the use at station %1: %2")
                   .arg(p.num_puesto).arg(error.isEmpty() ? m_datos.ultimoError() : error));
        return;
    }
    m_ultimoError.clear();
    for (const Cargo &cargo : std::as_const(unidad.cargos)) {
        if (cargo.liberar)
            m_sala.quitar_cuenta_activa(cargo.login);
    }
    for (const Evento &e : std::as_const(unidad.eventos))
        escribir_evento(e);
}

bool TSupervision::escribir(const Cargo &c, QString *error)
{
    if (c.conSaldo)
        return m_cuentas.Cambiar_TiempoCuenta(c.login, c.despues, c.concepto, c.usados, c.antes,
                                              c.despues, true, error);
    return m_cuentas.Update_Mov_Ti_Cuenta(c.login, c.concepto, c.usados, -1, -1, false, true, error);
}

void TSupervision::reintentar_pendientes()
{
    if (m_pendientes.isEmpty())
        return;
    for (qsizetype i = 0; i < m_pendientes.size();) {
        QString error;
        if (escribir(m_pendientes.at(i), &error)) {
            if (m_pendientes.at(i).liberar)
                m_sala.quitar_cuenta_activa(m_pendientes.at(i).login);
            m_pendientes.removeAt(i);
        } else {
            avisar(error);
            ++i;
        }
    }
    if (m_pendientes.isEmpty())
        m_ultimoError.clear();
}

void TSupervision::avisar(const QString &texto)
{
    if (texto == m_ultimoError)
        return;
    m_ultimoError = texto;
    emit error(texto);
}
