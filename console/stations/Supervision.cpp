/*
 * Supervises the station records once per tick: it advances the counted time of occupied and
 * prepaid stations, notices state changes and gathers the uses that have ended. Each end is a step
 * (Paso) whose change logs the use, charges the account and clears the record, after which the
 * station's row is saved. escribir_pasos first tries every step in one transaction, and then one
 * step at a time, giving a record its use back when its step is not written so that a later tick
 * tries it again. Log lines made inside a tick or a step are written only after it completes.
 * Charges that fail outside a step go to m_pendientes and are retried at the start of each tick.
 * Each failing job sets a bit in m_fallando, and recuperado is emitted once no bit is left.
 */
#include "Supervision.h"

#include "Clock.h"
#include "DatabaseWork.h"
#include "DuracionTexto.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "TextosConsola.h"
#include "TiposCuenta.h"
#include "URegistroActividad.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <QSet>

#include <algorithm>
#include <utility>

TSupervision::TSupervision(TSala &sala, TDatos &datos, TCuentas &cuentas, QObject *parent)
    : QObject(parent), m_sala(sala), m_datos(datos), m_cuentas(cuentas)
{
}

// Closes a use that ended outside the tick. This happens only when the record is already LIBRE and
// still has a use noted (guardado not LIBRE). The log line, the charge and the clearing go through
// cobrar_y_guardar, so they are written with the row, or inside the caller's step when one is
// under way.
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
    if (!BulkWrite::defersSaves()) {
        // A timer's writes: another program's lock fails them at once, and the next tick tries
        // again. Reading waits only for the moment of another program's commit: it keeps its wait.
        const NoBusyWait sinEspera(m_datos.db());
        // Pending charges are retried before the records are stepped, so a charge that now
        // succeeds frees its account within this same tick.
        reintentar_pendientes();
    }
    const qint64 ahora = Clock::current().monotonicMs();
    // The alarm threshold is read once per tick.
    m_umbralAlarmaMs = m_datos.opcion(QStringLiteral("alarmaprepago")).toLongLong() * 1000;
    bool refrescar = false;
    {
        auto bloqueo = m_sala.lista_puestos.bloquear();
        // contando becomes true when any station is occupied or prepaid and that state is already
        // saved; guardar_tick then also writes the alive time.
        bool contando = false;
        m_fines.clear();
        QList<Evento> lineas;
        // While this points at the local list, registrar appends a tick's log lines here instead
        // of writing each one. It must be reset before the list leaves scope.
        m_lineasTick = &lineas;
        for (TTareaCliente *p : bloqueo) {
            tick(*p, ahora, refrescar);
            contando = contando || ((p->estado_puesto == OCUPADO || p->estado_puesto == PREPAGO)
                                    && p->estado_puesto == p->estado_guardado);
        }
        m_lineasTick = nullptr;
        escribir_eventos(lineas);
        guardar_tick(bloqueo.puestos(), contando);
    }
    if (refrescar)
        emit refrescar_acciones();
    emit ciclo_terminado();
}

// The use has ended in the record but its end is not written yet. Such a record is found again by
// every tick until limpiar_uso notes LIBRE.
bool TSupervision::termino(const TTareaCliente &p)
{
    return p.estado_puesto == LIBRE && p.estado_guardado != LIBRE;
}

TSupervision::Paso TSupervision::paso_de_fin(TTareaCliente &p)
{
    Paso paso;
    paso.puesto = &p;
    // The saved state is read when the change runs, not when the step is built. The record is held
    // by reference and must outlive the step.
    paso.cambio = [this, &p] {
        fin_de_uso(p, p.estado_guardado);
        limpiar_uso(p);
    };
    return paso;
}

