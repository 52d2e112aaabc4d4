/*
 * Checks the account tables of a newly made program database opened through TDatos. It checks
 * their columns in order, a unique login that ignores case across non-ASCII letters, and an index
 * that the login sums use. It then loads the limites and esquemas lists with TListasCuentas, which
 * keep the tables' row order and put rows added later at the end. Last, it checks the shapes of
 * the codes codigo_aleatorio draws. Each test starts from a new database made in SetUp.
 */
#include "ProgramFolderFixture.h"
#include "QtPrinters.h"

#include "CodigoAleatorio.h"
#include "ListasCuentas.h"
#include "Umdatos.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

class TablasTest : public ::testing::Test
{
protected:
    // The database file is made before conectar opens it. An ASSERT failing in SetUp skips the
    // test body.
    void SetUp() override
    {
        m_folder.makeDatabase();
        ASSERT_EQ(m_datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
    }
    Database &db() { return m_datos.db(); }

    ProgramFolderFixture m_folder;
    TDatos m_datos;
};

TEST_F(TablasTest, AccountTablesHaveTheirColumnsAndIndexes)
{
    // Column names in table order and exact case. Each table's list is compared whole, so an
    // extra, missing or moved column fails.
    const struct
    {
        const char *table;
        const char *columns;
    } cases[] = {
        {"cuentas", "Login Pass Nombre Tipo Tarifa Escritorio Dir Localidad CP Provincia DNI EMAIL Telf "
                    "Foto Edad Fecha_nac Alta Ultima ID_LIMITE ID_ESQUEMA ID_LEVEL BonoTiempo BonoCopias "
                    "BonoCopias_act PausarCopias Desactivada Nomodpass Intropass Bloquear Observaciones "
                    "Credito Descuento"},
        {"movcuentas", "ID CUENTA TIPOMOV FECHA HORA CONCEPTO SALDOTI_ANT_BONO SALDOTI_MOV_BONO "
                       "SALDOTI_FIN_BONO SALDOTI_MOV CONTA"},
        {"udart", "UD ART PRE IMP ENTREGADO CAMBIO"},
        {"limites", "ID cod des lim_men lim_sem lim_dia_0 lim_dia_1 lim_dia_2 lim_dia_3 lim_dia_4 "
                    "lim_dia_5 lim_dia_6 act_lim_dia"},
        {"bonos", "CODIGO DESCRIPCION PRECIO tiempo_bono"},
        {"copias", "CODIGO DESCRIPCION NUM_COPIAS"},
        {"esquemas", "ID_ESQ NOM"},
        {"franjas", "id_fran franja_ini franja_fin id_esq acceso dia"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(db().columns(QLatin1String(c.table)),
                  QString::fromLatin1(c.columns).split(QLatin1Char(' ')))
            << c.table;
    QString error;
    // abrir_tablas must also succeed on these tables.
    EXPECT_TRUE(m_datos.abrir_tablas(&error)) << error.toStdString();

    // Logins are unique ignoring case, for every letter.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO cuentas (Login) VALUES (?)"), {QStringLiteral(u"ñu")}));
    // The second login differs from the first only in case, so its insert must fail.
    EXPECT_FALSE(db().exec(QStringLiteral("INSERT INTO cuentas (Login) VALUES (?)"), {QStringLiteral(u"ÑU")}));

    // The login check's sums find their rows through the index.
    Statement plan = db().query(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT sum(SALDOTI_MOV_BONO) FROM movcuentas "
        "WHERE CUENTA = ? AND TIPOMOV = 0 AND FECHA >= ?"), {QStringLiteral("ANA"), 46000});
    QString detail;
    // The plan's last column holds its description. The rows are joined and must name the index on
    // CUENTA, TIPOMOV and FECHA.
    while (plan.next())
        detail += plan.text(plan.columnCount() - 1);
    EXPECT_TRUE(detail.contains(QLatin1String("movcuentas_CUENTA_TIPOMOV_FECHA"))) << detail.toStdString();
}

TEST_F(TablasTest, ListsFollowTheTablesThenTheAdditions)
{
    // Ten values: des, lim_men, lim_sem, then lim_dia_0 to lim_dia_6 in order.
    const char *insertLimit = "INSERT INTO limites (des, lim_men, lim_sem, lim_dia_0, lim_dia_1, lim_dia_2, "
                              "lim_dia_3, lim_dia_4, lim_dia_5, lim_dia_6) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    ASSERT_TRUE(db().exec(QString::fromLatin1(insertLimit),
                          {QStringLiteral("Zeta"), 600, 300, 60, 61, 62, 63, 64, 65, 66}));
    ASSERT_TRUE(db().exec(QString::fromLatin1(insertLimit),
                          {QStringLiteral(u"Añejo"), 0, 0, 0, 0, 0, 0, 0, 0, 120}));
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO esquemas (NOM) VALUES (?)"), {QStringLiteral("Tarde")}));
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO esquemas (NOM) VALUES (?)"), {QStringLiteral("Mañana")}));

