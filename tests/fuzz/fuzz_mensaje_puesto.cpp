// Fuzz target: the whole handling of one station message, as the server socket's read
// handler runs it. The message is split, the station it names is found, its payload is
// decoded into a value and applied by the handler (chat, logins with the login check, password
// changes, card use, administrator mode with its log lines, print jobs), the supervision tick
// runs once (which charges a use that ended, hands chat texts on and writes the rows that
// changed) and the station's next text is composed.
//
// Input: byte 0 the station's state (low nibble) and the account of its use (high nibble),
// byte 1 its saved state (a deactivation, administrator mode or a stopped counter in the two
// states lie over the use as a stored row would give them), byte 2 flags (bit 0 an account on the station, bit 1 the low-time
// alarm, bit 2 a pending forced password change, bits 3-7 the time of day), then the
// message's bytes as they come from the wire. A message that
// names no station goes to station 1, so that mutated identities still reach the dispatch.
//
// The database is a real one in a throw-away program folder; after each input that changed
// it, the accounts and the journal are put back, so that every input starts from the same
// rows and a crash replays from its input alone.
#include "Clock.h"
#include "DayNumber.h"
#include "LoginPuesto.h"
#include "ManejadorPuesto.h"
#include "Protocolo.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "Schema.h"
#include "Supervision.h"
#include "URegistroActividad.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QDate kMiercoles(2026, 12, 16);

// Accounts of every kind the login check tells apart.
const char kCuentas[] =
    "INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo, Alta, Ultima, Intropass, Nomodpass, "
    "Desactivada, ID_ESQUEMA, ID_LIMITE, ID_LEVEL, BonoCopias_act, BonoCopias, PausarCopias) VALUES "
    "('ana', 'uno', '2', 3600, :hoy, :hoy, 0, 0, 0, 0, 0, 1, 1, 20, 0),"
    "('luis', 'dos', '0', 0, :hoy, :hoy, 0, 0, 0, 0, 0, 0, 0, 0, 0),"
    "('eva', 'tres', '1', 0, :hoy, :hoy, 0, 0, 0, 1, 1, 0, 0, 0, 0),"
    "('mar', 'cuatro', '2', 600, :hoy, :hoy, 0, 0, 0, 2, 2, 0, 0, 0, 0),"
    "('nuevo', 'cinco', '2', 900, :hoy, :hoy, 1, 0, 0, 0, 0, 0, 0, 0, 0),"
    "('fijo', 'seis', '2', 900, :hoy, :hoy, 0, 1, 0, 0, 0, 0, 0, 0, 0),"
    "('baja', 'siete', '2', 900, :hoy, :hoy, 0, 0, 1, 0, 0, 0, 0, 0, 0),"
    "('viejo', 'ocho', '0', 0, :hoy - 400, :hoy - 400, 0, 0, 0, 0, 0, 0, 0, 0, 0),"
    "('codigo', 'nueve', '9', 60, :hoy - 400, :hoy - 400, 0, 0, 0, 0, 0, 0, 0, 0, 0),"
    "('o''brien', 'q''t', '2', 1200, :hoy, :hoy, 0, 0, 0, 0, 0, 0, 0, 0, 0),"
    "('Muñoz', 'año€', '2', 1200, :hoy, :hoy, 0, 0, 0, 0, 0, 0, 0, 0, 0),"
    "('sin', '', '2', 0, :hoy, :hoy, 0, 0, 0, 0, 0, 0, 0, 0, 0)";

// Schedules (1: Wednesday 09:00-14:00 and 14:00-18:00; 2: bands that cross midnight), limits
// (1: an hour a day; 2: 30 minutes a day, 120 a week, 300 a month) and time already used.
const char kCatalogo[] =
    "INSERT INTO esquemas (ID_ESQ, NOM) VALUES (1, 'tarde'), (2, 'noche');"
    "INSERT INTO franjas (dia, id_esq, acceso, franja_ini, franja_fin) VALUES "
    "(2, 1, 0, 32400, 50400), (2, 1, 0, 50400, 64800), (2, 2, 0, 72000, 79200), "
    "(2, 2, 0, 79200, 0), (3, 2, 0, 0, 3600), (2, 2, 1, 0, 86399), (2, 2, 0, 43200, 43200);"
    "INSERT INTO limites (id, cod, lim_dia_0, lim_dia_1, lim_dia_2, lim_dia_3, lim_dia_4, "
    "lim_dia_5, lim_dia_6, lim_sem, lim_men, act_lim_dia) VALUES "
    "(1, 'hora', 60, 60, 60, 60, 60, 60, 60, 0, 0, 1), (2, 'corto', 30, 30, 30, 30, 30, 30, 30, 120, 300, 1);"
    "INSERT INTO puestos (npuesto, ip, host) VALUES (1, '127.0.0.1', 'uno'), (2, '127.0.0.2', 'dos'), "
    "(3, '127.0.0.3', ''), (4, '', 'cuatro');"
    "UPDATE opciones SET cad_cue = 0, dias_cad_cue = 30, alarmaprepago = 300, ping = 5;"
    "INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA, SALDOTI_MOV_BONO) VALUES "
    "('eva', 0, :hoy, 3600, 3000), ('mar', 0, :hoy - 1, 3600, 6000), ('mar', 1, :hoy, 0, NULL);"
    "CREATE TABLE cuentas_inicio AS SELECT * FROM cuentas;"
    "CREATE TABLE movcuentas_inicio AS SELECT * FROM movcuentas;";

struct Uso {
    const char *cuenta;
    const char *tipo;
};
const Uso kUsos[] = {{"ana", "2"}, {"luis", "0"}, {"eva", "1"}, {"o'brien", "2"}};

