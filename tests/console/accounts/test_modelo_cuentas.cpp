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

struct Cuenta
{
    QString login;
    QVariant nombre;
};

class ModeloCuentasTest : public ::testing::Test
{
protected:
    ConnectedDatabase bd;
    QList<Cuenta> visibles;

    void SetUp() override
    {
        QRandomGenerator azar(7);
        QList<int> orden(kCuentas);
        std::iota(orden.begin(), orden.end(), 0);
        std::shuffle(orden.begin(), orden.end(), azar);
        Transaction unidad(bd.db());
        for (int i : orden) {
            // Logins of mixed case, names with many ties (some only in letter case) and a few
            // without a name (more than a block of them); every 13th account an access code, not listed.
            const QString login = (i % 2 ? QStringLiteral("u%1") : QStringLiteral("U%1")).arg(i, 6, 10, QLatin1Char('0'));
            QVariant nombre;
            if (i % 5 != 0)
                nombre = (i % 3 ? QStringLiteral("Nombre %1") : QStringLiteral("NOMBRE %1")).arg(i % 40);
            const QString tipo = i % 13 == 0 ? QStringLiteral("9") : QStringLiteral("2");
            ASSERT_TRUE(bd.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Nombre, Tipo, Tarifa, Escritorio) "
                                                    "VALUES (?, ?, ?, 'T', ?)"),
                                     {login, nombre, tipo, i}))
                << bd.db().lastError().toStdString();
            if (tipo != QLatin1String("9"))
                visibles.append({login, nombre});
        }
        unidad.commit();
    }

    static bool antes_login(const Cuenta &a, const Cuenta &b)
    {
        return a.login.compare(b.login, Qt::CaseInsensitive) < 0;
    }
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
        ASSERT_EQ(modelo.rowCount(), esperado.size());
        // Rows asked for from the end backwards, then at random: every block lands in place.
        for (int i = int(esperado.size()) - 1; i >= 0; --i)
            ASSERT_EQ(modelo.login(i), esperado[i].login) << "row " << i;
        QRandomGenerator azar(3);
        for (int k = 0; k < 600; ++k) {
            const int i = int(azar.bounded(int(esperado.size())));
            ASSERT_EQ(modelo.index(i, 0).data().toString(), esperado[i].login) << "row " << i;
            ASSERT_EQ(modelo.index(i, 1).data(), esperado[i].nombre.isNull() ? QVariant(QString()) : esperado[i].nombre);
            ASSERT_EQ(modelo.index(i, 2).data().toString(), QStringLiteral("2"));
        }
        EXPECT_FALSE(modelo.index(int(esperado.size()), 0).data().isValid());
        // The place of an account, its login in any letter case: among the rows read, and
        // counted by a model that has read none.
        TModeloCuentas fresco;
        fresco.setOrden(orden);
        ASSERT_TRUE(fresco.abrir(bd.datos));
        for (int k = 0; k < 60; ++k) {
            const int i = k < 3 ? (k == 0 ? 0 : k == 1 ? int(esperado.size()) - 1 : 0)
                                : int(azar.bounded(int(esperado.size())));
            EXPECT_EQ(modelo.fila_de(esperado[i].login.toLower()), i) << esperado[i].login.toStdString();
            EXPECT_EQ(modelo.fila_de(esperado[i].login.toUpper()), i) << esperado[i].login.toStdString();
            EXPECT_EQ(fresco.fila_de(esperado[i].login.toUpper()), i) << esperado[i].login.toStdString();
        }
        for (int i = 0; orden == TModeloCuentas::PorNombre && i < int(esperado.size()); ++i) {
            // Where the accounts without a name end.
            if (esperado[i].nombre.isNull() && i + 1 < int(esperado.size()) && !esperado[i + 1].nombre.isNull()) {
                EXPECT_EQ(fresco.fila_de(esperado[i].login), i);
                EXPECT_EQ(fresco.fila_de(esperado[i + 1].login), i + 1);
            }
        }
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
    bd.datos.sql_QSQLCuentas = QStringLiteral("SELECT Login, Nombre, Tipo, Tarifa, Escritorio FROM Nadie ORDER BY 1");
    QString error;
    EXPECT_FALSE(modelo.abrir(bd.datos, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(modelo.rowCount(), n);
    EXPECT_FALSE(modelo.login(n - 1).isEmpty());
    bd.datos.sql_QSQLCuentas = sql;
}

} // namespace
