#include "MonitorImpresion.h"

#include "Clock.h"
#include "Database.h"
#include "DatabaseWork.h"
#include "DayNumber.h"
#include "EstadoPuesto.h"
#include "LanguageFile.h"
#include "ManejadorPuesto.h"
#include "Protocolo.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "TextosFecha.h"
#include "URegistroActividad.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <QMetaObject>

#include <algorithm>

namespace {

// A whole number in 32 bits, as the station sent it.
bool entero(const QString &texto, qint32 &valor)
{
    bool ok = false;
    valor = texto.toInt(&ok);
    return ok;
}

QString clave(qint32 puesto, const QString &impresora, qint32 id)
{
    return QString::number(puesto) + QLatin1Char('\t') + QString::number(id) + QLatin1Char('\t') + impresora;
}

QString clave(const TTrabajo &t)
{
    return clave(t.num_puesto, t.nombre_impresora, t.id_trabajo);
}

qint32 hoy()
{
    return DayNumber::fromDate(Clock::current().now().toLocalTime().date());
}

bool cubre(const TTareaCliente &p, const TTrabajo &t)
{
    return p.credito_copias == -1 || qint64(p.credito_copias) >= t.copias_totales();
}

// An IMPCON for a job takes the place of that job's IMPCON not yet sent (of every job of the
// printer for job 0); the station's other commands stay queued before it. False when the
// station takes no more commands.
bool pedir_impcon(TTareaCliente &p, const QString &impresora, qint32 trabajo, qint32 accion)
{
    p.anular_impcon(impresora, trabajo);
    p.impcon_impresora = impresora;
    p.impcon_trabajo = trabajo;
    p.impcon_accion = accion;
    return p.poner_orden(ORDEN_IMPCON);
}

} // namespace

TMonitorImpresion::TMonitorImpresion(TSala &sala, TCuentas &cuentas, TDatos &datos, QObject *parent)
    : QObject(parent), m_sala(sala), m_cuentas(cuentas), m_datos(datos), m_guardados(datos.db()),
      m_idioma(std::make_unique<LanguageFile>(QStringLiteral("FrmMonitor")))
{
}

TMonitorImpresion::~TMonitorImpresion() = default;

void TMonitorImpresion::escuchar(TManejadorPuesto &manejador)
{
    connect(&manejador, &TManejadorPuesto::trabajo_recibido, this,
            [this](TTareaCliente *p, const Protocolo::Imppau &m) { trabajo_recibido(*p, m); });
    connect(&manejador, &TManejadorPuesto::trabajo_confirmado, this,
            [this](TTareaCliente *p, const Protocolo::Impcon &m) { trabajo_confirmado(*p, m); });
    connect(&manejador, &TManejadorPuesto::turno_terminado, this, &TMonitorImpresion::guardar_pendientes);
}

bool TMonitorImpresion::cargar_impresoras(QString *error)
{
    guardar_pendientes();
    for (TImpresora &i : m_impresoras)
        i.configurada = false;
    if (m_datos.opcion(QStringLiteral("Activar_Monitor")).toInt() != 0) {
        Statement q = m_datos.db().query(QStringLiteral("SELECT Nom FROM impresoras ORDER BY ID"));
        while (q.next()) {
            const QString nombre = q.text(0);
            auto it = std::find_if(m_impresoras.begin(), m_impresoras.end(),
                                   [&](const TImpresora &i) { return i.nombre_impresora == nombre; });
            if (it != m_impresoras.end())
                it->configurada = true;
            else
                m_impresoras.append(TImpresora{nombre, true});
        }
        if (!q.ok()) {
            if (error)
                *error = q.error();
            for (TImpresora &i : m_impresoras)
                i.configurada = true;
            return false;
        }
    }
    for (qsizetype i = m_impresoras.size() - 1; i >= 0; --i) {
        if (m_impresoras.at(i).configurada)
            continue;
        const QString nombre = m_impresoras.at(i).nombre_impresora;
        for (TTrabajo *t : trabajos_de(nombre))
            soltar(t);
        QString e;
        guardado(m_guardados.borrar_retenidos(nombre, &e), e);
        m_impresoras.removeAt(i);
    }
    if (!m_leidos) {
        m_leidos = true;
        leer_guardados();
    }
    emit cambiado();
    return true;
}

