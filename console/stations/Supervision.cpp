#include "Supervision.h"

#include "Clock.h"
#include "DuracionTexto.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "TextosConsola.h"
#include "TiposCuenta.h"
#include "URegistroActividad.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

TSupervision::TSupervision(TSala &sala, TDatos &datos, TCuentas &cuentas, QObject *parent)
    : QObject(parent), m_sala(sala), m_datos(datos), m_cuentas(cuentas)
{
}

void TSupervision::terminar_uso(TTareaCliente &p)
{
    const quint8 guardado = p.uso_anotado();
    if (p.estado_del_uso() != LIBRE || guardado == LIBRE)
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
        guardar_cambiados(bloqueo.puestos());
    }
    if (refrescar)
        emit refrescar_acciones();
}

void TSupervision::guardar_cambiados(const QList<TTareaCliente *> &puestos)
{
    QList<TTareaCliente *> cambiados;
    for (TTareaCliente *p : puestos) {
        if (p->fila_pendiente)
            cambiados << p;
    }
    Database &db = m_datos.db();
    if (cambiados.isEmpty() || db.inTransaction())
        return;
    // One transaction for every row whose state changed since the last tick: a use that
    // started is on disk within the second, whatever happens to the console after it.
    Transaction transaccion(db);
    QString error;
    TRegistroPuestos registro(m_sala, m_datos);
    QList<TTareaCliente *> escritos;
    if (transaccion.ok()) {
        for (TTareaCliente *p : std::as_const(cambiados)) {
            if (registro.guardar_puesto(*p, &error))
                escritos << p;
        }
    }
    if (!transaccion.ok() || !transaccion.commit()) {
        avisar(texto_principal("NoGuardaEstados").arg(m_datos.ultimoError()), Filas);
        return;
    }
    for (TTareaCliente *p : std::as_const(escritos))
        p->fila_pendiente = false;
    if (escritos.size() != cambiados.size())
        avisar(error, Filas);
    else
        recuperar(Filas);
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
            seleccionado(p, refrescar);
        }
        break;
    case OCUPADO:
        if (guardado == LIBRE) {
            p.tiempo_ms = 0;
            p.segundos_cobrados = 0;
            p.ticks_base = ahora;
            p.anotar(OCUPADO);
            seleccionado(p, refrescar);
        } else if (guardado == OCUPADO) {
            if (p.resincronizar) {
                p.ticks_base = ahora;
                p.resincronizar = false;
            }
            p.tiempo_ms = qint32(qMin<qint64>(p.tiempo_ms + (ahora - p.ticks_base), INT32_MAX));
            p.ticks_base = ahora;
            p.avisar(TTareaCliente::Cambio::Tiempo);
        }
        break;
    case PREPAGO:
        if (guardado == LIBRE || guardado == PAUSADO) {
            if (guardado == LIBRE || !p.cuenta_sesion.isEmpty())
                p.tiempo_ms = p.segundos_concedidos * 1000;
            if (guardado == LIBRE)
                p.segundos_cobrados = 0;
            p.ticks_base = ahora;
            p.anotar(PREPAGO);
            seleccionado(p, refrescar);
        } else if (guardado == PREPAGO) {
            if (p.resincronizar) {
                p.ticks_base = ahora;
                p.resincronizar = false;
            }
            if (p.tiempo_ms <= 0) {
                p.tiempo_ms = 0;
                p.terminar_uso();
                p.poner_orden(ORDEN_PING);
            } else {
                p.tiempo_ms = qint32(qMax<qint64>(p.tiempo_ms - (ahora - p.ticks_base), INT32_MIN));
                p.ticks_base = ahora;
                p.aviso_tiempo = m_umbralAlarmaMs > p.tiempo_ms;
                p.avisar(TTareaCliente::Cambio::Tiempo);
            }
        }
        break;
    case DESACTIVADO:
        if (guardado != DESACTIVADO)
            seleccionado(p, refrescar);
        break;
    case DETENIDO:
        if (p.reanudar_en_ms >= 0) {
            p.reanudar_en_ms = qint32(qMax<qint64>(p.reanudar_en_ms - (ahora - p.ticks_base), INT32_MIN));
            p.ticks_base = ahora;
            if (p.reanudar_en_ms <= 0) {
                registrar(p, RegistroActividad::ContadorReanudado, p.estado_guardado, 0);
                p.reanudar_contador();
                p.poner_orden(ORDEN_PING);
                seleccionado(p, refrescar);
            }
        }
        break;
    case PAUSADO:
        p.aviso_tiempo = !p.aviso_tiempo;
        p.avisar(TTareaCliente::Cambio::Fila);
        if (guardado != PAUSADO) {
            cobrar_y_guardar(p, [&] {
                fin_de_uso(p, PREPAGO);
                p.anotar(PAUSADO);
            });
            seleccionado(p, refrescar);
        }
        break;
    case USOLIBRE:
        if (guardado != USOLIBRE) {
            p.anotar(USOLIBRE);
            seleccionado(p, refrescar);
        }
        break;
    default:   // administrator mode, card use
        break;
    }

    if (p.estado_cambiado) {
        p.estado_cambiado = false;
        seleccionado(p, refrescar);
    }
    // Texts received before the use ended are handed over too: the end leaves them here.
    if (p.chat_descartados > 0)
        emit mensajes_descartados(p.num_puesto, std::exchange(p.chat_descartados, 0));
    const QStringList recibidos = std::exchange(p.chat_entrante, {});
    for (const QString &texto : recibidos)
        emit mensaje_recibido(p.num_puesto, texto);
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
    p.resincronizar = false;
    p.chat_saliente.clear();
    p.segundos_cobrados = 0;
    p.anotar(LIBRE);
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
    QString texto;
    if (!RegistroActividad::registrar_evento(e.puesto, e.cuenta, e.codigo, m_sala.operador, e.modo,
                                             e.numero, &texto))
        emit error(texto);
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
        avisar(error, Cargos);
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
    const TTareaCliente::Uso antes = p.uso();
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
        p.devolver_uso(antes);
        avisar(texto_principal("NoCierraUso")
                   .arg(p.num_puesto).arg(error.isEmpty() ? m_datos.ultimoError() : error), Cargos);
        return;
    }
    recuperar(Cargos);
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
            avisar(error, Cargos);
            ++i;
        }
    }
    if (m_pendientes.isEmpty())
        recuperar(Cargos);
}

void TSupervision::avisar(const QString &texto, Trabajo trabajo)
{
    m_fallando |= trabajo;
    emit error(texto);
}

void TSupervision::recuperar(Trabajo trabajo)
{
    if (!(m_fallando & trabajo))
        return;
    m_fallando &= quint8(~trabajo);
    if (m_fallando == 0)
        emit recuperado();
}
