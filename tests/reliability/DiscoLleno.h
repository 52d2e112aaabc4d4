#pragma once

// A full disk for the reliability tests: a small file system of its own mounted on a folder
// (root only), a file that fills it to its last byte, and a fill that lands on one chosen
// statement of a transaction.

#include "Database.h"

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include <sys/mount.h>

// A mount (a small tmpfs, or a bind mount of a file or folder) for as long as the object lives.
class Montaje
{
public:
    Montaje() = default;
    Montaje(const Montaje &) = delete;
    Montaje &operator=(const Montaje &) = delete;

    bool tmpfs(const QString &carpeta, const char *opciones)
    {
        return montar("tmpfs", carpeta, "tmpfs", 0, opciones);
    }
    // origen seen at destino; read-only when pedido.
    bool enlazar(const QString &origen, const QString &destino, bool soloLectura)
    {
        if (!montar(QFile::encodeName(origen), destino, nullptr, MS_BIND, nullptr))
            return false;
        if (soloLectura && ::mount(nullptr, m_ruta.constData(), nullptr,
                                   MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        return true;
    }
    QString error() const { return m_error; }
    ~Montaje()
    {
        if (!m_ruta.isEmpty())
            ::umount2(m_ruta.constData(), MNT_DETACH);
    }

private:
    bool montar(const QByteArray &origen, const QString &destino, const char *tipo,
                unsigned long opciones, const char *datos)
    {
        const QByteArray ruta = QFile::encodeName(destino);
        if (::mount(origen.constData(), ruta.constData(), tipo, opciones, datos) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_ruta = ruta;
        return true;
    }

    QByteArray m_ruta;
    QString m_error;
};

// Writes to relleno (opened for writing) until its file system has not one byte left.
inline void llenar_disco(QFile &relleno)
{
    for (const QByteArray &bloque : {QByteArray(4096, 'x'), QByteArray(512, 'x'), QByteArray(1, 'x')}) {
        while (relleno.write(bloque) == bloque.size() && relleno.flush()) {
        }
    }
}

// Fills the disk through the file relleno just before statement `en` (0: its BEGIN
// IMMEDIATE) of the first write transaction, begun while armar() holds, that has that many.
class LlenadoEnSentencia
{
public:
    LlenadoEnSentencia(Database &db, int en, QString relleno, std::function<bool()> armar)
        : m_en(en), m_relleno(std::move(relleno)), m_armar(std::move(armar))
    {
        sqlite3_trace_v2(db.handle(), SQLITE_TRACE_STMT, &LlenadoEnSentencia::traza, this);
    }
    LlenadoEnSentencia(const LlenadoEnSentencia &) = delete;
    LlenadoEnSentencia &operator=(const LlenadoEnSentencia &) = delete;

    // Called once the disk is full.
    std::function<void()> lleno;

private:
    static int traza(unsigned, void *contexto, void *, void *x)
    {
        auto *yo = static_cast<LlenadoEnSentencia *>(contexto);
        const char *sql = static_cast<const char *>(x);
        if (yo->m_hecho || !sql)
            return 0;
        if (yo->m_visto < 0) {
            if (std::strncmp(sql, "BEGIN IMMEDIATE", 15) != 0 || !yo->m_armar())
                return 0;
            yo->m_visto = 0;
        }
        if (yo->m_visto++ == yo->m_en) {
            yo->m_hecho = true;
            QFile relleno(yo->m_relleno);
            if (relleno.open(QIODevice::WriteOnly))
                llenar_disco(relleno);
            if (yo->lleno)
                yo->lleno();
        } else if (std::strncmp(sql, "COMMIT", 6) == 0 || std::strncmp(sql, "ROLLBACK", 8) == 0) {
            yo->m_visto = -1;   // ended before statement en: the next armed one counts
        }
        return 0;
    }

    int m_en;
    int m_visto = -1;
    bool m_hecho = false;
    QString m_relleno;
    std::function<bool()> m_armar;
};
