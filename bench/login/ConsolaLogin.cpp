#include "ConsolaLogin.h"

#include "ConsolaSala.h"
#include "LoginPuesto.h"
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
    // The station side as the console runs it; only logins are measured, so no tick.
    TConsolaSala consola(datos);
    QObject::connect(&consola, &TConsolaSala::error, [](const QString &e) {
        std::fprintf(stderr, "console: %s\n", qPrintable(e));
    });
    TConsolaSala::Arranque arranque;
    arranque.puerto = 0;
    arranque.direccion = QHostAddress::LocalHost;
    arranque.temporizadores = false;
    // Each answer is sent by hand below; no worker sends a PING during the run.
    arranque.intervalo_ping_ms = 3600 * 1000;
    QString error;
    if (!consola.arrancar(arranque, &error)) {
        emit lista(0, error);
        return;
    }
    TSala &sala = consola.sala();
    TServidorPuestos &servidor = consola.servidor();
    Cronometro cronometro(consola.login(), m_checks);
    sala.manejador_login = &cronometro;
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
    emit lista(servidor.puerto(), QString());
    exec();
}