void TSupervision::guardar_tick(const QList<TTareaCliente *> &puestos, bool contando)
{
    // m_fines is emptied even when nothing is written here. Records that are still termino are
    // appended again by the next tick.
    const QList<TTareaCliente *> fines = std::exchange(m_fines, {});
    // A transaction of another step is open (a box shown inside it): its rollback would take
    // these with it, so they wait for the next tick. So they do while a bulk write fills the disk.
    if (m_datos.db().inTransaction() || BulkWrite::defersSaves())
        return;
    QList<Paso> pasos;
    pasos.reserve(fines.size());
    QSet<const TTareaCliente *> terminados;
    for (TTareaCliente *p : fines) {
        if (termino(*p)) {
            pasos << paso_de_fin(*p);
            terminados.insert(p);
        }
    }
    // Rows that only wait to be saved become steps without a change. A record whose end is already
    // a step is skipped, because that step saves its row as well.
    for (TTareaCliente *p : puestos) {
        if (p->fila_pendiente && !terminados.contains(p)) {
            Paso paso;
            paso.puesto = p;
            pasos << paso;
        }
    }
    if (pasos.isEmpty() && !contando)
        return;
    // vivo_hasta is the wall-clock time only while counting. Zero makes escribir_pasos skip the
    // supervision row.
    escribir_pasos(pasos, contando ? Clock::current().now().toMSecsSinceEpoch() : 0);
}

// Coalesces many calls made in one event-loop turn into a single queued guardar_fines.
void TSupervision::fin_recibido()
{
    if (m_finesPedidos)
        return;
    m_finesPedidos = true;
    QMetaObject::invokeMethod(this, &TSupervision::guardar_fines, Qt::QueuedConnection);
}

void TSupervision::guardar_fines()
{
    // The flag is cleared first, so an end reported while this runs queues another pass.
    m_finesPedidos = false;
    // The tick writes them otherwise.
    if (m_datos.db().inTransaction() || BulkWrite::defersSaves())
        return;
    auto bloqueo = m_sala.lista_puestos.bloquear();
    QList<Paso> pasos;
    for (TTareaCliente *p : bloqueo) {
        if (termino(*p))
            pasos << paso_de_fin(*p);
    }
    if (!pasos.isEmpty())
        escribir_pasos(pasos, 0);
}

// The unit is reset, so a step tried again in the second pass starts clean. While the change runs,
// m_enCurso routes its charges and log lines into the unit, and antes keeps the use so that
// deshacer can restore it. The step fails if any charge failed or if the row cannot be saved.
bool TSupervision::aplicar(Paso &paso, qint64 desfase)
{
    paso.unidad = Unidad();
    if (paso.cambio) {
        paso.antes = paso.puesto->uso();
        m_enCurso = &paso.unidad;
        paso.cambio();
        m_enCurso = nullptr;
    }
    if (paso.unidad.fallo)
        return false;
    QString error;
    if (!TRegistroPuestos(m_sala, m_datos).guardar_puesto(*paso.puesto, desfase, &error)) {
        paso.unidad.fallo = true;
        paso.unidad.error = error;
        return false;
    }
    return true;
}

void TSupervision::deshacer(Paso &paso)
{
    // Nothing of it was written: the record holds the use again, for the next tick.
    if (paso.cambio)
        paso.puesto->devolver_uso(paso.antes);
    paso.hecho = false;
}

