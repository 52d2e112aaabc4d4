#pragma once

#include "TrabajosGuardados.h"
#include "Trabajo.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class LanguageFile;
class TCuentas;
class TDatos;
class TManejadorPuesto;
class TSala;
class TTareaCliente;
namespace Protocolo {
struct Imppau;
struct Impcon;
}

// One monitored printer (a row of impresoras).
struct TImpresora
{
    QString nombre_impresora;
    bool configurada = false;
};

// The print monitor without its window: the monitored printers, the held and printed jobs,
// the automatic decision on each job a station reports, the operator's actions, and the charge
// of a confirmed job. Every job is kept in the database as well, so that it outlives a
// restart: the jobs a turn of the window thread brings are written together, before any of
// them is released; the confirmations of a turn are charged and their jobs marked printed
// together, in one transaction at the end of the turn (each in a savepoint of its own only when
// the database refuses one), and a job moves to the printed list once its charge is written. A
// station holds at most kMaxEnEspera jobs waiting; the printed list keeps the jobs printed
// today, at most kMaxImpresos, the oldest leaving first. Its writes never wait for another
// program's lock: while one holds the database, what the turns leave waits in memory (the
// releases with it) and is written at the first tick after the lock is gone. The window
// follows each change by its signals.
class TMonitorImpresion : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxEnEspera = 50;
    static constexpr int kMaxImpresos = 500;

    TMonitorImpresion(TSala &sala, TCuentas &cuentas, TDatos &datos, QObject *parent = nullptr);
    ~TMonitorImpresion() override;

    // Takes the jobs and confirmations of the stations' messages, and writes what they left at
    // the end of each turn.
    void escuchar(TManejadorPuesto &manejador);

    // The printers of impresoras while opciones.Activar_Monitor is set, in table order; a
    // printer no longer there leaves with its held jobs. Printed jobs stay. The first call
    // also reads the jobs kept in the database.
    bool cargar_impresoras(QString *error = nullptr);

    const QList<TImpresora> &lista_impresoras() const { return m_impresoras; }
    // Held jobs, then printed jobs, each in their order.
    QList<TTrabajo *> lista_trabajos() const;
    QList<TTrabajo *> trabajos_de(const QString &impresora) const;
    QList<TTrabajo *> impresos() const;

    // Window-thread steps of a station's IMPPAU and IMPCON (the list is held by the caller).
    void trabajo_recibido(TTareaCliente &puesto, const Protocolo::Imppau &mensaje);
    void trabajo_confirmado(TTareaCliente &puesto, const Protocolo::Impcon &mensaje);

    TTrabajo *agregar_trabajo(const TTrabajo &trabajo);

    // The operator's actions on a held job. ColaLlena: the station has too many commands
    // waiting; the job stays held and the room has told it.
    enum class Liberacion { Liberado, SinPuesto, NoUsuario, NoCredito, ColaLlena };
    // Queues IMPCON action 2 when the record's print credit is unlimited or covers the job;
    // the job is then released (TTrabajo::liberado).
    Liberacion liberar_trabajo(TTareaCliente &puesto, TTrabajo &trabajo);
    // Queues IMPCON with the held job's accion_puesto and drops the job; false, and the job
    // stays, when it is printed or the station takes no more commands.
    bool quitar_trabajo(TTareaCliente &puesto, TTrabajo *trabajo);

    // Whether the job's station still has the job's account (checked before the question).
    Liberacion comprobar_usuario(const TTrabajo *trabajo);
    Liberacion imprimir(TTrabajo *trabajo, bool con_resumen);
    // False when the job is no longer held (printed meanwhile), or its cancel could not be
    // queued: nothing is sent.
    bool cancelar(TTrabajo *trabajo);
    void cancelar_todos(const QString &impresora);
    // On printed jobs.
    void reimprimir(TTrabajo *trabajo);
    void eliminar(TTrabajo *trabajo);
    void eliminar_todos();

    // What another program's lock left unwritten, or a bulk write put off, is tried again (after
    // each supervision tick).
    void reintentar();

    // Prints a job's summary sheet; set by the window. Runs after the station's message has
    // been handled, never inside it.
    std::function<bool(const TTrabajo &trabajo, QString *error)> imprimir_resumen;

    // The job's line in the tree.
    static QString texto_trabajo(const TTrabajo &trabajo, const LanguageFile &idioma);

