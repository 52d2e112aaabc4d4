#pragma once

#include "URegistroActividad.h"
#include "Uclient.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class TCuentas;
class TDatos;
class TSala;

// The one-second supervision tick: counts every use, raises the low-time alarm, ends prepaid
// uses whose time ran out, resumes stopped counters, and logs and charges every use that
// ended. It notices each change that a message or an action made by comparing a record's
// state with its saved state. Each tick writes in one transaction the ends it charges, the row
// of every record whose state changed and, while a use counts, the moment it counted up to
// (supervision.vivo_hasta), so that a restart counts each running use up to the last tick.
// Its writes never wait for another program's lock on the window thread: while one holds the
// database they fail at once, the records keep what they hold, and the next tick tries again.
// They are put off the same way, without a word, while a bulk write of the console's own runs
// (BulkWrite), and wait for the part being read while it reads in parts (PartedRead).
class TSupervision : public QObject
{
    Q_OBJECT
public:
    TSupervision(TSala &sala, TDatos &datos, TCuentas &cuentas, QObject *parent = nullptr);

    // Handler of TimerPuestos.
    void TimerPuestosTimer();

    // Charges the end of a use of an account: the seconds used beyond ya_cobrados, which an
    // earlier charge of the same use (a deactivation) covered. Returns the seconds charged
    // now. An account with time credit is charged from the balance it holds when the charge
    // is written, never from the credit a record or row kept (TCuentas::Cobrar_TiempoCuenta).
    // The login leaves the logins in use once its charge is written, unless liberar_login is
    // false (the use goes on). Inside cobrar_y_guardar the charge is part of its transaction;
    // called on its own, a charge the database refuses is kept and tried again at every tick
    // until it is written, exactly once.
    qint32 cobrar_sesion(const QString &login, const QString &puesto, const QString &tipo,
                         qint64 segundos, qint32 concedidos, qint32 ya_cobrados = 0,
                         bool liberar_login = true);

    // Charges not yet written.
    int cargos_pendientes() const { return int(m_pendientes.size()); }

    // Runs cambio, which charges or ends the station's use, and writes the station's row in
    // the same transaction: a console that dies after a charge never finds the use still open
    // in its row, to charge it again after the restart, and the row is never cleared without
    // its charge. When any statement of it fails (a full disk) nothing is written: the record
    // gets back what the use held, so the next tick ends and charges it again. Log lines of
    // the end are written once it is committed.
    void cobrar_y_guardar(TTareaCliente &puesto, const std::function<void()> &cambio);

    // A use that ended (free while the state the tick noted still holds the use, also beneath
    // a deactivation or administrator mode) is logged, charged and cleared now, as the tick
    // would do. An action or administrator mode runs this first, so that its login is free at
    // once.
    void terminar_uso(TTareaCliente &puesto);

    // A use ended between two ticks (a station's logout, the operator's close, its time run
    // out): once the step that ended it has returned, every end not yet written is logged,
    // charged, cleared and written in one transaction, and only then is each station told that
    // it is free. Ends the database refuses wait for the next tick.
    void fin_recibido();
    void guardar_fines();

    // Whether the grid's row is selected (the grid answers; none is selected without it).
    std::function<bool(int posicion)> fila_seleccionada;

signals:
    // A chat text from a station, for the conversation queue.
    void mensaje_recibido(int num_puesto, const QString &texto);
    // Older chat texts of a station dropped before the hand-over (a flood), before its texts.
    void mensajes_descartados(int num_puesto, qint64 cuantos);
    // The selected stations changed: the supervision actions must be re-evaluated.
    void refrescar_acciones();
    // A log line, a charge or a row could not be written.
    void error(const QString &texto);
    // Charges and rows that had failed are all written again.
    void recuperado();
    // A tick has ended (the station list is free again).
    void ciclo_terminado();

private:
    struct Cargo {
        QString login;
        QString concepto;
        qint32 usados = 0;
        bool conSaldo = false;
        bool liberar = true;
    };

    using Evento = RegistroActividad::Suceso;
    // What one record's step of a transaction holds while it runs.
    struct Unidad {
        QList<Cargo> cargos;
        QList<Evento> eventos;
        bool fallo = false;
        QString error;
    };
    // One record's step: its change (an end, a charge; none to write only the row), then its row.
    struct Paso {
        TTareaCliente *puesto = nullptr;
        std::function<void()> cambio;
        TTareaCliente::Uso antes;
        Unidad unidad;
        bool hecho = false;
    };

    void tick(TTareaCliente &p, qint64 ahora, bool &refrescar);
    // The ends met by the walk, the rows whose state changed and, while a use counts, the
    // moment counted up to, in one transaction.
    void guardar_tick(const QList<TTareaCliente *> &puestos, bool contando);
    static bool termino(const TTareaCliente &p);
    Paso paso_de_fin(TTareaCliente &p);
    // Runs the steps in one transaction; when the database refuses a statement, again with each
    // step in a savepoint of its own, so that the others are written. A step not written gives
    // its record back what it held. vivo_hasta (ms since 1970, UTC; 0 none) is stored with them.
    void escribir_pasos(QList<Paso> &pasos, qint64 vivo_hasta);
    bool aplicar(Paso &paso, qint64 desfase);
    void deshacer(Paso &paso);
    void fin_de_uso(TTareaCliente &p, quint8 guardado);
    void registrar(const TTareaCliente &p, int codigo, int modo, qint64 numero);
    void escribir_eventos(const QList<Evento> &eventos);
    void limpiar_uso(TTareaCliente &p);
    bool escribir(const Cargo &cargo, QString *error);
    void reintentar_pendientes();
    // The work that keeps trying: the ends of uses with their charges, and the rows the tick
    // writes. avisar() reports a failure of it, right after the failure (another program's
    // lock is told by one text, whatever met it), recuperar() its next success; recuperado()
    // comes once none is failing any more.
    enum Trabajo : quint8 { Cargos = 1, Filas = 2 };
    void avisar(const QString &texto, Trabajo trabajo);
    void recuperar(Trabajo trabajo);
    void seleccionado(const TTareaCliente &p, bool &refrescar) const;

    TSala &m_sala;
    TDatos &m_datos;
    TCuentas &m_cuentas;
    QList<Cargo> m_pendientes;
    Unidad *m_enCurso = nullptr;
    // While the tick walks the stations, the lines it logs, written together after the walk.
    QList<Evento> *m_lineasTick = nullptr;
    quint8 m_fallando = 0;
    // The ends the walk met, written after it.
    QList<TTareaCliente *> m_fines;
    bool m_finesPedidos = false;
    qint64 m_umbralAlarmaMs = 0;
};