    TListasCuentas listas;
    // An entry added before cargar, which must drop it: afterwards the list holds only the two
    // stored rows.
    listas.agregar_esquema(TEsquemas{QStringLiteral("stale"), 99});
    QString error;
    ASSERT_TRUE(listas.cargar(m_datos, &error)) << error.toStdString();
    ASSERT_EQ(listas.lista_limites().size(), 2);
    // Rows come in ID order. Zeta was saved first, so it stays ahead of Añejo even though its name
    // sorts after it. lim_dia_0 to lim_dia_6 fill lim_dia in order.
    const TLimites &zeta = listas.lista_limites().at(0);
    EXPECT_EQ(zeta.des, QStringLiteral("Zeta"));
    EXPECT_EQ(zeta.lim_men, 600);
    EXPECT_EQ(zeta.lim_sem, 300);
    EXPECT_EQ(zeta.lim_dia, (std::array<int, 7>{60, 61, 62, 63, 64, 65, 66}));
    EXPECT_EQ(listas.lista_limites().at(1).des, QStringLiteral(u"Añejo"));
    EXPECT_EQ(listas.lista_limites().at(1).lim_dia[6], 120);
    EXPECT_LT(zeta.ID, listas.lista_limites().at(1).ID);
    ASSERT_EQ(listas.lista_esquemas().size(), 2);
    EXPECT_EQ(listas.lista_esquemas().at(0).NOM, QStringLiteral("Tarde"));
    EXPECT_EQ(listas.lista_esquemas().at(1).NOM, QStringLiteral(u"Mañana"));

    // A row saved later goes to the end, whatever its name.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO esquemas (NOM) VALUES (?)"), {QStringLiteral("Alba")}));
    // agregar_esquema and agregar_limite read the row with the given ID and append it to their
    // list.
    const qint64 alba = db().lastInsertId();
    ASSERT_TRUE(listas.agregar_esquema(m_datos, alba, &error)) << error.toStdString();
    ASSERT_TRUE(db().exec(QString::fromLatin1(insertLimit), {QStringLiteral("Nuevo"), 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(listas.agregar_limite(m_datos, db().lastInsertId(), &error)) << error.toStdString();
    EXPECT_EQ(listas.lista_esquemas().constLast().NOM, QStringLiteral("Alba"));
    EXPECT_EQ(listas.lista_esquemas().constLast().ID_ESQ, alba);
    EXPECT_EQ(listas.lista_limites().constLast().des, QStringLiteral("Nuevo"));
    EXPECT_EQ(listas.lista_limites().constLast().lim_dia[6], 9);

    // An ID with no row fails with an error and leaves the list at its three entries.
    EXPECT_FALSE(listas.agregar_limite(m_datos, 12345, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(listas.lista_limites().size(), 3);
}

TEST(CodigoAleatorio, ShapesOfTheCodes)
{
    // For 4, 6 and 8 digits, a code has the full length, starts with '0', and reads as a number no
    // larger than maximo; for example, 4 digits give values up to 999.
    const struct
    {
        int digitos;
        int maximo;   // largest value the unpadded pieces can make
    } shapes[] = {{4, 999}, {6, 99999}, {8, 9999999}};
    for (const auto &s : shapes) {
        SCOPED_TRACE(s.digitos);
        QSet<QString> seen;
        // 2000 draws per shape; more than 500 distinct codes show the value changes between draws.
        for (int i = 0; i < 2000; ++i) {
            const QString code = codigo_aleatorio(s.digitos);
            ASSERT_EQ(code.size(), s.digitos) << code.toStdString();
            ASSERT_EQ(code.at(0), QLatin1Char('0')) << code.toStdString();
            bool isNumber = false;
            const int value = code.toInt(&isNumber);
            ASSERT_TRUE(isNumber && value >= 0 && value <= s.maximo) << code.toStdString();
            seen.insert(code);
        }
        EXPECT_GT(seen.size(), 500);   // drawn, not fixed
    }
    // Every other length tested gives that many zeros, and a negative length gives an empty
    // string.
    for (int digitos : {0, 1, 2, 5, 7, 9, 12})
        EXPECT_EQ(codigo_aleatorio(digitos), QString(digitos, QLatin1Char('0'))) << digitos;
    EXPECT_EQ(codigo_aleatorio(-3), QString());
}

} // namespace
