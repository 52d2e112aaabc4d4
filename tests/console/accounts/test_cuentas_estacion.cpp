// What the station side asks of the accounts: the time an account may use now, with its limit
// taken from the lists built at loading, and a password set from a station.
#include "ConnectedDatabase.h"

#include "Clock.h"
#include "DayNumber.h"
#include "TiempoPermitido.h"
#include "Ucuentas.h"

#include <gtest/gtest.h>

namespace {

const QDateTime kMiercoles(QDate(2026, 12, 16), QTime(10, 0));

class CuentasEstacion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Clock::set(&reloj);
        ASSERT_TRUE(bd.sql("INSERT INTO limites (ID, des, lim_dia_0, lim_dia_1, lim_dia_2, lim_dia_3, "
                           "lim_dia_4, lim_dia_5, lim_dia_6, lim_sem, lim_men, act_lim_dia) VALUES "
                           "(7, 'diario', 60, 60, 60, 60, 60, 60, 60, 0, 0, 1)"));
        ASSERT_TRUE(bd.cuenta_en_bd(QStringLiteral("ANA"), QStringLiteral("UNO"), "1", 0));
        ASSERT_TRUE(bd.sql("UPDATE cuentas SET ID_LIMITE = 7"));
        ASSERT_TRUE(bd.sql("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, SALDOTI_MOV_BONO) VALUES (?, 0, ?, 3000)",
                           {QStringLiteral("ANA"), DayNumber::fromDate(kMiercoles.date())}));
    }
    void TearDown() override { Clock::set(nullptr); }

    // What ANA may use now, or -1 when refused.
    qint32 permitido()
    {
        qint32 segundos = 0;
        int resultado = 0;
        QString error;
        EXPECT_TRUE(cuentas.tiempo_permitido(QStringLiteral("ANA"), segundos, resultado, &error))
            << error.toStdString();
        return resultado == TTiempoPermitido::Permitido ? segundos : -1;
    }

    ManualClock reloj{kMiercoles};
    ConnectedDatabase bd;
    TCuentas cuentas{bd.datos};
};

// The limits come from the lists built at loading, which the editors keep in step; the check
// does not read the limit table again.
TEST_F(CuentasEstacion, TheLimitOfAnAccountComesFromTheListsBuiltAtLoading)
{
    QString error;
    ASSERT_TRUE(cuentas.cargar_listas(&error)) << error.toStdString();
    ASSERT_EQ(cuentas.lista_limites().size(), 1);
    EXPECT_TRUE(cuentas.lista_limites().at(0).act_lim_dia);
    EXPECT_EQ(permitido(), 600);

    ASSERT_TRUE(bd.sql("UPDATE limites SET lim_dia_2 = 120"));
    EXPECT_EQ(permitido(), 600);

    // A limit saved since loading counts once the editor has added it to the list.
    ASSERT_TRUE(bd.sql("INSERT INTO limites (ID, des, lim_dia_2, act_lim_dia) VALUES (8, 'nuevo', 55, 1)"));
    ASSERT_TRUE(bd.sql("UPDATE cuentas SET ID_LIMITE = 8"));
    EXPECT_EQ(permitido(), 0);   // not in the list: no limit applies
    ASSERT_TRUE(cuentas.listas().agregar_limite(bd.datos, 8, &error)) << error.toStdString();
    EXPECT_EQ(permitido(), 300);

    ASSERT_TRUE(bd.sql("UPDATE limites SET lim_dia_2 = 50 WHERE ID = 8"));
    ASSERT_TRUE(cuentas.cargar_listas(&error));
    EXPECT_EQ(permitido(), -1);
}

TEST_F(CuentasEstacion, APasswordSetFromAStation)
{
    ASSERT_TRUE(bd.cuenta_en_bd(QStringLiteral("FIJA"), QStringLiteral("F"), "2", 0));
    ASSERT_TRUE(bd.sql("UPDATE cuentas SET Nomodpass = 1 WHERE Login = 'FIJA'"));
    ASSERT_TRUE(bd.cuenta_en_bd(QStringLiteral("CODIGO"), QStringLiteral("C"), "9", 0));
    ASSERT_TRUE(bd.cuenta_en_bd(QStringLiteral("O'B"), QStringLiteral("Q"), "0", 0));
    ASSERT_TRUE(bd.sql("UPDATE cuentas SET Intropass = 1"));
    const struct {
        const char *login;
        const char *nueva;
        const char *editor;     // the login the account editor shows
        const char *resultado;
        const char *guardada;   // the password stored afterwards
        bool intropass;
    } casos[] = {
        {"ana", "nueva", "", "1", "nueva", false},
        {"ANA", "doce_letras", "", "1", "doce_letra", false},
        {"ANA", "otra", "ANA", "0", "doce_letra", false},
        {"ANA", "otra", "LUIS", "1", "otra", false},
        {"FIJA", "x", "", "0", "F", true},
        {"CODIGO", "x", "", "0", "C", true},
        {"NADIE", "x", "", "0", nullptr, false},
        {"O'B", "a'b", "", "1", "a'b", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.login) + " " + c.nueva);
        QString resultado;
        QString error;
        ASSERT_TRUE(cuentas.cambiar_pass_cuenta(QString::fromUtf8(c.login), QString::fromUtf8(c.nueva),
                                                resultado, QString::fromUtf8(c.editor), &error))
            << error.toStdString();
        EXPECT_EQ(resultado, QString::fromLatin1(c.resultado));
        if (!c.guardada)
            continue;
        EXPECT_EQ(bd.valor("SELECT Pass FROM cuentas WHERE Login = ?", {QString::fromUtf8(c.login)}).toString(),
                  QString::fromUtf8(c.guardada));
        EXPECT_EQ(bd.valor("SELECT Intropass FROM cuentas WHERE Login = ?", {QString::fromUtf8(c.login)}).toBool(),
                  c.intropass);
    }
}

} // namespace