void TMonitorImpresion::leer_guardados()
{
    std::vector<TTrabajo> filas;
    QString e;
    if (!m_guardados.leer(filas, &e)) {
        guardado(false, e);
        return;
    }
    const qint32 dia = hoy();
    QList<qint64> fuera;
    for (const TTrabajo &t : filas) {
        const bool monitorizada = std::any_of(m_impresoras.cbegin(), m_impresoras.cend(), [&](const TImpresora &i) {
            return i.nombre_impresora == t.nombre_impresora;
        });
        // Printed on another day, or held for a printer no longer monitored: gone.
        if (t.impreso ? t.dia_impreso != dia : !monitorizada) {
            fuera << t.fila;
            continue;
        }
        auto propio = std::make_unique<TTrabajo>(t);
        propio->serie = ++m_serie;
        indexar(propio.get());
        if (t.impreso) {
            m_impresos.push_back(std::move(propio));
        } else {
            ++m_en_espera[t.num_puesto];
            m_retenidos.push_back(std::move(propio));
        }
    }
    for (TTrabajo *t : sobrantes(dia, {})) {
        fuera << t->fila;
        soltar(t);
    }
    if (!fuera.isEmpty())
        guardado(m_guardados.borrar(fuera, &e), e);
}

QList<TTrabajo *> TMonitorImpresion::lista_trabajos() const
{
    QList<TTrabajo *> l;
    for (const Propio &t : m_retenidos)
        l << t.get();
    for (const Propio &t : m_impresos)
        l << t.get();
    return l;
}

QList<TTrabajo *> TMonitorImpresion::trabajos_de(const QString &impresora) const
{
    QList<TTrabajo *> l;
    for (const Propio &t : m_retenidos) {
        if (t->nombre_impresora == impresora)
            l << t.get();
    }
    return l;
}

QList<TTrabajo *> TMonitorImpresion::impresos() const
{
    QList<TTrabajo *> l;
    for (const Propio &t : m_impresos)
        l << t.get();
    return l;
}

void TMonitorImpresion::trabajo_recibido(TTareaCliente &p, const Protocolo::Imppau &m)
{
    const bool monitorizada = std::any_of(m_impresoras.cbegin(), m_impresoras.cend(),
                                          [&](const TImpresora &i) { return i.nombre_impresora == m.impresora; });
    if (!monitorizada)
        return;
    TTrabajo t;
    if (!entero(m.trabajo, t.id_trabajo) || !entero(m.paginas, t.num_paginas)
        || !entero(m.copias, t.copias_pedidas) || t.num_paginas < 0 || t.copias_pedidas < 0)
        return;
    const QDateTime ahora = Clock::current().now().toLocalTime();
    t.num_puesto = p.num_puesto;
    t.nombre_grupo = p.grupo_nombre;
    t.cuenta_trabajo = p.cuenta_sesion;
    t.nombre_impresora = m.impresora;
    t.nombre_documento = m.documento;
    t.fecha_texto = TextosFecha::fecha_corta(ahora.date());
    t.hora_texto = TextosFecha::hora(ahora.time());
    p.trabajo_actual = t;
    // A station with all the jobs it may hold waiting, or a job its credit does not cover when
    // the monitor decides, has the job cancelled at once: it is never listed.
    if (m_en_espera.value(p.num_puesto) >= kMaxEnEspera || (!p.pausar_trabajos && !cubre(p, t))) {
        pedir_impcon(p, t.nombre_impresora, t.id_trabajo, 1);
        return;
    }
    // Released once its row is written, with the other jobs of the same turn; shown and stored
    // as released from the start.
    t.liberado = !p.pausar_trabajos;
    TTrabajo *nuevo = agregar_trabajo(t);
    if (t.liberado)
        m_por_liberar.push_back(nuevo);
}

