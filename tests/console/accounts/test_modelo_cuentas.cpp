/*
 * Tests TModeloCuentas, the accounts grid model that reads rows in blocks of kBloque. SetUp
 * inserts a large shuffled set of accounts and keeps the ones of Tipo other than 9 in visibles.
 * comprobar sorts visibles with the comparators matching each order and checks the model
 * backwards, at random, and through fila_de, both on a model that has read rows and on a fresh
 * one. Other tests cover reopening, a failing query, the column contents and Spanish name order,
 * the last two with ColumnasCuentasTest's smaller data set.
 */
#include "ConnectedDatabase.h"

#include "ModeloCuentas.h"
#include "Umdatos.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// Enough accounts for the grid to read many blocks and drop the oldest ones.
constexpr int kCuentas = TModeloCuentas::kBloque * 70 + 17;

// Expected row of the grid: the login, and the name or a null QVariant for accounts without one.
struct Cuenta
{
    QString login;
    QVariant nombre;
};

class ModeloCuentasTest : public ::testing::Test
{
protected:
    ConnectedDatabase bd;
    // Accounts that should be listed, kept in insertion order; each check sorts its own copy.
    QList<Cuenta> visibles;

    void SetUp() override
    {
        // Fixed seed, so the shuffle and every row number are the same on each run.
        QRandomGenerator azar(7);
        QList<int> orden(kCuentas);
        std::iota(orden.begin(), orden.end(), 0);
        // Shuffled so that insertion order matches neither sort order.
        std::shuffle(orden.begin(), orden.end(), azar);
        Transaction unidad(bd.db());
        for (int i : orden) {
            // Logins of mixed case, names with many ties (some only in letter case) and a few
            // without a name (more than a block of them); every 13th account an access code, not listed.
            const QString login = (i % 2 ? QStringLiteral("u%1") : QStringLiteral("U%1")).arg(i, 6, 10, QLatin1Char('0'));
            QVariant nombre;
            // i % 5 == 0 leaves the name null. Names repeat every 40 numbers, and "Nombre" and
            // "NOMBRE" alternate, so many names tie or differ only in case.
            if (i % 5 != 0)
                nombre = (i % 3 ? QStringLiteral("Nombre %1") : QStringLiteral("NOMBRE %1")).arg(i % 40);
            const QString tipo = i % 13 == 0 ? QStringLiteral("9") : QStringLiteral("2");
            ASSERT_TRUE(bd.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Nombre, Tipo, Tarifa, Escritorio) "
                                                    "VALUES (?, ?, ?, 'T', ?)"),
                                     {login, nombre, tipo, i}))
                << bd.db().lastError().toStdString();
            // Tipo 9 accounts are left out of visibles, as the grid must not list them.
            if (tipo != QLatin1String("9"))
                visibles.append({login, nombre});
        }
        unidad.commit();
    }

    // Login order ignoring letter case.
    static bool antes_login(const Cuenta &a, const Cuenta &b)
    {
        return a.login.compare(b.login, Qt::CaseInsensitive) < 0;
    }
    // Nameless accounts first, then names ignoring case, with ties broken by login: "Nombre 3" and
    // "NOMBRE 3" fall back to their logins.
    static bool antes_nombre(const Cuenta &a, const Cuenta &b)
    {
        if (a.nombre.isNull() != b.nombre.isNull())
            return a.nombre.isNull();
        const int c = a.nombre.toString().compare(b.nombre.toString(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : antes_login(a, b);
    }

    void comprobar(TModeloCuentas::Orden orden)
    {
        QList<Cuenta> esperado = visibles;
        std::sort(esperado.begin(), esperado.end(), orden == TModeloCuentas::PorNombre ? antes_nombre : antes_login);
        TModeloCuentas modelo;
        modelo.setOrden(orden);
        QString error;
        ASSERT_TRUE(modelo.abrir(bd.datos, &error)) << error.toStdString();
        // One row per visible account.
        ASSERT_EQ(modelo.rowCount(), esperado.size());
        // Rows asked for from the end backwards, then at random: every block lands in place.
        for (int i = int(esperado.size()) - 1; i >= 0; --i)
            ASSERT_EQ(modelo.login(i), esperado[i].login) << "row " << i;
        QRandomGenerator azar(3);
        for (int k = 0; k < 600; ++k) {
            const int i = int(azar.bounded(int(esperado.size())));
            ASSERT_EQ(modelo.index(i, 0).data().toString(), esperado[i].login) << "row " << i;
            // A null name is read back as an empty string.
            ASSERT_EQ(modelo.index(i, 1).data(), esperado[i].nombre.isNull() ? QVariant(QString()) : esperado[i].nombre);
            // No kind names are set, so the kind column shows the raw Tipo "2".
            ASSERT_EQ(modelo.index(i, 2).data().toString(), QStringLiteral("2"));
        }
        // An index one past the last row gives no data.
        EXPECT_FALSE(modelo.index(int(esperado.size()), 0).data().isValid());
        // The place of an account, its login in any letter case: among the rows read, and
        // counted by a model that has read none.
        TModeloCuentas fresco;
        fresco.setOrden(orden);
        ASSERT_TRUE(fresco.abrir(bd.datos));
        for (int k = 0; k < 60; ++k) {
            // The first three lookups are the first row, the last row and the first row again; the
            // rest are random.
            const int i = k < 3 ? (k == 0 ? 0 : k == 1 ? int(esperado.size()) - 1 : 0)
                                : int(azar.bounded(int(esperado.size())));
            EXPECT_EQ(modelo.fila_de(esperado[i].login.toLower()), i) << esperado[i].login.toStdString();
            EXPECT_EQ(modelo.fila_de(esperado[i].login.toUpper()), i) << esperado[i].login.toStdString();
            EXPECT_EQ(fresco.fila_de(esperado[i].login.toUpper()), i) << esperado[i].login.toStdString();
        }
        // Runs only in name order; finds each place where a nameless account is followed by a
        // named one.
        for (int i = 0; orden == TModeloCuentas::PorNombre && i < int(esperado.size()); ++i) {
            // Where the accounts without a name end.
            if (esperado[i].nombre.isNull() && i + 1 < int(esperado.size()) && !esperado[i + 1].nombre.isNull()) {
                EXPECT_EQ(fresco.fila_de(esperado[i].login), i);
                EXPECT_EQ(fresco.fila_de(esperado[i + 1].login), i + 1);
            }
        }
        // i = 13 is Tipo 9; the lookup ignores case and still finds nothing.
        EXPECT_EQ(modelo.fila_de(QStringLiteral("U000013")), -1);   // an access code
        EXPECT_EQ(modelo.fila_de(QStringLiteral("NADIE")), -1);
        EXPECT_EQ(modelo.fila_de(QString()), -1);
    }
};

TEST_F(ModeloCuentasTest, RowsReadInBlocksMatchTheWholeQueryInLoginOrder)
{
    comprobar(TModeloCuentas::PorLogin);
}

TEST_F(ModeloCuentasTest, RowsReadInBlocksMatchTheWholeQueryInNameOrder)
{
    comprobar(TModeloCuentas::PorNombre);
}

TEST_F(ModeloCuentasTest, ReopeningCountsAfreshAndForgetsTheBlocksRead)
{
    TModeloCuentas modelo;
    ASSERT_TRUE(modelo.abrir(bd.datos));
    const int antes = modelo.rowCount();
    const QString primera = modelo.login(0);
    const QString segunda = modelo.login(1);
    const QString tercera = modelo.login(2);
    // Removes the first row's account and adds ZZZ, which sorts last by login, so the count stays
    // the same.
    ASSERT_TRUE(bd.db().exec(QStringLiteral("DELETE FROM cuentas WHERE Login = ?"), {primera}));
    ASSERT_TRUE(bd.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Nombre, Tipo) VALUES ('ZZZ', 'Z', '0')")));
    ASSERT_TRUE(modelo.abrir(bd.datos));
    EXPECT_EQ(modelo.rowCount(), antes);
    EXPECT_EQ(modelo.login(0), segunda);
    EXPECT_EQ(modelo.login(antes - 1), QStringLiteral("ZZZ"));
    EXPECT_EQ(modelo.fila_de(QStringLiteral("zzz")), antes - 1);
    // Rows read before the reopening moved up by one.
    EXPECT_EQ(modelo.fila_de(segunda.toLower()), 0);
    EXPECT_EQ(modelo.fila_de(tercera), 1);
    // After closing, the model has no rows and finds nothing.
    modelo.cerrar();
    EXPECT_EQ(modelo.rowCount(), 0);
    EXPECT_EQ(modelo.login(0), QString());
    EXPECT_EQ(modelo.fila_de(QStringLiteral("ZZZ")), -1);
}

TEST_F(ModeloCuentasTest, AFailingQueryLeavesTheRowsAsTheyWere)
{
    TModeloCuentas modelo;
    ASSERT_TRUE(modelo.abrir(bd.datos));
    const int n = modelo.rowCount();
    const QString sql = bd.datos.sql_QSQLCuentas;
    // Points the accounts query at a table that does not exist.
    bd.datos.sql_QSQLCuentas = QStringLiteral("SELECT Login, Nombre, Tipo, Tarifa, Escritorio FROM Nadie ORDER BY 1");
    QString error;
    EXPECT_FALSE(modelo.abrir(bd.datos, &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed reopening keeps the earlier count and rows.
    EXPECT_EQ(modelo.rowCount(), n);
    EXPECT_FALSE(modelo.login(n - 1).isEmpty());
    // Restores the query text.
    bd.datos.sql_QSQLCuentas = sql;
}

// A few accounts for the grid's columns and its order of names.
class ColumnasCuentasTest : public ::testing::Test
{
protected:
    ConnectedDatabase bd;

    // Inserts one account with an empty Tarifa; a failed insert prints the database's last error.
    void cuenta(const char *login, const QString &nombre, const char *tipo, int escritorio = 0, int tiempo = 0,
                int copias = 0, bool copias_act = false)
    {
        ASSERT_TRUE(bd.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Nombre, Tipo, Tarifa, Escritorio, BonoTiempo, "
                                                "BonoCopias, BonoCopias_act) VALUES (?, ?, ?, '', ?, ?, ?, ?)"),
                                 {QString::fromUtf8(login), nombre, QString::fromLatin1(tipo), escritorio, tiempo, copias,
                                  copias_act ? 1 : 0}))
            << bd.db().lastError().toStdString();
    }
    // Text of every column of row i.
    QStringList fila(const TModeloCuentas &m, int i)
    {
        QStringList r;
        for (int c = 0; c < m.columnCount(); ++c)
            r << m.index(i, c).data().toString();
        return r;
    }
};

// The kind shows its name, the desktop its category's, and beside them the time balance of an
// account with time credit and the print balance of one whose print credit is on.
TEST_F(ColumnasCuentasTest, KindsAndDesktopsShowTheirNamesAndTheBalancesWhereTheyCount)
{
    // Categories 1 and 3 name the desktops; 9 has none.
    ASSERT_TRUE(bd.sql("INSERT INTO categorias (ID, des, menus) VALUES (1, 'All', '0123456789'), (3, 'Aula', '01')"));
    cuenta("CREDITO", QStringLiteral("Cre"), "2", 3, 5400, 0, true);
    cuenta("LIBRE", QStringLiteral("Libre"), "0", 0, 500, 7, false);
    cuenta("LIMITE", QStringLiteral("Lim"), "1", 1, 0, 3, true);
    cuenta("RARO", QStringLiteral("Raro"), "2", 9, 1800000, -4, true);
    TModeloCuentas modelo;
    // Names for Tipo 0, 1 and 2, by index.
    modelo.setNombresTipo({QStringLiteral("Libre"), QStringLiteral("Con control horario"),
                           QStringLiteral("Con crédito de tiempo")});
    ASSERT_TRUE(modelo.abrir(bd.datos));
    ASSERT_EQ(modelo.columnCount(), 7);
    ASSERT_EQ(modelo.rowCount(), 4);
    // CREDITO: desktop 3 shows "Aula", 5400 s shows 1:30:00, and print credit is on, so 0 copies
    // show as "0". Column 3 holds Tarifa and is empty in every row.
    EXPECT_EQ(fila(modelo, 0), (QStringList{QStringLiteral("CREDITO"), QStringLiteral("Cre"),
                                            QStringLiteral("Con crédito de tiempo"), QString(), QStringLiteral("Aula"),
                                            QStringLiteral("1:30:00"), QStringLiteral("0")}));
    // Tipo 0 with print credit off: no time balance and no print balance.
    EXPECT_EQ(fila(modelo, 1), (QStringList{QStringLiteral("LIBRE"), QStringLiteral("Libre"), QStringLiteral("Libre"),
                                            QString(), QString(), QString(), QString()}));
    // Tipo 1 shows no time balance; print credit is on, so its 3 copies show.
    EXPECT_EQ(fila(modelo, 2), (QStringList{QStringLiteral("LIMITE"), QStringLiteral("Lim"),
                                            QStringLiteral("Con control horario"), QString(), QStringLiteral("All"),
                                            QString(), QStringLiteral("3")}));
    // Desktop 9 has no category and shows its number. 1800000 s is 500 hours, and the negative
    // print balance shows as it is.
    EXPECT_EQ(fila(modelo, 3), (QStringList{QStringLiteral("RARO"), QStringLiteral("Raro"),
                                            QStringLiteral("Con crédito de tiempo"), QString(), QStringLiteral("9"),
                                            QStringLiteral("500:00:00"), QStringLiteral("-4")}));
    // The time column is aligned right.
    EXPECT_EQ(modelo.index(0, TModeloCuentas::ColTiempo).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
}

// The grid sorted by name reads names as a Spanish operator does, in every block it reads.
TEST_F(ColumnasCuentasTest, NamesSortAsASpanishOperatorReadsThem)
{
    // Expected name order: accents rank with their plain letter, and ñ comes after n.
    const QStringList orden = {
        QStringLiteral(u"alvaro"), QStringLiteral(u"Álvaro"), QStringLiteral(u"Ángel"), QStringLiteral(u"nube"),
        QStringLiteral(u"Núñez"),  QStringLiteral(u"Nuria"),  QStringLiteral(u"ñandú"), QStringLiteral(u"Ñu"),
        QStringLiteral(u"Oscar"),  QStringLiteral(u"Óscar"),  QStringLiteral(u"Zoe"),
    };
    // Inserted backwards, many times over, so that rows are read in several blocks.
    const int vueltas = TModeloCuentas::kBloque / 4;
    Transaction unidad(bd.db());
    int n = 0;
    for (int v = 0; v < vueltas; ++v)
        for (qsizetype i = orden.size() - 1; i >= 0; --i)
            cuenta(QStringLiteral("U%1").arg(n++, 5, 10, QLatin1Char('0')).toUtf8().constData(), orden.at(i), "0");
    ASSERT_TRUE(unidad.commit());
    TModeloCuentas modelo;
    modelo.setOrden(TModeloCuentas::PorNombre);
    ASSERT_TRUE(modelo.abrir(bd.datos));
    ASSERT_EQ(modelo.rowCount(), int(orden.size()) * vueltas);
    // From the end backwards, so that blocks are read from their neighbours' keys.
    for (int i = modelo.rowCount() - 1; i >= 0; --i)
        ASSERT_EQ(modelo.index(i, 1).data().toString(), orden.at(i / vueltas)) << "row " << i;
}

} // namespace
