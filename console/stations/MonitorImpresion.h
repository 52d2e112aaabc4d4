#pragma once

#include "Trabajo.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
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
// of a confirmed job. The window draws the lists after every cambiado().
class TMonitorImpresion : public QObject
{
    Q_OBJECT
public:
    TMonitorImpresion(TSala &sala, TCuentas &cuentas, TDatos &datos, QObject *parent = nullptr);
    ~TMonitorImpresion() override;

    // Takes the jobs and confirmations of the stations' messages.
    void escuchar(TManejadorPuesto &manejador);

    // The printers of impresoras while opciones.Activar_Monitor is set, in table order; a
    // printer no longer there leaves with its held jobs. Printed jobs stay.
    bool cargar_impresoras(QString *error = nullptr);

    const QList<TImpresora> &lista_impresoras() const { return m_impresoras; }
    // Held and printed jobs in order of arrival.
    QList<TTrabajo *> lista_trabajos() const;
    QList<TTrabajo *> trabajos_de(const QString &impresora) const;
    QList<TTrabajo *> impresos() const;

    // Window-thread steps of a station's IMPPAU and IMPCON (the list is held by the caller).
    void trabajo_recibido(TTareaCliente &puesto, const Protocolo::Imppau &mensaje);
    void trabajo_confirmado(TTareaCliente &puesto, const Protocolo::Impcon &mensaje);

    TTrabajo *agregar_trabajo(const TTrabajo &trabajo);
    // Queues IMPCON action 2 when the record's print credit is unlimited or covers the job.
    bool liberar_trabajo(TTareaCliente &puesto, const TTrabajo &trabajo);
    // Queues IMPCON with the job's accion_puesto and drops the job.
    void quitar_trabajo(TTareaCliente &puesto, TTrabajo *trabajo);

    // The operator's actions on a held job.
    enum class Liberacion { Liberado, SinPuesto, NoUsuario, NoCredito };
    // Whether the job's station still has the job's account (checked before the question).
    Liberacion comprobar_usuario(const TTrabajo *trabajo);
    Liberacion imprimir(TTrabajo *trabajo, bool con_resumen);
    void cancelar(TTrabajo *trabajo);
    void cancelar_todos(const QString &impresora);
    // On printed jobs.
    void reimprimir(TTrabajo *trabajo);
    void eliminar(TTrabajo *trabajo);
    void eliminar_todos();

    // Prints a job's summary sheet; set by the window. Runs after the station's message has
    // been handled, never inside it.
    std::function<bool(const TTrabajo &trabajo, QString *error)> imprimir_resumen;

    // The job's line in the tree.
    static QString texto_trabajo(const TTrabajo &trabajo, const LanguageFile &idioma);

signals:
    // The lists changed; nuevo: the job just added (selected), else nullptr.
    void cambiado(TTrabajo *nuevo);
    // A failure of a charge, the log or a summary, for the operator (after the step).
    void error(const QString &texto);

private:
    TTrabajo *confirmado(qint32 puesto, const QString &impresora, qint32 id) const;
    void cobrar_copias(const TTrabajo &trabajo, qint64 copias);
    void trabajo_impreso(TTrabajo *trabajo);
    void avisar(const QString &texto);
    void quitar(TTrabajo *trabajo);

    TSala &m_sala;
    TCuentas &m_cuentas;
    TDatos &m_datos;
    std::unique_ptr<LanguageFile> m_idioma;
    QList<TImpresora> m_impresoras;
    std::vector<std::unique_ptr<TTrabajo>> m_trabajos;
};
