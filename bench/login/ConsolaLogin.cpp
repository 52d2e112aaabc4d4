/*
 * Runs a console's station side on its own thread over the given database and times how the
 * console handles each login. Cronometro wraps the console's station handler and records the
 * nanoseconds of every login payload into m_checks. run opens the database, starts the console,
 * pauses the login stations' workers, answers their messages by hand, and reports the listening
 * port through lista, or port 0 with an error, before entering the thread's event loop.
 */
#include "ConsolaLogin.h"

#include "RespuestaInmediata.h"

#include "ConsolaSala.h"
#include "LoginPuesto.h"
#include "ManejadorPuesto.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Supervision.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// Times the handling of each login.
class Cronometro : public TManejadorPuesto
{
public:
    Cronometro(TSala &sala, TLoginPuesto &login, TSupervision &supervision, std::vector<qint64> &tiempos)
        : TManejadorPuesto(sala, login, supervision), m_tiempos(tiempos)
    {
    }
    // Only payloads starting with "CLI\t" are timed; every other message passes through untimed,
    // and a failed login is still recorded.
    bool procesar_respuesta(TTareaCliente &p) override
    {
        if (!p.carga_recibida.startsWith(QLatin1String("CLI\t")))
            return TManejadorPuesto::procesar_respuesta(p);
        QElapsedTimer t;
        t.start();
        const bool ok = TManejadorPuesto::procesar_respuesta(p);
        m_tiempos.push_back(t.nsecsElapsed());
        return ok;
    }

private:
    // The vector is owned outside this handler and must outlive it.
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
    TConsolaSala consola(datos, [this](TSala &sala, TLoginPuesto &login, TSupervision &supervision) {
        return std::make_unique<Cronometro>(sala, login, supervision, m_checks);
    });
    QObject::connect(&consola, &TConsolaSala::error, [](const QString &e) {
        std::fprintf(stderr, "console: %s\n", qPrintable(e));
    });
    TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local(1000);
    QString error;
    if (!consola.arrancar(arranque, &error)) {
        emit lista(0, error);
        return;
    }
    TSala &sala = consola.sala();
    TServidorPuestos &servidor = consola.servidor();
    // The answers to the logins are sent by hand below; those stations' workers send nothing.
    {
        // The station list stays locked only for this block, while the login stations are paused.
        auto bloqueo = sala.lista_puestos.bloquear();
        for (TTareaCliente *p : bloqueo.puestos()) {
            if (p->num_puesto <= m_loginPuestos)
                TSala::pausar(*p);
        }
    }
    // Captures sala and servidor by reference; both stay valid because exec below does not return
    // until the thread's loop ends.
    QObject::connect(&servidor, &TServidorPuestos::mensajeLeido, [&](TTareaCliente *p) {
        if (p && p->num_puesto <= m_loginPuestos)
            responderYLiberar(servidor, sala, *p);
    });
    // A nonzero port tells the waiting side the console is ready; 0 is sent only on failure.
    emit lista(servidor.puerto(), QString());
    exec();
}