signals:
    // A held job, listed last under its printer; it is the one to select.
    void agregado(TTrabajo *trabajo);
    // A held job was released (its release queued for its station), or is held again.
    void liberacion(TTrabajo *trabajo);
    // A held job moved to the end of the printed list.
    void pasado_a_impresos(TTrabajo *trabajo);
    // A job leaves the lists; it is freed once the signal has returned.
    void quitado(TTrabajo *trabajo);
    // Every held job of a printer left at once.
    void impresora_vaciada(const QString &impresora);
    // Every printed job left at once.
    void impresos_vaciados();
    // The printers changed: everything is drawn again.
    void cambiado();
    // A failure of a charge, the log, the stored jobs or a summary, for the operator (after
    // the step).
    void error(const QString &texto);

private:
    using Propio = std::unique_ptr<TTrabajo>;

    TTrabajo *confirmado(qint32 puesto, const QString &impresora, qint32 id) const;
    // Whom a job's copies are charged to: the account, and its station record while it is in
    // use with the print credit the record had; cobrar false when nothing is charged
    // (anonymous, unlimited, no print credit). The charge is taken from the stored balance.
    struct Cobro {
        bool cobrar = false;
        TTareaCliente *en_uso = nullptr;
        qint32 credito = 0;
    };
    // False on a database failure.
    bool preparar_cobro(const TTrabajo &trabajo, Cobro &cobro, QString *error);
    // The charge inside the caller's transaction (desfase: TRegistroPuestos::desfase_reloj()).
    bool cobrar_copias(const TTrabajo &trabajo, const Cobro &cobro, qint64 desfase, QString *error);
    // A confirmation of the turn, while its charge is written.
    struct Confirmado {
        TTrabajo *trabajo = nullptr;
        bool primera = false;
        Cobro cobro;
        // Whom to charge is known (the database answered).
        bool preparado = false;
        bool hecho = false;
        QString fallo;
    };
    // Charges the job (when it is charged) and marks it printed, inside the caller's transaction.
    bool cobrar_confirmado(Confirmado &c, qint32 dia, qint64 desfase);
    // Gives the record's credit back: nothing of the confirmation was written.
    static void deshacer(Confirmado &c);
    // The turn's confirmations, in one transaction with what else the turn left.
    void escribir_confirmados();
    void pasar_a_impresos(TTrabajo *trabajo, qint32 dia, bool primera);
    void leer_guardados();
    // Printed jobs that leave for the day (a day number) and the bound, oldest first, when the
    // jobs nuevos are printed that day (held ones join the end of the list); none of nuevos
    // leaves.
    std::vector<TTrabajo *> sobrantes(qint32 dia, const std::vector<TTrabajo *> &nuevos) const;
    // What the turn changed and has not written yet (jobs added, rows of jobs that left, jobs
    // confirmed): written in one transaction at the end of the turn; then the releases that
    // waited for them are sent. guardar_filas leaves the confirmations for the turn's end.
    void pedir_guardado();
    void guardar_pendientes();
    void guardar_filas();
    bool escribir_pendientes(QString *error);
    void pendientes_escritos(bool ok);
    void avisar(const QString &texto);
    // A write met another program's lock, or a bulk write runs: what waits stays for reintentar().
    void esperar_desbloqueo();
    void guardado(bool ok, const QString &error);
    // The job's release queued for its station, or not: kept, stored and shown.
    void marcar_liberado(TTrabajo *trabajo, bool liberado);
    Propio soltar(TTrabajo *trabajo);
    void quitar(TTrabajo *trabajo);
    void indexar(TTrabajo *trabajo);

    TSala &m_sala;
    TCuentas &m_cuentas;
    TDatos &m_datos;
    TTrabajosGuardados m_guardados;
    std::unique_ptr<LanguageFile> m_idioma;
    QList<TImpresora> m_impresoras;
    std::vector<Propio> m_retenidos;
    std::deque<Propio> m_impresos;
    // Station, printer and job number to the jobs that bear them.
    QMultiHash<QString, TTrabajo *> m_indice;
    QHash<qint32, int> m_en_espera;
    std::vector<TTrabajo *> m_por_guardar;
    // Printed, and its mark not written: true the first time (it went last in the printed list).
    std::vector<std::pair<TTrabajo *, bool>> m_por_marcar;
    // Confirmed in this turn, in order; charged and moved to the printed list at its end.
    std::vector<TTrabajo *> m_confirmados;
    QList<qint64> m_por_borrar;
    std::vector<TTrabajo *> m_por_liberar;
    bool m_guardado_pedido = false;
    bool m_bloqueada = false;
    quint64 m_serie = 0;
    bool m_leidos = false;
    // The last failure of the stored jobs, told once until a write succeeds.
    QString m_fallo_guardado;
};