TTrabajo *TMonitorImpresion::agregar_trabajo(const TTrabajo &trabajo)
{
    auto propio = std::make_unique<TTrabajo>(trabajo);
    propio->impreso = false;
    propio->reimprimir = false;
    propio->serie = ++m_serie;
    propio->fila = 0;
    TTrabajo *t = propio.get();
    indexar(t);
    ++m_en_espera[t->num_puesto];
    m_retenidos.push_back(std::move(propio));
    // Written with the other jobs of the turn, before anything is sent for it.
    m_por_guardar.push_back(t);
    pedir_guardado();
    emit agregado(t);
    return t;
}

void TMonitorImpresion::pedir_guardado()
{
    if (m_guardado_pedido)
        return;
    m_guardado_pedido = true;
    QMetaObject::invokeMethod(this, &TMonitorImpresion::guardar_pendientes, Qt::QueuedConnection);
}

bool TMonitorImpresion::escribir_pendientes(QString *error)
{
    for (TTrabajo *t : m_por_guardar) {
        if (!m_guardados.insertar(*t, error))
            return false;
    }
    for (const auto &[t, primera] : m_por_marcar) {
        if (!m_guardados.impreso(*t, t->dia_impreso, primera, error))
            return false;
    }
    return m_guardados.borrar(m_por_borrar, error);
}

void TMonitorImpresion::pendientes_escritos(bool ok)
{
    if (!ok) {
        // Rolled back: the jobs stay listed, without a row.
        for (TTrabajo *t : m_por_guardar)
            t->fila = 0;
    }
    m_por_guardar.clear();
    m_por_marcar.clear();
    m_por_borrar.clear();
    // Sent only now: a job released is in the database when its station prints it.
    const std::vector<TTrabajo *> liberar = std::exchange(m_por_liberar, {});
    if (liberar.empty())
        return;
    auto bloqueo = m_sala.lista_puestos.bloquear();
    for (TTrabajo *t : liberar) {
        // A release the station cannot take leaves the job held; the room tells the operator.
        TTareaCliente *p = m_sala.lista_puestos.buscar(t->num_puesto);
        if (!p || !pedir_impcon(*p, t->nombre_impresora, t->id_trabajo, 2))
            marcar_liberado(t, false);
    }
}

void TMonitorImpresion::guardar_pendientes()
{
    if (BulkWrite::defersSaves()) {
        // All of it waits for reintentar(), as after another program's lock.
        m_guardado_pedido = false;
        esperar_desbloqueo();
        return;
    }
    if (!m_confirmados.empty()) {
        m_guardado_pedido = false;
        escribir_confirmados();
        return;
    }
    guardar_filas();
}

void TMonitorImpresion::guardar_filas()
{
    m_guardado_pedido = false;
    if (m_por_guardar.empty() && m_por_marcar.empty() && m_por_borrar.isEmpty() && m_por_liberar.empty()) {
        if (!m_confirmados.empty())
            pedir_guardado();
        return;
    }
    QString e;
    bool ok;
    bool bloqueada;
    {
        const NoBusyWait sinEspera(m_datos.db());
        Transaction unidad(m_datos.db());
        ok = unidad.ok() && escribir_pendientes(&e) && unidad.commit();
        if (!ok && e.isEmpty())
            e = m_datos.db().lastError();
        bloqueada = !ok && m_datos.db().lastErrorBusy();
    }
    if (!PartedRead::explains(bloqueada))
        guardado(ok, e);
    if (bloqueada) {
        esperar_desbloqueo();
        return;
    }
    pendientes_escritos(ok);
    // The confirmations wait for the end of the turn.
    if (!m_confirmados.empty())
        pedir_guardado();
}

TMonitorImpresion::Liberacion TMonitorImpresion::liberar_trabajo(TTareaCliente &p, TTrabajo &t)
{
    if (!cubre(p, t))
        return Liberacion::NoCredito;
    if (!pedir_impcon(p, t.nombre_impresora, t.id_trabajo, 2))
        return Liberacion::ColaLlena;
    marcar_liberado(&t, true);
    return Liberacion::Liberado;
}