struct Entorno {
    QTemporaryDir carpeta;
    ManualClock reloj{QDateTime(kMiercoles, QTime(10, 0))};
    TDatos datos;
    TSala sala;
    TCuentas cuentas{datos};
    TSupervision supervision{sala, datos, cuentas};
    TLoginPuesto login{sala, datos, cuentas};
    TManejadorPuesto manejador{sala, login, supervision};
    QString registro;
    long entradas = 0;
};

Entorno *entorno = nullptr;

[[noreturn]] void abortar(const QString &texto)
{
    std::fprintf(stderr, "fuzz_mensaje_puesto: %s\n", qPrintable(texto));
    std::abort();
}

void exec(Database &db, const char *sql)
{
    const QString hoy = QString::number(DayNumber::fromDate(kMiercoles));
    if (!db.execScript(QString::fromUtf8(sql).replace(QStringLiteral(":hoy"), hoy)))
        abortar(db.lastError());
}

void preparar(Entorno &e)
{
    if (!e.carpeta.isValid() || !QDir(e.carpeta.path()).mkpath(QStringLiteral("database")))
        abortar(QStringLiteral("no program folder"));
    qputenv("MENHIRVISTA_DIR", QFile::encodeName(e.carpeta.path()));
    QString error;
    const QString fichero = e.carpeta.path() + QStringLiteral("/database/Orvel.mdb");
    if (!Schema::createDatabase(fichero, QStringLiteral("clave"), QStringLiteral("admin"), &error, 1000))
        abortar(error);
    Clock::set(&e.reloj);
    if (e.datos.conectar(QStringLiteral("Orvel.mdb"), QStringLiteral("clave")) != Database::OpenResult::Ok)
        abortar(e.datos.ultimoError());
    // Speed only: the handling is the same whatever the journal does.
    exec(e.datos.db(), "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;");
    exec(e.datos.db(), kCuentas);
    exec(e.datos.db(), kCatalogo);
    if (!e.cuentas.cargar_listas(&error))
        abortar(error);
    e.sala.operador = QStringLiteral("ADMIN");
    TRegistroPuestos registro(e.sala, e.datos);
    if (!registro.cargar_puestos(false, &error))
        abortar(error);
    e.registro = RegistroActividad::fichero_del_dia(kMiercoles);
}

// The station as the input's first bytes leave it.
void disponer(TTareaCliente &p, quint8 estado, quint8 guardado, quint8 marcas)
{
    const Uso &uso = kUsos[(estado >> 4) % 4];
    p.estado_puesto = (estado & 15) % 9;
    p.estado_guardado = guardado % 9;
    p.poner_orden(ORDEN_PING);
    p.tiempo_ms = 125000;
    p.segundos_concedidos = 600;
    p.segundos_cobrados = 0;
    p.credito_segundos = 3600;
    p.resincronizar = false;
    p.aviso_tiempo = marcas & 2;
    p.cuenta_sesion = (marcas & 1) ? QString::fromUtf8(uso.cuenta) : QString();
    p.tipo_cuenta = (marcas & 1) ? QLatin1String(uso.tipo) : QLatin1String();
    p.pass_sesion = (marcas & 1) ? QStringLiteral("uno") : QString();
    p.login_cambio_pass = (marcas & 4) ? QStringLiteral("nuevo") : QString();
    p.chat_entrante.clear();
    p.restaurar_capas(0);
    if (!p.cuenta_sesion.isEmpty())
        entorno->sala.agregar_cuenta_activa(p.cuenta_sesion);
}

// Puts back what the last input changed.
void restaurar(Entorno &e, int cambiosAntes)
{
    e.sala.vaciar_cuentas_activas();
    if (sqlite3_total_changes(e.datos.db().handle()) != cambiosAntes) {
        exec(e.datos.db(),
             "DELETE FROM cuentas; INSERT INTO cuentas SELECT * FROM cuentas_inicio; "
             "DELETE FROM movcuentas; INSERT INTO movcuentas SELECT * FROM movcuentas_inicio;");
    }
    if (++e.entradas % 4096 == 0)
        QFile::remove(e.registro);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    entorno = new Entorno;
    preparar(*entorno);
    std::atexit([] {
        delete entorno;
        entorno = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    Entorno &e = *entorno;
    const int cambiosAntes = sqlite3_total_changes(e.datos.db().handle());
    e.reloj.setNow(QDateTime(kMiercoles, QTime(0, 0)).addSecs((data[2] >> 3) * 2731));

    const QByteArray bytes(reinterpret_cast<const char *>(data) + 3, qsizetype(size - 3));
    const Protocolo::Mensaje mensaje = Protocolo::partir_mensaje(bytes);
    TTareaCliente *puesto = nullptr;
    {
        auto bloqueo = e.sala.lista_puestos.bloquear();
        for (TTareaCliente *p : bloqueo) {
            if (p->direccion == mensaje.identidad2 || p->direccion == mensaje.identidad1) {
                puesto = p;
                break;
            }
        }
        if (!puesto)
            puesto = bloqueo.puestos().first();
        disponer(*puesto, data[0], data[1], data[2]);
        puesto->carga_recibida = mensaje.carga;
        e.manejador.procesar_respuesta(*puesto);
    }
    e.reloj.advance(1000);
    e.supervision.TimerPuestosTimer();
    puesto->componer();
    const QByteArray envio = Protocolo::bytes_envio(puesto->texto_saliente);
    if (envio.isEmpty() || envio.back() != '\r')
        abortar(QStringLiteral("a send without its CR"));
    restaurar(e, cambiosAntes);
    return 0;
}
