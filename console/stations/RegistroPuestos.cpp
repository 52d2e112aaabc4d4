/*
 * Loads one station record per row of table puestos at start-up and writes the records' use data
 * back into those rows. cargar_puestos first reads supervision.vivo_hasta into m_vivoHasta, which
 * recuperar_tiempo needs while crear_puesto builds each record, and zeroes it once all rows are
 * loaded. Every save goes through escribir's single UPDATE; instante_del_tiempo stores with it the
 * moment the saved time held, which a later start compares with vivo_hasta. The flag
 * m_sala.cerrando, set by guardar_puestos_al_cerrar and cleared by cargar_puestos, makes escribir
 * store zeros for the volume and visor of disconnected stations.
 */
#include "RegistroPuestos.h"

#include "Clock.h"
#include "Sala.h"
#include "TextosConsola.h"
#include "Uclient.h"
#include "Umdatos.h"

namespace {

// Keeps only the first error: a later failure does not overwrite it, and a null pointer is
// ignored. Returning false lets callers write "return fallo(...)".
bool fallo(QString *error, const QString &texto)
{
    if (error && error->isEmpty())
        *error = texto;
    return false;
}

} // namespace

TTareaCliente *TRegistroPuestos::crear_puesto(qint32 npuesto, bool arrancar, QString *error)
{
    Database &db = m_datos.db();
    // The column indexes read below follow this SELECT's order; adding a column in the middle
    // shifts them all.
    Statement fila = db.query(
        QStringLiteral("SELECT p.ip, p.host, p.sinconex, p.NivelSeguridad, g.Nombre, p.cuenta, "
                       "p.pass, p.SeguridadUsuario, p.CreditoTiempo, p.tiempo, p.seg_prepago, "
                       "p.tipotarifa, p.tiempointercambio, p.estado, p.libre, p.CreditoImpresion, "
                       "p.PausarImpresion, p.volumen, p.ocularo, p.segundos_cobrados, p.estado_uso, "
                       "p.instante_tiempo FROM puestos p LEFT JOIN Grupos g ON g.ID = p.grupo WHERE p.npuesto = ?"),
        {npuesto});
    if (!fila.next()) {
        // fila.ok() tells a missing row, which gets its own text, from a failed query, which gets
        // the database's error.
        fallo(error, fila.ok() ? texto_principal("PuestoSinFila").arg(npuesto)
                               : m_datos.ultimoError());
        return nullptr;
    }
    auto *p = new TTareaCliente(m_sala.modo_host ? fila.text(1) : fila.text(0));
    p->desconectado = fila.text(2) == QLatin1String("1");
    p->num_puesto = npuesto;
    p->nivel_puesto = qint32(fila.intValue(3));
    p->grupo_nombre = fila.text(4);
    p->cuenta_sesion = fila.text(5);
    p->pass_sesion = fila.text(6);
    // With no account in the row, the session runs at the station's level. Otherwise the login is
    // registered as in use, once per station holding it.
    if (p->cuenta_sesion.isEmpty()) {
        p->nivel_sesion = p->nivel_puesto;
    } else {
        m_sala.agregar_cuenta_activa(p->cuenta_sesion);
        p->nivel_sesion = qint32(fila.intValue(7));
    }
    p->credito_segundos = qint32(fila.intValue(8));
    // The seconds are bounded to ±2^40 before being multiplied by 1000, so the product stays far
    // inside qint64.
    p->tiempo_ms = qBound(-kMaxSegundosFila, fila.intValue(9), kMaxSegundosFila) * 1000;
    p->segundos_concedidos = qint32(fila.intValue(10));
    p->tipo_cuenta = fila.text(11);
    p->reanudar_en_ms = fila.intValue(12);
    const EstadoGuardado estado = decodificar_estado(fila.intValue(13));
    p->estado_guardado = estado.guardado;
    p->estado_puesto = estado.actual;
    // A row marked free use gets unlimited copies (-1) and held print jobs, and overrides the
    // stored state.
    if (fila.text(14) == QLatin1String("1")) {
        p->nivel_sesion = p->nivel_puesto;
        p->credito_copias = -1;
        p->pausar_trabajos = true;
        // Administrator mode and a deactivation stay over the free use they return to.
        if (p->estado_puesto == ADM || p->estado_puesto == DESACTIVADO) {
            if (p->estado_guardado != ADM)
                p->estado_guardado = USOLIBRE;
        } else {
            p->estado_puesto = USOLIBRE;
        }
    } else {
        // Without the free-use mark a stored USOLIBRE cannot stand: it becomes LIBRE, both as the
        // current state and as the state saved under ADM or a deactivation.
        p->credito_copias = qint32(fila.intValue(15));
        p->pausar_trabajos = fila.boolValue(16);
        if (p->estado_puesto == USOLIBRE)
            p->estado_puesto = LIBRE;
        if ((p->estado_puesto == ADM || p->estado_puesto == DESACTIVADO) && p->estado_guardado == USOLIBRE)
            p->estado_guardado = LIBRE;
    }
    // The time the console was down is not counted: the first tick takes a new base, and
    // the base is never the machine's uptime.
    p->resincronizar = estado_ocupado(p->estado_puesto) && p->estado_puesto != TARJETA;
    p->ticks_base = Clock::current().monotonicMs();
    p->volumen_audio = qint32(fila.intValue(17));
    p->estado_visor = qint32(fila.intValue(18));
    p->segundos_cobrados = qint32(fila.intValue(19));
    p->restaurar_capas(fila.intValue(20));
    p->tomar_uso_sin_anotar();
    const bool recuperado = recuperar_tiempo(*p, fila.intValue(21));
    p->posicion = m_sala.incorporar(p);
    // Written at the first tick, with the time this run counts from.
    if (recuperado)
        p->fila_pendiente = true;
    // Deactivated stations are built but not started.
    if (arrancar && p->estado_puesto != DESACTIVADO)
        p->iniciar(intervalo_ping);
    return p;
}

