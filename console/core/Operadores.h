#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Database;

// The rows of operadores as the operators editor reads and writes them. The password is
// stored hashed; the rights are the 39 columns of the editor's list, in its order (EDITCAT
// is never written, so a new operator gets its default).
namespace Operadores {

// The column of each item of the rights list.
const QStringList &columnas();

struct TOperador
{
    qint64 id = 0;
    QString nombre;
    QList<bool> derechos;   // one per columnas()
};

// Whether an operator of that name exists, letter case ignored.
bool existe(Database &db, const QString &nombre);
bool leer(Database &db, qint64 id, TOperador *operador);
bool insertar(Database &db, const QString &nombre, const QString &pass, const QList<bool> &derechos);
// An empty pass keeps the stored one; derechos null leaves the rights as they are.
bool actualizar(Database &db, qint64 id, const QString &pass, const QList<bool> *derechos);
bool borrar(Database &db, qint64 id);

} // namespace Operadores