bool TMonitorImpresion::quitar_trabajo(TTareaCliente &p, TTrabajo *t)
{
    if (t->impreso || !pedir_impcon(p, t->nombre_impresora, t->id_trabajo, t->accion_puesto))
        return false;
    quitar(t);
    return true;
}

void TMonitorImpresion::marcar_liberado(TTrabajo *t, bool liberado)
{
    if (t->liberado == liberado)
        return;
    t->liberado = liberado;
    QString e;
    guardado(m_guardados.liberado(*t, &e), e);
    emit liberacion(t);
}

void TMonitorImpresion::indexar(TTrabajo *t)
{
    m_indice.insert(clave(*t), t);
}

TMonitorImpresion::Propio TMonitorImpresion::soltar(TTrabajo *t)
{
    m_indice.remove(clave(*t), t);
    std::erase(m_por_guardar, t);
    std::erase_if(m_por_marcar, [t](const auto &m) { return m.first == t; });
    std::erase(m_por_liberar, t);
    std::erase(m_confirmados, t);
    Propio propio;
    const auto es = [t](const Propio &u) { return u.get() == t; };
    if (t->impreso) {
        auto it = std::find_if(m_impresos.begin(), m_impresos.end(), es);
        if (it != m_impresos.end()) {
            propio = std::move(*it);
            m_impresos.erase(it);
        }
    } else {
        auto it = std::find_if(m_retenidos.begin(), m_retenidos.end(), es);
        if (it != m_retenidos.end()) {
            propio = std::move(*it);
            m_retenidos.erase(it);
            if (--m_en_espera[t->num_puesto] <= 0)
                m_en_espera.remove(t->num_puesto);
        }
    }
    return propio;
}

void TMonitorImpresion::quitar(TTrabajo *t)
{
    // Its row, if it waits, is written first; not the turn's confirmations, which may take a
    // printed job (t itself) off the list.
    guardar_filas();
    emit quitado(t);
    QString e;
    guardado(m_guardados.borrar({t->fila}, &e), e);
    soltar(t);
}

TTrabajo *TMonitorImpresion::confirmado(qint32 puesto, const QString &impresora, qint32 id) const
{
    // A held job first: a number the station reuses must not match a job printed before.
    // Among equals, the one that came first.
    TTrabajo *elegido = nullptr;
    const auto rango = m_indice.equal_range(clave(puesto, impresora, id));
    for (auto it = rango.first; it != rango.second; ++it) {
        TTrabajo *t = it.value();
        if (!elegido || (elegido->impreso && !t->impreso)
            || (elegido->impreso == t->impreso && t->serie < elegido->serie))
            elegido = t;
    }
    return elegido;
}

void TMonitorImpresion::trabajo_confirmado(TTareaCliente &p, const Protocolo::Impcon &m)
{
    qint32 tipo = 0, id = 0;
    if (!entero(m.tipo, tipo) || !entero(m.trabajo, id))
        return;
    p.trabajo_actual.accion_puesto = tipo;
    p.trabajo_actual.nombre_impresora = m.impresora;
    p.trabajo_actual.id_trabajo = id;
    if (tipo != 2 || m.marca != QLatin1String("1"))
        return;
    TTrabajo *t = confirmado(p.num_puesto, m.impresora, id);
    // A printed job is charged again only for the first confirmation after a reprint was
    // asked; any other repeat is ignored, one in the same turn too.
    if (!t || (t->impreso && !t->reimprimir)
        || std::find(m_confirmados.cbegin(), m_confirmados.cend(), t) != m_confirmados.cend())
        return;
    p.trabajo_actual.num_paginas = t->num_paginas;
    p.trabajo_actual.copias_pedidas = t->copias_pedidas;
    // A confirmed job needs no release.
    std::erase(m_por_liberar, t);
    m_confirmados.push_back(t);
    pedir_guardado();
}

