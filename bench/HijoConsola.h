#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// The console child of a bench, from the parent's side: this same program started with the
// console's arguments, its standard error passed through, its standard output read line by line.
class HijoConsola : public QObject
{
    Q_OBJECT
public:
    // nombre: the bench, the prefix of what it prints on standard error.
    explicit HijoConsola(const char *nombre) : m_nombre(nombre) {}

    // Starts the child and runs the event loop until the child ends or the run is given up.
    void ejecutar(const QStringList &argumentos);
    // Reads the whole lines the child has written and not yet read.
    void leer();
    // Gives the run up: kills the child and ends the event loop; the first reason stays.
    void abandonar(const QString &motivo);
    // The child ends when its standard input closes.
    void cerrarEntrada() { m_proceso.closeWriteChannel(); }
    // After ejecutar: false, with the reason on standard error, when the run was given up or the
    // child failed.
    bool terminoBien() const;

signals:
    // One line of the child, split at its blanks.
    void linea(const QList<QByteArray> &campos);

private:
    const char *m_nombre;
    QProcess m_proceso;
    QString m_fallo;
};
