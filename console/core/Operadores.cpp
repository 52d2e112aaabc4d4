/*
 * Reads and writes rows of the operadores table for the operators editor. columnas lists the
 * rights columns in a fixed order, and leer, insertar and actualizar build their SQL from it, so
 * the i-th bool of derechos always pairs with the i-th column. Passwords go through
 * PasswordHash::hash before they are stored.
 */
#include "Operadores.h"

#include "Database.h"
#include "PasswordHash.h"

namespace Operadores {

const QStringList &columnas()
{
    // Built once on first use; holds 39 names.
    static const QStringList c = {
        QStringLiteral("CONFPUE"),   QStringLiteral("GRUPOS"),      QStringLiteral("DETCONT"),
        QStringLiteral("APAGA1"),    QStringLiteral("APAGA2"),      QStringLiteral("APAGA3"),
        QStringLiteral("APAGATODOS"), QStringLiteral("DESACTIVA"),  QStringLiteral("ACTIVA"),
        QStringLiteral("DESADM"),    QStringLiteral("OCULARO"),     QStringLiteral("CONFOP"),
        QStringLiteral("CONFCUE"),   QStringLiteral("CONFESQ"),     QStringLiteral("CONFCON"),
        QStringLiteral("CONFBON"),   QStringLiteral("CONFBONCOPIAS"), QStringLiteral("CONFTIC"),
        QStringLiteral("CONFPRINTER"), QStringLiteral("CONFLOGS"),  QStringLiteral("CUEADD"),
        QStringLiteral("CUEMOD"),    QStringLiteral("CUEELI"),      QStringLiteral("READTAR"),
        QStringLiteral("RECORDTAR"), QStringLiteral("IMPLOGPAS"),   QStringLiteral("PRINTLABEL1"),
        QStringLiteral("CUECRE"),    QStringLiteral("CUECOP"),      QStringLiteral("CUEGES"),
        QStringLiteral("CUEIMP"),    QStringLiteral("MODFECHACAD"), QStringLiteral("DELCUECAD"),
        QStringLiteral("LISTACT"),   QStringLiteral("LISTCUE"),     QStringLiteral("LISTMOV"),
        QStringLiteral("INFESTPUE"), QStringLiteral("INFESTCLI"),   QStringLiteral("DISINFORMES"),
    };
    return c;
}

bool existe(Database &db, const QString &nombre)
{
    // A matching row yields 1 and no row yields null.
    return !db.scalar(QStringLiteral("SELECT 1 FROM operadores WHERE NOMBRE = ?"), {nombre}).isNull();
}

bool leer(Database &db, qint64 id, TOperador *operador)
{
    // NOMBRE and ID come first, so the rights start at result column 2.
    Statement q = db.query(QStringLiteral("SELECT ID, NOMBRE, ") + columnas().join(QLatin1String(", "))
                               + QStringLiteral(" FROM operadores WHERE ID = ?"),
                           {id});
    if (!q.next())
        return false;
    operador->id = q.intValue(0);
    operador->nombre = q.text(1);
    // Cleared first so the list ends with exactly one entry per column.
    operador->derechos.clear();
    for (int i = 0; i < columnas().size(); ++i)
        operador->derechos << q.boolValue(i + 2);
    return true;
}

bool insertar(Database &db, const QString &nombre, const QString &pass, const QList<bool> &derechos)
{
    QVariantList valores = {nombre, PasswordHash::hash(pass)};
    for (int i = 0; i < columnas().size(); ++i)
        valores << (derechos.value(i) ? 1 : 0);
    // With 39 columns this makes 39 placeholders, plus the two for NOMBRE and PASS: 41 in all.
    const QString marcas = QStringLiteral(", ?").repeated(int(columnas().size()));
    return db.exec(QStringLiteral("INSERT INTO operadores (NOMBRE, PASS, ") + columnas().join(QLatin1String(", "))
                       + QStringLiteral(") VALUES (?, ?") + marcas + QStringLiteral(")"),
                   valores);
}

bool actualizar(Database &db, qint64 id, const QString &pass, const QList<bool> *derechos)
{
    QStringList sets;
    QVariantList valores;
    // An empty pass leaves PASS out of the update, so the stored hash stays.
    if (!pass.isEmpty()) {
        sets << QStringLiteral("PASS = ?");
        valores << PasswordHash::hash(pass);
    }
    if (derechos) {
        for (int i = 0; i < columnas().size(); ++i) {
            sets << columnas().at(i) + QStringLiteral(" = ?");
            valores << (derechos->value(i) ? 1 : 0);
        }
    }
    // Nothing to change: true without touching the database.
    if (sets.isEmpty())
        return true;
    // The id goes last to match the WHERE placeholder.
    valores << id;
    return db.exec(QStringLiteral("UPDATE operadores SET ") + sets.join(QLatin1String(", "))
                       + QStringLiteral(" WHERE ID = ?"),
                   valores);
}

bool borrar(Database &db, qint64 id)
{
    return db.exec(QStringLiteral("DELETE FROM operadores WHERE ID = ?"), {id});
}

} // namespace Operadores
