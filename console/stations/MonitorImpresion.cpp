#include "MonitorImpresion.h"

#include "Clock.h"
#include "Database.h"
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

int acotado(qint64 v)
{
    return int(std::clamp(v, qint64(INT_MIN), qint64(INT_MAX)));
}

} // namespace

TMonitorImpresion::TMonitorImpresion(TSala &sala, TCuentas &cuentas, TDatos &datos, QObject *parent)
    : QObject(parent), m_sala(sala), m_cuentas(cuentas), m_datos(datos),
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
}

bool TMonitorImpresion::cargar_impresoras(QString *error)
{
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
        std::erase_if(m_trabajos, [&](const std::unique_ptr<TTrabajo> &t) {
            return !t->impreso && t->nombre_impresora == nombre;
        });
        m_impresoras.removeAt(i);
    }
    emit cambiado(nullptr);
    return true;
}

QList<TTrabajo *> TMonitorImpresion::lista_trabajos() const
{
    QList<TTrabajo *> l;
    for (const auto &t : m_trabajos)
        l << t.get();
    return l;
}

QList<TTrabajo *> TMonitorImpresion::trabajos_de(const QString &impresora) const
{
    QList<TTrabajo *> l;
    for (const auto &t : m_trabajos) {
        if (!t->impreso && t->nombre_impresora == impresora)
            l << t.get();
    }
    return l;
}

QList<TTrabajo *> TMonitorImpresion::impresos() const
{
    QList<TTrabajo *> l;
    for (const auto &t : m_trabajos) {
        if (t->impreso)
            l << t.get();
    }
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
    TTrabajo *nuevo = agregar_trabajo(t);
    if (!p.pausar_trabajos) {
        nuevo->con_resumen = false;
        if (!liberar_trabajo(p, *nuevo)) {
            nuevo->accion_puesto = 1;
            quitar_trabajo(p, nuevo);
        }
    }
}

TTrabajo *TMonitorImpresion::agregar_trabajo(const TTrabajo &trabajo)
{
    m_trabajos.push_back(std::make_unique<TTrabajo>(trabajo));
    TTrabajo *t = m_trabajos.back().get();
    t->impreso = false;
    emit cambiado(t);
    return t;
}

bool TMonitorImpresion::liberar_trabajo(TTareaCliente &p, const TTrabajo &t)
{
    if (p.credito_copias != -1 && qint64(p.credito_copias) < t.copias_totales())
        return false;
    p.impcon_impresora = t.nombre_impresora;
    p.impcon_trabajo = t.id_trabajo;
    p.impcon_accion = 2;
    p.poner_orden(ORDEN_IMPCON);
    return true;
}

void TMonitorImpresion::quitar_trabajo(TTareaCliente &p, TTrabajo *t)
{
    p.impcon_impresora = t->nombre_impresora;
    p.impcon_trabajo = t->id_trabajo;
    p.impcon_accion = t->accion_puesto;
    p.poner_orden(ORDEN_IMPCON);
    quitar(t);
}

void TMonitorImpresion::quitar(TTrabajo *t)
{
    std::erase_if(m_trabajos, [t](const std::unique_ptr<TTrabajo> &u) { return u.get() == t; });
    emit cambiado(nullptr);
}

TTrabajo *TMonitorImpresion::confirmado(qint32 puesto, const QString &impresora, qint32 id) const
{
    // A held job first: a number the station reuses must not match a job printed before.
    for (bool impreso : {false, true}) {
        for (const auto &t : m_trabajos) {
            if (t->impreso == impreso && t->num_puesto == puesto && t->nombre_impresora == impresora
                && t->id_trabajo == id)
                return t.get();
        }
    }
    return nullptr;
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
    if (!t)
        return;
    p.trabajo_actual.num_paginas = t->num_paginas;
    p.trabajo_actual.copias_pedidas = t->copias_pedidas;
    cobrar_copias(*t, t->copias_totales());
    trabajo_impreso(t);
}

