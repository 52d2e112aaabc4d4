#include "ConsolaLogin.h"

#include "LoginPuesto.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// Times each login check of the handler it forwards to.
class Cronometro : public Protocolo::Manejador
{
public:
    Cronometro(TLoginPuesto &login, std::vector<qint64> &tiempos) : m_login(login), m_tiempos(tiempos) {}
    void validar_login(TTareaCliente &p, const QString &login, const QString &pass) override
    {
        QElapsedTimer t;
        t.start();
        m_login.validar_login(p, login, pass);
        m_tiempos.push_back(t.nsecsElapsed());
    }
    void aplicar_setpass(TTareaCliente &p, const QString &nueva, const QString &flag) override
    {
        m_login.aplicar_setpass(p, nueva, flag);
    }

private:
    TLoginPuesto &m_login;
    std::vector<qint64> &m_tiempos;
};

} // namespace

void ConsolaLogin::run()
{
    TDatos datos;
    if (datos.conectar(m_fichero, m_clave) != Database::OpenResult::Ok) {
        emit lista(0, datos.ultimoError());
        return;
    }
    TSala sala;
    QString error;
    TRegistroPuestos registro(sala, datos);
    if (!registro.cargar_puestos(false, &error)) {
        emit lista(0, error);
        return;
    }
    TCuentas cuentas(datos);
    if (!cuentas.cargar_listas(&error)) {
        emit lista(0, error);
        return;
    }
    TLoginPuesto login(sala, datos, cuentas);
    QObject::connect(&login, &TLoginPuesto::error, [](const QString &e) {
        std::fprintf(stderr, "console: %s\n", qPrintable(e));
    });
    Cronometro cronometro(login, m_checks);
    sala.manejador_login = &cronometro;
    TServidorPuestos servidor(sala);
    QObject::connect(&servidor, &TServidorPuestos::mensajeLeido, [&](TTareaCliente *p) {
        if (!p)
            return;
        p->componer();
        servidor.enviar_texto(p);
        if (!p->cuenta_sesion.isEmpty()) {
            sala.quitar_cuenta_activa(p->cuenta_sesion);
            p->cuenta_sesion.clear();
        }
        p->estado_puesto = p->estado_guardado = LIBRE;
    });
    if (!servidor.activar(0, QHostAddress::LocalHost, &error)) {
        emit lista(0, error);
        return;
    }
    emit lista(servidor.puerto(), QString());
    exec();
}
