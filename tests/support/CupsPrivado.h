#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

// A print server of the test's own: cupsd with its configuration in a temporary folder,
// listening on a socket there, with only the socket backend. While it runs CUPS_SERVER names
// it, so libcups and lpadmin talk to it and to nothing else. Run as root, cupsd hands each job
// to a backend run as lp; where lp cannot be switched to (a user namespace that maps only root,
// as unshare -r makes), it runs as lp in a user namespace of its own instead.
class CupsPrivado
{
public:
    CupsPrivado();
    ~CupsPrivado();

    // Why the daemon cannot run here (a missing binary); empty: it can.
    static QString no_disponible();

    bool arrancar(QString *error);
    void parar();
    // A raw queue sending to 127.0.0.1:puerto.
    bool crear_cola(const QString &nombre, quint16 puerto, QString *error = nullptr);
    bool quitar_cola(const QString &nombre, QString *error = nullptr);
    // The queue refuses new jobs, giving motivo (cupsreject), or takes them again (cupsaccept).
    bool rechazar(const QString &nombre, const QString &motivo, QString *error = nullptr);
    bool aceptar(const QString &nombre, QString *error = nullptr);
    // Titles of the jobs the server has kept (completed or not).
    QStringList titulos_trabajos();
    struct Trabajo {
        int id;
        QString titulo;
        int estado;   // ipp_jstate_t
    };
    // Every job the server has kept, in the order of their numbers.
    QList<Trabajo> trabajos();
    // The most bytes the server takes in one request (0: no limit): a request with a longer
    // body is cut off with "Request Entity Too Large". The server reloads its configuration.
    bool limitar_peticiones(qint64 bytes, QString *error);
    QString socket() const;
    // The server's error log so far.
    QString registro() const;
    // Why the server prints nothing more: its jobs held, stopped or aborted and its queues
    // stopped, with the last lines of its log; empty while its jobs can go on.
    QString sin_imprimir() const;
    // The server started last and still running; nullptr when none.
    static const CupsPrivado *activo();

private:
    bool escribir_configuracion();
    bool ejecutar(const QString &programa, const QStringList &args, QString *salida, QString *error);

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QByteArray m_servidorAnterior;
    bool m_habiaServidor = false;
    qint64 m_limite = 0;
};

// A printer on loopback: keeps the bytes of every connection, one entry per job.
class ReceptorImpresora : public QObject
{
    Q_OBJECT
public:
    ReceptorImpresora();
    quint16 puerto() const { return m_servidor.serverPort(); }
    // Waits (running the event loop) until n jobs have arrived whole; false at once, with
    // motivo() saying why, when the running print server can print nothing more.
    bool esperar(int n, int timeoutMs = 15000);
    QList<QByteArray> trabajos() const { return m_trabajos; }
    // Why the last wait ended before its jobs came; empty when it did not end so.
    QString motivo() const { return m_motivo; }

private:
    QTcpServer m_servidor;
    QList<QByteArray> m_trabajos;
    QString m_motivo;
};