bool TRegistroPuestos::recuperar_tiempo(TTareaCliente &p, qint64 instante) const
{
    // Time is recovered only for a counting use (OCUPADO or PREPAGO, not stopped) whose
    // capas_codificadas() is 0. Nothing happens when vivo_hasta was 0 or the row wrote 0 for
    // instante.
    const bool contando = (p.estado_puesto == OCUPADO || p.estado_puesto == PREPAGO)
                          && p.estado_guardado == p.estado_puesto && p.capas_codificadas() == 0;
    if (!contando || m_vivoHasta <= 0 || instante <= 0)
        return false;
    // The supervision counted up to m_vivoHasta; the row holds the time as it was at instante.
    const qint64 perdidos = qBound(qint64(0), m_vivoHasta - instante, kMaxRecuperadoMs);
    p.tiempo_ms += p.estado_puesto == OCUPADO ? perdidos : -perdidos;
    // True even when nothing was lost, so the row is still marked for writing at the first tick.
    return true;
}

qint64 TRegistroPuestos::desfase_reloj()
{
    const Clock &reloj = Clock::current();
    // Adding this to a monotonic reading gives ms since 1970. With a wall clock at W and a
    // monotonic clock at 5000, a record counted at monotonic 4000 maps to W - 1000.
    return reloj.now().toMSecsSinceEpoch() - reloj.monotonicMs();
}

qint64 TRegistroPuestos::instante_del_tiempo(const TTareaCliente &p, qint64 desfase)
{
    // Only a counting use gets a moment; every other state stores 0, which recuperar_tiempo then
    // skips.
    if ((p.estado_puesto != OCUPADO && p.estado_puesto != PREPAGO) || p.estado_guardado != p.estado_puesto)
        return 0;
    // The moment the stored whole seconds held: tiempo_ms was exact at the last count (a use
    // restored and not counted yet is exact now), and the part below a second is not stored.
    const qint64 base = desfase + (p.resincronizar ? Clock::current().monotonicMs() : p.ticks_base);
    const qint64 resto = p.tiempo_ms % 1000;
    // Example: 65400 ms is stored as 65 s. Counting up, 65 s held 400 ms before base, so base -
    // 400; counting down, 65 s held until 400 ms after base, so base + 400.
    return p.estado_puesto == OCUPADO ? base - resto : base + resto;
}

bool TRegistroPuestos::cargar_puestos(bool arrancar, QString *error)
{
    bool leido = false;
    // A failed read of the supervision row stops the load before any record is built.
    m_vivoHasta = m_datos.db().scalar(QStringLiteral("SELECT vivo_hasta FROM supervision WHERE ID = 1"),
                                      {}, &leido).toLongLong();
    if (!leido)
        return fallo(error, m_datos.ultimoError());
    QList<qint32> numeros;
    // The numbers are read in full first, so no crear_puesto query runs while this one is open.
    Statement filas = m_datos.db().query(QStringLiteral("SELECT npuesto FROM puestos ORDER BY npuesto"));
    while (filas.next())
        numeros << qint32(filas.intValue(0));
    if (!filas.ok())
        return fallo(error, m_datos.ultimoError());
    bool ok = true;
    for (qint32 n : numeros)
        ok = crear_puesto(n, arrancar, error) != nullptr && ok;
    // Cleared so a record created later on its own does not recover time from a stale moment.
    m_vivoHasta = 0;
    m_sala.cerrando = false;
    return ok;
}