bool TMonitorImpresion::preparar_cobro(const TTrabajo &t, Cobro &cobro, QString *error)
{
    cobro = {};
    if (t.cuenta_trabajo.isEmpty())
        return true;
    // The credit of the account where it is in use now, else the stored one.
    {
        auto bloqueo = m_sala.lista_puestos.bloquear();
        for (TTareaCliente *p : bloqueo) {
            if (!p->cuenta_sesion.isEmpty() && p->cuenta_sesion.compare(t.cuenta_trabajo, Qt::CaseInsensitive) == 0) {
                cobro.en_uso = p;
                break;
            }
        }
    }
    if (cobro.en_uso) {
        if (cobro.en_uso->credito_copias == -1)
            return true;
        cobro.credito = cobro.en_uso->credito_copias;
    } else {
        Statement q = m_datos.db().query(
            QStringLiteral("SELECT BonoCopias_act FROM cuentas WHERE Login = ?"), {t.cuenta_trabajo});
        if (!q.next()) {
            if (!q.ok() && error)
                *error = q.error();
            return q.ok();
        }
        if (!q.boolValue(0))
            return true;
    }
    cobro.cobrar = true;
    return true;
}

bool TMonitorImpresion::cobrar_copias(const TTrabajo &t, const Cobro &cobro, qint64 desfase, QString *error)
{
    const qint64 copias = t.copias_totales();
    const QString concepto = m_idioma->text(QStringLiteral("Puesto")) + QLatin1Char(' ')
        + QString::number(t.num_puesto) + QStringLiteral(" - ") + t.nombre_impresora + QStringLiteral(" - ")
        + QString::number(copias) + QLatin1Char(' ') + m_idioma->text(QStringLiteral("Copias"));
    int nuevo = 0;
    if (!m_cuentas.Cobrar_CopiasCuenta(t.cuenta_trabajo, concepto, QLatin1Char('-') + QString::number(copias),
                                       copias, &nuevo, error))
        return false;
    if (!cobro.en_uso)
        return true;
    // The running use's credit follows the stored balance, and goes into its station's row in
    // the same transaction: a console that dies after it does not give the use its old credit back.
    if (nuevo >= 0)
        cobro.en_uso->credito_copias = nuevo;
    if (TRegistroPuestos(m_sala, m_datos).guardar_puesto(*cobro.en_uso, desfase, error))
        return true;
    cobro.en_uso->credito_copias = cobro.credito;
    return false;
}

std::vector<TTrabajo *> TMonitorImpresion::sobrantes(qint32 dia, const std::vector<TTrabajo *> &nuevos) const
{
    const auto es_nuevo = [&nuevos](const TTrabajo *t) {
        return std::find(nuevos.cbegin(), nuevos.cend(), t) != nuevos.cend();
    };
    std::vector<TTrabajo *> fuera;
    qsizetype quedan = std::count_if(nuevos.cbegin(), nuevos.cend(), [](const TTrabajo *t) { return !t->impreso; });
    for (const Propio &t : m_impresos) {
        if (es_nuevo(t.get()) || t->dia_impreso == dia)
            ++quedan;
        else
            fuera.push_back(t.get());
    }
    for (const Propio &t : m_impresos) {
        if (quedan <= kMaxImpresos)
            break;
        if (t->dia_impreso == dia && !es_nuevo(t.get())) {
            fuera.push_back(t.get());
            --quedan;
        }
    }
    return fuera;
}

bool TMonitorImpresion::cobrar_confirmado(Confirmado &c, qint32 dia, qint64 desfase)
{
    c.preparado = preparar_cobro(*c.trabajo, c.cobro, &c.fallo);
    if (!c.preparado)
        return false;
    if (!m_guardados.impreso(*c.trabajo, dia, c.primera, &c.fallo)) {
        c.fallo = m_idioma->text(QStringLiteral("TrabajosNoGuardados")).arg(c.fallo);
        return false;
    }
    return !c.cobro.cobrar || cobrar_copias(*c.trabajo, c.cobro, desfase, &c.fallo);
}