// Worked example with three steps where the second row cannot be saved. The first pass applies
// steps 1 and 2, stops with aplicados at 2, gives both records their use back and moves to the
// second pass. In that pass step 1 is written, step 2 is undone and reported, and step 3 is
// written, all within one commit.
void TSupervision::escribir_pasos(QList<Paso> &pasos, qint64 vivo_hasta)
{
    Database &db = m_datos.db();
    // On the window thread, whoever asked: a step not written now is written at a later tick.
    const NoBusyWait sinEspera(db);
    auto guardar_vivo = [&db, vivo_hasta] {
        return db.exec(QStringLiteral("INSERT OR REPLACE INTO supervision (ID, vivo_hasta) VALUES (1, ?)"),
                       {vivo_hasta});
    };
    auto fallo_de = [this](const Paso &paso, const QString &error) {
        const QString motivo = error.isEmpty() ? m_datos.ultimoError() : error;
        // The text names the station when the step closes a use, and speaks of saving states
        // otherwise. With no error of its own, the database's last error is shown.
        return paso.cambio ? texto_principal("NoCierraUso").arg(paso.puesto->num_puesto).arg(motivo)
                           : texto_principal("NoGuardaEstados").arg(motivo);
    };
    const qint64 desfase = TRegistroPuestos::desfase_reloj();
    bool escrito = false;
    QString error;
    for (const bool porFilas : {false, true}) {
        Transaction transaccion(db);
        if (!transaccion.ok()) {
            error = m_datos.ultimoError();
            break;
        }
        qsizetype aplicados = 0;
        bool todos = true;
        for (Paso &paso : pasos) {
            // The counter is raised before aplicar, so the step that fails is undone too.
            ++aplicados;
            if (porFilas) {
                Transaction fila(db);
                paso.hecho = fila.ok() && aplicar(paso, desfase) && fila.commit();
                if (!paso.hecho) {
                    deshacer(paso);
                    avisar(fallo_de(paso, paso.unidad.error), paso.cambio ? Cargos : Filas);
                }
            } else {
                paso.hecho = aplicar(paso, desfase);
                if (!paso.hecho) {
                    todos = false;
                    break;
                }
            }
        }
        // In the second pass the alive row has its own inner transaction, and its failure only
        // warns. In the first pass it fails the whole pass, like any step.
        if (vivo_hasta > 0 && todos) {
            if (porFilas) {
                Transaction vivo(db);
                if (!(vivo.ok() && guardar_vivo() && vivo.commit()))
                    avisar(texto_principal("NoGuardaEstados").arg(m_datos.ultimoError()), Filas);
            } else {
                todos = guardar_vivo();
            }
        }
        if (!todos && !porFilas) {
            for (qsizetype i = 0; i < aplicados; ++i)
                deshacer(pasos[i]);
            continue;
        }
        if (transaccion.commit())
            escrito = true;
        else
            error = m_datos.ultimoError();
        // Either pass ends here after one commit attempt. A failed commit in the second pass is
        // not tried again.
        break;
    }
    // Nothing was committed, because the outer transaction did not begin or did not commit. Every
    // step marked done gets its use back, and a single error is shown, naming the first step that
    // closes a use when there is one.
    if (!escrito) {
        for (Paso &paso : pasos) {
            if (paso.hecho)
                deshacer(paso);
        }
        const auto conCambio = std::find_if(pasos.cbegin(), pasos.cend(), [](const Paso &p) { return bool(p.cambio); });
        avisar(conCambio != pasos.cend() ? fallo_de(*conCambio, error)
                                         : texto_principal("NoGuardaEstados").arg(error),
               conCambio != pasos.cend() ? Cargos : Filas);
        return;
    }
    bool todos = true;
    QList<Evento> lineas;
    for (Paso &paso : pasos) {
        if (!paso.hecho) {
            todos = false;
            continue;
        }
        // Only steps that were written clear fila_pendiente; the others are saved at a later tick.
        paso.puesto->fila_pendiente = false;
        for (const Cargo &cargo : std::as_const(paso.unidad.cargos)) {
            if (cargo.liberar)
                m_sala.quitar_cuenta_activa(cargo.login);
        }
        lineas += paso.unidad.eventos;
    }
    escribir_eventos(lineas);
    if (!todos)
        return;
    // Rows recover whenever every step was written. Charges recover only when ends were written
    // and no charge is still pending.
    recuperar(Filas);
    const bool fines = std::any_of(pasos.cbegin(), pasos.cend(), [](const Paso &p) { return bool(p.cambio); });
    if (fines && m_pendientes.isEmpty())
        recuperar(Cargos);
}

