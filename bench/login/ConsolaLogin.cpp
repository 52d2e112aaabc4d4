#include "ConsolaLogin.h"

#include "LoginPuesto.h"
#include "ManejadorPuesto.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Supervision.h"
#include "Ucuentas.h"
#include "Uclient.h"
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
    TLoginPuesto login(sala, datos);
    QObject::connect(&login, &TLoginPuesto::error, [](const QString &e) {
        std::fprintf(stderr, "console: %s\n", qPrintable(e));
    });
    TCuentas cuentas(datos);
    TSupervision supervision(sala, datos, cuentas);
    Cronometro cronometro(sala, login, supervision, m_checks);
    TServidorPuestos servidor(sala, cronometro);
    QObject::connect(&servidor, &TServidorPuestos::mensajeLeido, [&](TTareaCliente *p) {
        if (!p)
            return;
        p->componer();
        servidor.enviar_texto(p);
        if (!p->cuenta_sesion.isEmpty()) {
            sala.quitar_cuenta_activa(p->cuenta_sesion);
            p->cuenta_sesion.clear();
        }
        p->terminar_uso();
        p->estado_guardado = LIBRE;
    });
    if (!servidor.activar(0, QHostAddress::LocalHost, &error)) {
        emit lista(0, error);
        return;
    }
    emit lista(servidor.puerto(), QString());
    exec();
}