void TMonitorImpresion::deshacer(Confirmado &c)
{
    if (c.cobro.cobrar && c.cobro.en_uso)
        c.cobro.en_uso->credito_copias = c.cobro.credito;
    c.hecho = false;
}

void TMonitorImpresion::escribir_confirmados()
{
    std::vector<Confirmado> lote;
    std::vector<TTrabajo *> nuevos;
    for (TTrabajo *t : std::exchange(m_confirmados, {})) {
        Confirmado c;
        c.trabajo = t;
        c.primera = !t->impreso;
        lote.push_back(c);
        nuevos.push_back(t);
    }
    const qint32 dia = hoy();
    const qint64 desfase = TRegistroPuestos::desfase_reloj();
    // The printed list as it will be: the rows of the jobs that leave go in the same write.
    std::vector<TTrabajo *> fuera = sobrantes(dia, nuevos);
    const auto filas = [](const std::vector<TTrabajo *> &trabajos) {
        QList<qint64> l;
        for (const TTrabajo *f : trabajos)
            l << f->fila;
        return l;
    };
    Database &db = m_datos.db();
    // The charges, the printed marks and whatever else of the turn waits are written together:
    // a job is never charged twice, nor printed without its charge. When the database refuses
    // one of them, again with each in a savepoint of its own, so that the others are written.
    bool escrito = false;
    bool porFilas = false;
    bool pendientes = false;
    bool bloqueada = false;
    QString motivo;
    const NoBusyWait sinEspera(db);
    for (const bool fila_a_fila : {false, true}) {
        porFilas = fila_a_fila;
        Transaction unidad(db);
        if (!unidad.ok()) {
            motivo = db.lastError();
            bloqueada = db.lastErrorBusy();
            break;
        }
        QString e;
        bool todos = true;
        if (porFilas) {
            Transaction paso(db);
            pendientes = paso.ok() && escribir_pendientes(&e) && paso.commit();
            if (!pendientes && e.isEmpty())
                e = db.lastError();
            guardado(pendientes, e);
        } else {
            pendientes = todos = escribir_pendientes(&e);
        }
        for (Confirmado &c : lote) {
            if (!todos)
                break;
            if (porFilas) {
                Transaction paso(db);
                c.hecho = paso.ok() && cobrar_confirmado(c, dia, desfase) && paso.commit();
                if (!c.hecho) {
                    if (c.fallo.isEmpty())
                        c.fallo = m_idioma->text(QStringLiteral("TrabajosNoGuardados")).arg(db.lastError());
                    deshacer(c);
                }
            } else {
                c.hecho = todos = cobrar_confirmado(c, dia, desfase);
            }
        }
        if (!porFilas && todos)
            todos = m_guardados.borrar(filas(fuera), &e);
        if (!porFilas && !todos) {
            for (auto it = lote.rbegin(); it != lote.rend(); ++it)
                deshacer(*it);
            continue;
        }
        if (unidad.commit()) {
            escrito = true;
        } else {
            motivo = db.lastError();
            bloqueada = db.lastErrorBusy();
        }
        break;
    }
    if (!escrito && bloqueada) {
        // Another program holds the database: nothing of the turn was written, and all of it
        // is tried again, the confirmations first.
        for (auto it = lote.rbegin(); it != lote.rend(); ++it)
            deshacer(*it);
        m_confirmados.insert(m_confirmados.begin(), nuevos.begin(), nuevos.end());
        if (!PartedRead::explains(bloqueada))
            guardado(false, motivo);
        esperar_desbloqueo();
        return;
    }
    if (!escrito) {
        for (auto it = lote.rbegin(); it != lote.rend(); ++it) {
            deshacer(*it);
            if (it->fallo.isEmpty())
                it->fallo = m_idioma->text(QStringLiteral("TrabajosNoGuardados")).arg(motivo);
        }
        pendientes = false;
    }
    pendientes_escritos(pendientes);

    QList<RegistroActividad::Suceso> lineas;
    QString ultimo_fallo;
    for (Confirmado &c : lote) {
        TTrabajo *t = c.trabajo;
        if (!c.hecho) {
            // A charge not written leaves the job held, and its station's credit as it was: the
            // station's next confirmation charges it. A job with nothing to charge is printed
            // all the same; its mark is written with the next turn.
            if (c.fallo != ultimo_fallo)
                avisar(c.fallo);
            ultimo_fallo = c.fallo;
            if (!c.preparado || c.cobro.cobrar)
                continue;
            m_por_marcar.emplace_back(t, c.primera);
            pedir_guardado();
        }
        pasar_a_impresos(t, dia, c.primera);
        lineas << RegistroActividad::Suceso{t->num_puesto, t->cuenta_trabajo, RegistroActividad::ImpresionCobrada, 1,
                                            t->copias_totales()};
        if (t->con_resumen && imprimir_resumen) {
            // After the station's message has been handled, on a copy: the job may be deleted by then.
            const TTrabajo copia = *t;
            QMetaObject::invokeMethod(
                this,
                [this, copia] {
                    QString e;
                    if (imprimir_resumen && !imprimir_resumen(copia, &e))
                        emit error(e);
                },
                Qt::QueuedConnection);
        }
    }
    // Written one by one, some not: the list as it is now tells who leaves, with the next write.
    if (porFilas || !escrito) {
        fuera = sobrantes(dia, {});
        if (!fuera.empty()) {
            m_por_borrar += filas(fuera);
            pedir_guardado();
        }
    }
    for (TTrabajo *f : fuera) {
        emit quitado(f);
        soltar(f);
    }
    QString fallo;
    if (!RegistroActividad::registrar_eventos(lineas, m_sala.operador, &fallo))
        avisar(fallo);
}