void TSupervision::seleccionado(const TTareaCliente &p, bool &refrescar) const
{
    // fila_seleccionada may be unset.
    if (fila_seleccionada && fila_seleccionada(p.posicion))
        refrescar = true;
}

// Compares the live state with the noted one (estado_guardado) and acts on each change. Time is
// carried in tiempo_ms and moved forward by the milliseconds since ticks_base.
void TSupervision::tick(TTareaCliente &p, qint64 ahora, bool &refrescar)
{
    const quint8 guardado = p.estado_guardado;
    switch (p.estado_puesto) {
    case LIBRE:
        if (guardado != LIBRE) {
            m_fines.append(&p);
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
            // The gap since ticks_base is dropped instead of being counted.
            if (p.resincronizar) {
                p.ticks_base = ahora;
                p.resincronizar = false;
            }
            // For example, with ticks_base at 10000 and ahora at 11000, tiempo_ms grows by 1000.
            p.tiempo_ms += ahora - p.ticks_base;
            p.ticks_base = ahora;
            p.avisar(TTareaCliente::Cambio::Tiempo);
        }
        break;
    case PREPAGO:
        if (guardado == LIBRE || guardado == PAUSADO) {
            // A fresh use, or a resume with an account, starts from the granted seconds; a resume
            // without an account keeps the time that was left. Charged seconds are reset only for
            // a fresh use, so a resume keeps what was charged at the pause.
            if (guardado == LIBRE || !p.cuenta_sesion.isEmpty())
                p.tiempo_ms = qint64(p.segundos_concedidos) * 1000;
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
            // Checked before subtracting, so the end is seen on the tick after the time reaches
            // zero or below. fin_recibido then writes it without waiting for the next tick.
            if (p.tiempo_ms <= 0) {
                p.tiempo_ms = 0;
                p.terminar_uso();
                p.poner_orden(ORDEN_PING);
                fin_recibido();
            } else {
                p.tiempo_ms -= ahora - p.ticks_base;
                p.ticks_base = ahora;
                // For example, with alarmaprepago at 120 (120000 ms) and 90000 ms left, the
                // warning is on.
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
        // A negative value means no resume is scheduled; limpiar_uso sets -1.
        if (p.reanudar_en_ms >= 0) {
            p.reanudar_en_ms -= ahora - p.ticks_base;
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
        // Toggled on every tick while paused.
        p.aviso_tiempo = !p.aviso_tiempo;
        p.avisar(TTareaCliente::Cambio::Fila);
        // The charge of what was counted, with the row; at a later tick while a bulk write runs.
        if (guardado != PAUSADO && !BulkWrite::defersSaves()) {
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
    // For OCUPADO this is the time counted up; for PREPAGO it is the time left.
    const qint64 segundos = p.tiempo_ms / 1000;
    const QString puesto = QString::number(p.num_puesto);
    const bool conCuenta = !p.cuenta_sesion.isEmpty();
    if (guardado == OCUPADO) {
        registrar(p, RegistroActividad::UsoTerminado, OCUPADO, qMax<qint64>(0, segundos));
        if (conCuenta)
            cobrar_sesion(p.cuenta_sesion, puesto, p.tipo_cuenta, segundos, 0, p.segundos_cobrados);
    } else if (guardado == PREPAGO) {
        if (conCuenta) {
            // Logs the seconds used, clamped to the granted seconds. Granted 3600 with 600 left
            // logs 3000; with -5 left it logs 3600.
            registrar(p, RegistroActividad::UsoTerminado, PREPAGO,
                      qBound(qint64(0), p.segundos_concedidos - segundos, qint64(qMax(0, p.segundos_concedidos))));
            cobrar_sesion(p.cuenta_sesion, puesto, p.tipo_cuenta, segundos, p.segundos_concedidos,
                          p.segundos_cobrados);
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
    // Noted last, so the record stops being termino only once everything else is cleared.
    p.anotar(LIBRE);
}

void TSupervision::registrar(const TTareaCliente &p, int codigo, int modo, qint64 numero)
{
    // Inside the transaction of an end of use the line waits for its commit: a use whose end
    // is done again after a failure is logged once.
    const Evento e{p.num_puesto, p.cuenta_sesion, codigo, modo, numero};
    // The first of these that exists receives the line: the current step, then the tick's list,
    // and only otherwise a direct write.
    if (m_enCurso)
        m_enCurso->eventos.append(e);
    else if (m_lineasTick)
        m_lineasTick->append(e);
    else
        escribir_eventos({e});
}

void TSupervision::escribir_eventos(const QList<Evento> &eventos)
{
    QString texto;
    if (!RegistroActividad::registrar_eventos(eventos, m_sala.operador, &texto))
        emit error(texto);
}

qint32 TSupervision::cobrar_sesion(const QString &login, const QString &puesto, const QString &tipo,
                                   qint64 segundos, qint32 concedidos, qint32 ya_cobrados,
                                   bool liberar_login)
{
    Cargo cargo;
    cargo.login = login;
    cargo.liberar = liberar_login;
    qint32 usados = 0;
    // Granted 3600 with 600 seconds left gives usados 3000. With ya_cobrados at 1000 the charge is
    // 2000, and ya_cobrados is first clamped into 0 to usados.
    if (TipoCuenta::cuenta_atras(tipo)) {
        // What a use charges stays between nothing and what was granted: a station's own
        // report can never raise an account's credit.
        usados = qint32(qBound(qint64(0), concedidos - segundos, qint64(qMax(0, concedidos))));
    } else {
        usados = qint32(qBound(qint64(0), segundos, qint64(INT32_MAX)));
    }
    ya_cobrados = qBound(0, ya_cobrados, usados);
    cargo.usados = usados - ya_cobrados;
    cargo.concepto = QLatin1String("PUESTO ") + puesto + QLatin1String("  ") + segundos_a_texto(cargo.usados);
    cargo.conSaldo = tipo == TipoCuenta::Bono;
    QString error;
    // Once a charge in the step has failed, later ones are not written; the amount is still
    // returned.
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
    // Inside a step the change joins that step's writes; otherwise it becomes its own one-step
    // write.
    if (m_enCurso) {
        cambio();
        return;
    }
    QList<Paso> pasos(1);
    pasos[0].puesto = &p;
    pasos[0].cambio = cambio;
    escribir_pasos(pasos, 0);
}

bool TSupervision::escribir(const Cargo &c, QString *error)
{
    // The balance is read when the charge is written: a charge tried again later takes the
    // balance of that moment.
    if (c.conSaldo)
        return m_cuentas.Cobrar_TiempoCuenta(c.login, c.concepto, c.usados, nullptr, error);
    return m_cuentas.Update_Mov_Ti_Cuenta(c.login, c.concepto, c.usados, -1, -1, false, true, error);
}

void TSupervision::reintentar_pendientes()
{
    if (m_pendientes.isEmpty())
        return;
    // The index moves on only after a failure, because removeAt shifts the next charge into place.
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

// The job's bit is set even when no signal follows. A busy database shows the generic BDOcupada
// text, and no signal is sent when PartedRead::explains returns true for it.
void TSupervision::avisar(const QString &texto, Trabajo trabajo)
{
    m_fallando |= trabajo;
    const bool bloqueada = m_datos.db().lastErrorBusy();
    if (PartedRead::explains(bloqueada))
        return;
    emit error(bloqueada ? texto_principal("BDOcupada") : texto);
}

void TSupervision::recuperar(Trabajo trabajo)
{
    // Only a job that was failing clears its bit, so recuperado is not emitted for jobs that never
    // failed.
    if (!(m_fallando & trabajo))
        return;
    m_fallando &= quint8(~trabajo);
    if (m_fallando == 0)
        emit recuperado();
}
