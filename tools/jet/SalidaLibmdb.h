#pragma once

#include <QByteArray>
#include <QString>

// What libmdb writes to the error output while the importer runs. libmdb tells there, and only
// there, of a page it could not read or memory it could not get, and then goes on with what it
// has: every line it writes is taken as a failure of the import.
class SalidaLibmdb
{
public:
    SalidaLibmdb() = default;
    ~SalidaLibmdb();
    SalidaLibmdb(const SalidaLibmdb &) = delete;
    SalidaLibmdb &operator=(const SalidaLibmdb &) = delete;

    // From now on the error output (descriptor 2) goes to a pipe read here; the importer's own
    // lines go to propia(), the former error output. False when the pipe cannot be made.
    bool desviar();
    int propia() const { return m_propia; }

    // The first line libmdb has written so far (empty while it has written none). libmdb never
    // waits on the pipe: what does not fit in it is dropped.
    QString linea();
    // libmdb said it ran out of memory.
    bool sinMemoria() const { return m_texto.contains("Out of memory"); }

private:
    int m_propia = 2;
    int m_lectura = -1;
    QByteArray m_texto;   // the start of what it wrote, bounded
};