void TMonitorImpresion::pasar_a_impresos(TTrabajo *t, qint32 dia, bool primera)
{
    t->dia_impreso = dia;
    t->reimprimir = false;
    // A job printed again stays where it is; a held one moves to the end of the printed list.
    if (!primera)
        return;
    auto it = std::find_if(m_retenidos.begin(), m_retenidos.end(), [t](const Propio &u) { return u.get() == t; });
    Propio propio = std::move(*it);
    m_retenidos.erase(it);
    if (--m_en_espera[t->num_puesto] <= 0)
        m_en_espera.remove(t->num_puesto);
    propio->impreso = true;
    m_impresos.push_back(std::move(propio));
    emit pasado_a_impresos(t);
}

void TMonitorImpresion::esperar_desbloqueo()
{
    // Rolled back: the jobs of the turn are inserted again at the next try.
    for (TTrabajo *t : m_por_guardar)
        t->fila = 0;
    m_bloqueada = true;
}

void TMonitorImpresion::reintentar()
{
    if (!std::exchange(m_bloqueada, false))
        return;
    // A write of the turn may be asked meanwhile; this one does what waits.
    m_guardado_pedido = false;
    guardar_pendientes();
}

void TMonitorImpresion::avisar(const QString &texto)
{
    QMetaObject::invokeMethod(this, [this, texto] { emit error(texto); }, Qt::QueuedConnection);
}

void TMonitorImpresion::guardado(bool ok, const QString &fallo)
{
    // A failing database is told once, not at every job, until a write succeeds again.
    if (ok) {
        m_fallo_guardado.clear();
        return;
    }
    if (fallo == m_fallo_guardado)
        return;
    m_fallo_guardado = fallo;
    avisar(m_idioma->text(QStringLiteral("TrabajosNoGuardados")).arg(fallo));
}

TMonitorImpresion::Liberacion TMonitorImpresion::comprobar_usuario(const TTrabajo *t)
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    TTareaCliente *p = m_sala.lista_puestos.buscar(t->num_puesto);
    if (!p)
        return Liberacion::SinPuesto;
    return p->cuenta_sesion == t->cuenta_trabajo ? Liberacion::Liberado : Liberacion::NoUsuario;
}