bool TRegistroPuestos::escribir(TTareaCliente &p, qint64 desfase, QString *error)
{
    // At close, a disconnected station stores 0 for volume and visor.
    const bool ceros = m_sala.cerrando && p.desconectado;
    const bool ok = m_datos.db().exec(
        QStringLiteral("UPDATE puestos SET sinconex = ?, cuenta = ?, pass = ?, SeguridadUsuario = ?, "
                       "tiempo = ?, CreditoTiempo = ?, seg_prepago = ?, tipotarifa = ?, "
                       "tiempointercambio = ?, CreditoImpresion = ?, PausarImpresion = ?, estado = ?, "
                       "volumen = ?, ocularo = ?, segundos_cobrados = ?, estado_uso = ?, instante_tiempo = ? "
                       "WHERE npuesto = ?"),
        {p.desconectado ? 1 : 0, p.cuenta_sesion.left(kAnchoCuenta), p.pass_sesion.left(kAnchoPass),
         p.nivel_sesion, p.tiempo_ms / 1000, p.credito_segundos, p.segundos_concedidos,
         p.tipo_cuenta.left(kAnchoTipo), p.reanudar_en_ms, p.credito_copias,
         p.pausar_trabajos ? 1 : 0, codificar_estado(p.estado_guardado, p.estado_puesto),
         ceros ? 0 : p.volumen_audio, ceros ? 0 : p.estado_visor, p.segundos_cobrados,
         p.capas_codificadas(), instante_del_tiempo(p, desfase), p.num_puesto});
    // The UPDATE's own result is returned; on failure, fallo records the station's number and the
    // database error and gives false.
    return ok || fallo(error, texto_principal("ErrorPuesto").arg(p.num_puesto).arg(m_datos.ultimoError()));
}

bool TRegistroPuestos::guardar_puesto(TTareaCliente &puesto, QString *error)
{
    // Takes the clock offset at each call; the overload below lets a batch take it once.
    return escribir(puesto, desfase_reloj(), error);
}

bool TRegistroPuestos::guardar_puesto(TTareaCliente &puesto, qint64 desfase, QString *error)
{
    return escribir(puesto, desfase, error);
}

bool TRegistroPuestos::guardar_puestos(QString *error, const Progreso &progreso)
{
    // The list stays locked for the whole save, so no record is added or removed during the walk.
    auto bloqueo = m_sala.lista_puestos.bloquear();
    const auto &puestos = bloqueo.puestos();
    const int total = int(puestos.size());
    const bool conProgreso = progreso && m_sala.cerrando && total > 10;
    const qint64 desfase = desfase_reloj();
    // Every row in one transaction; only when the database refuses one are the rows written
    // again each in a savepoint of its own, so that a refused row leaves the others saved.
    for (const bool porFilas : {false, true}) {
        if (conProgreso)
            progreso(0, total);
        Transaction transaccion(m_datos.db());
        if (!transaccion.ok())
            return fallo(error, m_datos.ultimoError());
        bool ok = true;
        for (int i = 0; i < total && (ok || porFilas); ++i) {
            if (porFilas) {
                Transaction fila(m_datos.db());
                ok = fila.ok() && escribir(*puestos.at(i), desfase, error) && fila.commit() && ok;
            } else {
                ok = escribir(*puestos.at(i), desfase, error);
            }
            if (conProgreso)
                progreso(i + 1, total);
        }
        if (!ok && !porFilas)
            continue;
        if (!transaccion.commit())
            return fallo(error, m_datos.ultimoError());
        return ok;
    }
    // Reached by neither pass, since the second one always returns.
    return false;
}

bool TRegistroPuestos::guardar_puestos_al_cerrar(QString *error, const Progreso &progreso)
{
    // Set before saving so escribir zeros the disconnected stations' volume and visor; it stays
    // set until the next cargar_puestos.
    m_sala.cerrando = true;
    return guardar_puestos(error, progreso);
}
