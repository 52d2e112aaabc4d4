#include "Sala.h"

#include "URegistroActividad.h"
#include "Uclient.h"
#include "Umdatos.h"

TSala::TSala(QObject *parent) : QObject(parent) {}

void TSala::agregar_cuenta_activa(const QString &login)
{
    cuentas_activas.append(login);
}

bool TSala::cuenta_activa(const QString &login) const
{
    return cuentas_activas.contains(login, Qt::CaseInsensitive);
}

void TSala::quitar_cuenta_activa(const QString &login)
{
    for (qsizetype i = 0; i < cuentas_activas.size(); ++i) {
        if (cuentas_activas.at(i).compare(login, Qt::CaseInsensitive) == 0) {
            cuentas_activas.removeAt(i);
            return;
        }
    }
}

void TSala::leer_intervalo_ping(TDatos &datos)
{
    const int segundos = datos.opcion(QStringLiteral("ping")).toInt();
    intervalo_ping = qMax(1, segundos) * 1000;
}

void TSala::arrancar_puestos()
{
    auto bloqueo = lista_puestos.bloquear();
    const auto &puestos = bloqueo.puestos();
    const qsizetype n = puestos.size();
    for (qsizetype i = 0; i < n; ++i) {
        TTareaCliente *p = puestos.at(i);
        if (p->estado_puesto == DESACTIVADO)
            continue;
        // Spread so that many stations do not all send in the same millisecond.
        const qint64 desfase = qint64(intervalo_ping) * i / qMax<qsizetype>(n, 1);
        p->iniciar(qint32(intervalo_ping - desfase));
    }
}

void TSala::pausar(TTareaCliente &puesto)
{
    puesto.pausar();
}

void TSala::reanudar(TTareaCliente &puesto)
{
    puesto.reanudar();
}

void TSala::marcar_desconectado(TTareaCliente &puesto)
{
    if (puesto.desconectado)
        return;
    puesto.desconectado = true;
    emit repintar_puesto(&puesto);
}

void TSala::marcar_conectado(TTareaCliente &puesto)
{
    if (!puesto.desconectado)
        return;
    puesto.desconectado = false;
    emit repintar_puesto(&puesto);
}

void TSala::registrar_admin(TTareaCliente &puesto)
{
    const bool fin = puesto.estado_puesto == ADM;
    QString texto;
    if (!RegistroActividad::registrar_evento(
            puesto.num_puesto, puesto.cuenta_sesion,
            fin ? RegistroActividad::AdministradorTerminado : RegistroActividad::AdministradorIniciado,
            operador, fin ? puesto.estado_guardado : puesto.estado_puesto, 0, &texto))
        emit error(texto);
}

void TSala::terminar_uso(TTareaCliente &puesto)
{
    if (terminar_uso_pendiente)
        terminar_uso_pendiente(puesto);
}

void TSala::validar_login(TTareaCliente &puesto, const QString &login, const QString &pass)
{
    if (manejador_login)
        manejador_login->validar_login(puesto, login, pass);
}

void TSala::aplicar_setpass(TTareaCliente &puesto, const QString &nueva, const QString &flag)
{
    if (manejador_login)
        manejador_login->aplicar_setpass(puesto, nueva, flag);
}