TMonitorImpresion::Liberacion TMonitorImpresion::imprimir(TTrabajo *t, bool con_resumen)
{
    guardar_pendientes();
    auto bloqueo = m_sala.lista_puestos.bloquear();
    TTareaCliente *p = m_sala.lista_puestos.buscar(t->num_puesto);
    if (!p)
        return Liberacion::SinPuesto;
    if (p->cuenta_sesion != t->cuenta_trabajo)
        return Liberacion::NoUsuario;
    if (t->con_resumen != con_resumen) {
        t->con_resumen = con_resumen;
        QString e;
        guardado(m_guardados.resumen(*t, &e), e);
    }
    return liberar_trabajo(*p, *t);
}

bool TMonitorImpresion::cancelar(TTrabajo *t)
{
    // A confirmation of this turn goes first: a job printed is not cancelled.
    guardar_pendientes();
    if (t->impreso)
        return false;
    auto bloqueo = m_sala.lista_puestos.bloquear();
    TTareaCliente *p = m_sala.lista_puestos.buscar(t->num_puesto);
    if (!p) {
        quitar(t);
        return true;
    }
    t->accion_puesto = 0;
    return quitar_trabajo(*p, t);
}

void TMonitorImpresion::cancelar_todos(const QString &impresora)
{
    guardar_pendientes();
    const QList<TTrabajo *> suyos = trabajos_de(impresora);
    QString e;
    guardado(m_guardados.borrar_retenidos(impresora, &e), e);
    emit impresora_vaciada(impresora);
    for (TTrabajo *t : suyos)
        soltar(t);
    auto bloqueo = m_sala.lista_puestos.bloquear();
    for (TTareaCliente *p : bloqueo)
        pedir_impcon(*p, impresora, 0, 0);
}

void TMonitorImpresion::reimprimir(TTrabajo *t)
{
    if (!t->impreso)
        return;
    auto bloqueo = m_sala.lista_puestos.bloquear();
    TTareaCliente *p = m_sala.lista_puestos.buscar(t->num_puesto);
    if (!p)
        return;
    // Noted before the station is asked: its confirmation charges, also after a restart.
    QString e;
    if (!m_guardados.reimprimir(*t, true, &e)) {
        avisar(m_idioma->text(QStringLiteral("TrabajosNoGuardados")).arg(e));
        return;
    }
    if (pedir_impcon(*p, t->nombre_impresora, t->id_trabajo, 3)) {
        t->reimprimir = true;
        return;
    }
    // Not asked after all (the room has told why): no confirmation is to charge for it.
    if (!t->reimprimir)
        guardado(m_guardados.reimprimir(*t, false, &e), e);
}

void TMonitorImpresion::eliminar(TTrabajo *t)
{
    if (t->impreso)
        quitar(t);
}

void TMonitorImpresion::eliminar_todos()
{
    guardar_pendientes();
    QString e;
    guardado(m_guardados.borrar_impresos(&e), e);
    emit impresos_vaciados();
    for (const Propio &t : m_impresos)
        m_indice.remove(clave(*t), t.get());
    m_impresos.clear();
}

QString TMonitorImpresion::texto_trabajo(const TTrabajo &t, const LanguageFile &idioma)
{
    return idioma.text(QStringLiteral("Puesto")) + QLatin1Char(' ') + QString::number(t.num_puesto)
        + QStringLiteral(" - ") + t.nombre_documento + QStringLiteral(", ") + idioma.text(QStringLiteral("Paginas"))
        + QStringLiteral(": ") + QString::number(t.num_paginas) + QStringLiteral(", ")
        + idioma.text(QStringLiteral("Copias")) + QStringLiteral(": ") + QString::number(t.copias_pedidas)
        + QStringLiteral(" - ") + idioma.text(QStringLiteral("Usuario")) + QStringLiteral(": ")
        + (t.cuenta_trabajo.isEmpty() ? idioma.text(QStringLiteral("Anonimo")) : t.cuenta_trabajo)
        + QStringLiteral(" - ") + t.hora_texto;
}