void TMonitorImpresion::cobrar_copias(const TTrabajo &t, qint64 copias)
{
    if (t.cuenta_trabajo.isEmpty())
        return;
    // The credit of the account where it is in use now, else the stored one.
    TTareaCliente *en_uso = nullptr;
    {
        auto bloqueo = m_sala.lista_puestos.bloquear();
        for (TTareaCliente *p : bloqueo) {
            if (!p->cuenta_sesion.isEmpty() && p->cuenta_sesion.compare(t.cuenta_trabajo, Qt::CaseInsensitive) == 0) {
                en_uso = p;
                break;
            }
        }
    }
    qint64 credito = 0;
    if (en_uso) {
        if (en_uso->credito_copias == -1)
            return;
        credito = en_uso->credito_copias;
    } else {
        Statement q = m_datos.db().query(
            QStringLiteral("SELECT BonoCopias, BonoCopias_act FROM cuentas WHERE Login = ?"), {t.cuenta_trabajo});
        if (!q.next()) {
            if (!q.ok())
                avisar(q.error());
            return;
        }
        if (!q.boolValue(1))
            return;
        credito = q.intValue(0);
    }
    const qint64 despues = credito - copias;
    const qint64 nuevo = std::max<qint64>(despues, 0);
    const QString concepto = m_idioma->text(QStringLiteral("Puesto")) + QLatin1Char(' ')
        + QString::number(t.num_puesto) + QStringLiteral(" - ") + t.nombre_impresora + QStringLiteral(" - ")
        + QString::number(copias) + QLatin1Char(' ') + m_idioma->text(QStringLiteral("Copias"));
    // The charge and the running use's new credit, with its station's row, in one transaction:
    // a console that dies after it does not give the use its old credit back.
    QString error;
    Transaction unidad(m_datos.db());
    const qint32 antes = en_uso ? en_uso->credito_copias : 0;
    bool ok = unidad.ok()
              && m_cuentas.Cambiar_CopiasCuenta(t.cuenta_trabajo, acotado(nuevo), concepto,
                                                QLatin1Char('-') + QString::number(copias), acotado(credito),
                                                acotado(despues), &error);
    if (ok && en_uso) {
        en_uso->credito_copias = acotado(nuevo);
        ok = TRegistroPuestos(m_sala, m_datos).guardar_puesto(*en_uso, &error);
    }
    if (!ok || !unidad.commit()) {
        if (en_uso)
            en_uso->credito_copias = antes;
        avisar(error.isEmpty() ? m_datos.ultimoError() : error);
    }
}

void TMonitorImpresion::trabajo_impreso(TTrabajo *t)
{
    // A job printed again stays where it is; a held one moves to the printed list, at its end.
    if (!t->impreso) {
        auto it = std::find_if(m_trabajos.begin(), m_trabajos.end(),
                               [t](const std::unique_ptr<TTrabajo> &u) { return u.get() == t; });
        std::unique_ptr<TTrabajo> propio = std::move(*it);
        m_trabajos.erase(it);
        propio->impreso = true;
        m_trabajos.push_back(std::move(propio));
        emit cambiado(nullptr);
    }
    QString fallo;
    if (!RegistroActividad::registrar_evento(t->num_puesto, t->cuenta_trabajo, 6, m_sala.operador, 1,
                                             t->copias_totales(), &fallo))
        avisar(fallo);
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

void TMonitorImpresion::avisar(const QString &texto)
{
    QMetaObject::invokeMethod(this, [this, texto] { emit error(texto); }, Qt::QueuedConnection);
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
    auto bloqueo = m_sala.lista_puestos.bloquear();
    TTareaCliente *p = m_sala.lista_puestos.buscar(t->num_puesto);
    if (!p)
        return Liberacion::SinPuesto;
    if (p->cuenta_sesion != t->cuenta_trabajo)
        return Liberacion::NoUsuario;
    t->con_resumen = con_resumen;
    return liberar_trabajo(*p, *t) ? Liberacion::Liberado : Liberacion::NoCredito;
}

void TMonitorImpresion::cancelar(TTrabajo *t)
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    TTareaCliente *p = m_sala.lista_puestos.buscar(t->num_puesto);
    if (!p) {
        quitar(t);
        return;
    }
    t->accion_puesto = 0;
    quitar_trabajo(*p, t);
}

void TMonitorImpresion::cancelar_todos(const QString &impresora)
{
    std::erase_if(m_trabajos, [&](const std::unique_ptr<TTrabajo> &t) {
        return !t->impreso && t->nombre_impresora == impresora;
    });
    {
        auto bloqueo = m_sala.lista_puestos.bloquear();
        for (TTareaCliente *p : bloqueo) {
            p->impcon_impresora = impresora;
            p->impcon_trabajo = 0;
            p->impcon_accion = 0;
            p->poner_orden(ORDEN_IMPCON);
        }
    }
    emit cambiado(nullptr);
}

void TMonitorImpresion::reimprimir(TTrabajo *t)
{
    auto bloqueo = m_sala.lista_puestos.bloquear();
    TTareaCliente *p = m_sala.lista_puestos.buscar(t->num_puesto);
    if (!p)
        return;
    p->impcon_impresora = t->nombre_impresora;
    p->impcon_trabajo = t->id_trabajo;
    p->impcon_accion = 3;
    p->poner_orden(ORDEN_IMPCON);
}

void TMonitorImpresion::eliminar(TTrabajo *t)
{
    quitar(t);
}

void TMonitorImpresion::eliminar_todos()
{
    std::erase_if(m_trabajos, [](const std::unique_ptr<TTrabajo> &t) { return t->impreso; });
    emit cambiado(nullptr);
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
