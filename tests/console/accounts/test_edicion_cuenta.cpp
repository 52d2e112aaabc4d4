/*
 * Tests the account editor's logic against a connected test database, with no window open. It
 * covers the defaults a new account takes from the settings, reading a stored row, the ordered
 * checks run before saving, and pure helpers that derive kind, blanks, age and pending balance. A
 * fixture pins the clock to a fixed day and stores an account ABC so that login clashes can be
 * tested. Each check hands comprobar a callback that records the login it is asked about and
 * answers whether that login is in use, so the tests can see exactly when the question is put.
 */
#include "ConnectedDatabase.h"

#include "Clock.h"
#include "DayNumber.h"
#include "EdicionCuenta.h"

#include <gtest/gtest.h>

// The account editor's logic with no window: what a new account starts with, the row read,
// the checks of saving and the values derived from the fields.
namespace {

class EdicionCuentaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manual clock is installed before anything reads the time, and TearDown clears it
        // again.
        Clock::set(&m_reloj);
        ASSERT_TRUE(m_bd.datos.conectado());
        // ABC is the existing account that the clash cases rename to or retype in lower case.
        ASSERT_TRUE(m_bd.sql("INSERT INTO cuentas (Login, Nombre, Pass) VALUES ('ABC', 'Stored', 'X')"));
    }
    void TearDown() override { Clock::set(nullptr); }

    ManualClock m_reloj{QDateTime(QDate(2026, 1, 5), QTime(10, 0))};
    // Members are built in declaration order, so the database exists before TCuentas takes its
    // data and before the editor takes both.
    ConnectedDatabase m_bd;
    TCuentas m_cuentas{m_bd.datos};
    TEdicionCuenta m_edicion{m_bd.datos, m_cuentas};
};

TEST_F(EdicionCuentaTest, LosAjustesDanLosValoresDeUnaCuentaNueva)
{
    ASSERT_TRUE(m_bd.sql("INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES ('H1', 'Hora', 25000, 60)"));
    ASSERT_TRUE(m_bd.sql("INSERT INTO copias (CODIGO, DESCRIPCION, NUM_COPIAS) VALUES ('P10', 'Diez', 10)"));
    ASSERT_TRUE(m_bd.sql("INSERT INTO esquemas (NOM) VALUES ('Tarde'), ('Mañana')"));
    ASSERT_TRUE(m_bd.sql("INSERT INTO limites (ID, cod, des, lim_men) VALUES (7, 'L', 'Una hora', 60)"));
    // With op2_1 set, the login is generated from the counter 41. The level expected below is 4
    // even though ini_level is 9, and the schedule name carries trailing blanks that must still
    // match 'Mañana'.
    ASSERT_TRUE(m_bd.sql("UPDATE opciones SET op2_1 = 1, contador = 41, cmb_1_val = 4, op2_2 = 1, op2_6 = 1, "
                         "ini_level = 9, ini_time = 'H1', ini_copias = 'P10', ini_time_act = 1, "
                         "ini_copias_act = 1, ini_pausar_imp = 1, ini_esquema = 'Mañana   ', "
                         "ini_control = 'Una hora'"));
    const CuentaNueva n = m_edicion.nueva();
    // 42, then four digits of which the first is a zero; the counter is stored at once.
    EXPECT_EQ(n.login.size(), 6);
    EXPECT_TRUE(n.login.startsWith(QStringLiteral("420"))) << n.login.toStdString();
    EXPECT_EQ(m_bd.valor("SELECT contador FROM opciones").toLongLong(), 42);
    EXPECT_EQ(n.modo_pass, 1);
    EXPECT_EQ(n.pass.size(), 4);
    EXPECT_TRUE(n.nomodpass);
    EXPECT_EQ(n.id_level, 4);
    // linea_tiempo is optional; the bono line appears here with ini_time_act on and H1 stored.
    ASSERT_TRUE(n.linea_tiempo);
    EXPECT_EQ(n.linea_tiempo->codigo_bono, QStringLiteral("H1"));
    EXPECT_EQ(n.linea_tiempo->descripcion_bono, QStringLiteral("Hora"));
    EXPECT_EQ(n.linea_tiempo->unidades, 1);
    // The stored price of 25000 becomes 2.5, so the stored price is divided by 10000.
    EXPECT_DOUBLE_EQ(n.linea_tiempo->precio_bono, 2.5);
    EXPECT_EQ(n.linea_tiempo->minutos_linea, 60);
    ASSERT_TRUE(n.linea_copias);
    EXPECT_EQ(n.linea_copias->codigo_pack, QStringLiteral("P10"));
    EXPECT_EQ(n.linea_copias->unidades, 1);
    EXPECT_EQ(n.linea_copias->copias_total, 10);
    EXPECT_TRUE(n.credito_tiempo);
    EXPECT_TRUE(n.credito_copias);
    EXPECT_TRUE(n.pausar_copias);
    // The schedule id is looked up because ID_ESQ is assigned by the database; the trailing blanks
    // of ini_esquema did not stop the match.
    EXPECT_EQ(n.id_esquema, m_bd.valor("SELECT ID_ESQ FROM esquemas WHERE NOM = 'Mañana'").toLongLong());
    // The limit is found by its description 'Una hora' in ini_control, not by its code 'L'.
    EXPECT_EQ(n.id_limite, 7);

    // The initial password of the settings, trimmed; codes match exactly, letter case included.
    ASSERT_TRUE(m_bd.sql("UPDATE opciones SET op2_1 = 0, op2_2 = 2, pass_ini = '  CLAVE   ', op2_6 = 0, "
                         "ini_level = 2, ini_time = 'h1', ini_copias = 'p10', ini_time_act = 0, "
                         "ini_copias_act = 0, ini_pausar_imp = 0, ini_esquema = '     ', ini_control = 'Otro'"));
    // With op2_1 cleared, no login is generated and the counter stays at 42, so this call uses up
    // no number.
    const CuentaNueva m = m_edicion.nueva();
    EXPECT_TRUE(m.login.isEmpty());
    EXPECT_EQ(m_bd.valor("SELECT contador FROM opciones").toLongLong(), 42);
    EXPECT_EQ(m.modo_pass, 2);
    EXPECT_EQ(m.pass, QStringLiteral("CLAVE"));
    EXPECT_FALSE(m.nomodpass);
    EXPECT_EQ(m.id_level, 2);
    // 'h1' and 'p10' differ from the stored codes only in case, yet give no lines.
    EXPECT_FALSE(m.linea_tiempo);
    EXPECT_FALSE(m.linea_copias);
    EXPECT_FALSE(m.credito_tiempo || m.credito_copias || m.pausar_copias);
    // An all-blank schedule name and an unknown control description both leave the ids at 0.
    EXPECT_EQ(m.id_esquema, 0);
    EXPECT_EQ(m.id_limite, 0);
}

TEST_F(EdicionCuentaTest, UnaCuentaSeLeeComoEstaGuardada)
{
    // Alta is stored as a day number, which leer turns back into a date.
    const int alta = DayNumber::fromDate(QDate(2024, 3, 1));
    ASSERT_TRUE(m_bd.sql("INSERT INTO cuentas (Login, Pass, Nombre, Tipo, Dir, Localidad, CP, Provincia, DNI, EMAIL, "
                         "Telf, Foto, Fecha_nac, Alta, ID_LIMITE, ID_ESQUEMA, ID_LEVEL, BonoTiempo, BonoCopias, "
                         "BonoCopias_act, PausarCopias, Desactivada, Nomodpass, Intropass, Observaciones) VALUES "
                         "('ANA', 'CLAVE', 'Ana', '2', 'C/ Mayor', 'Soria', '42001', 'Soria', '1X', ' a@b.es ', "
                         "'975', ' /f.png ', NULL, ?, 7, 3, 2, 5400, 12, 1, 0, 1, 1, 0, 'Nota')",
                         {alta}));
    TDatosCuenta c;
    // The lookup with "ana" finds the row stored as ANA, and the login comes back with its stored
    // case.
    ASSERT_TRUE(m_edicion.leer(QStringLiteral("ana"), c));
    EXPECT_EQ(c.login, QStringLiteral("ANA"));
    EXPECT_EQ(c.pass, QStringLiteral("CLAVE"));
    EXPECT_EQ(c.nombre, QStringLiteral("Ana"));
    EXPECT_EQ(c.tipo, QStringLiteral("2"));
    EXPECT_EQ(c.dir, QStringLiteral("C/ Mayor"));
    EXPECT_EQ(c.cp, QStringLiteral("42001"));
    // Blanks around email and photo are kept, so leer does not trim them.
    EXPECT_EQ(c.email, QStringLiteral(" a@b.es "));
    EXPECT_EQ(c.foto, QStringLiteral(" /f.png "));
    // A NULL birth date and an unset last-use date both come back as invalid dates.
    EXPECT_FALSE(c.fecha_nac.isValid());
    EXPECT_FALSE(c.ultima.isValid());
    EXPECT_EQ(c.alta, QDate(2024, 3, 1));
    EXPECT_EQ(c.id_limite, 7);
    EXPECT_EQ(c.id_esquema, 3);
    EXPECT_EQ(c.id_level, 2);
    EXPECT_EQ(c.bono_tiempo, 5400);
    EXPECT_EQ(c.bono_copias, 12);
    EXPECT_TRUE(c.bono_copias_act);
    EXPECT_FALSE(c.pausar_copias);
    EXPECT_TRUE(c.desactivada);
    EXPECT_TRUE(c.nomodpass);
    EXPECT_FALSE(c.intropass);
    EXPECT_EQ(c.observaciones, QStringLiteral("Nota"));
    TDatosCuenta nada;
    // An unknown login makes leer return false.
    EXPECT_FALSE(m_edicion.leer(QStringLiteral("NADIE"), nada));
}

// The checks of saving in their order, each refusal with its field; only what every station,
// card and receipt can carry passes.
TEST_F(EdicionCuentaTest, ComprobacionesAlGuardar)
{
    // One row per case: the inputs of comprobar, the in-use answer the callback gives, and the
    // expected refusal key, field and warning flag.
    struct Caso
    {
        const char *nombre;
        QString login;
        QString pass1;
        QString pass2;
        bool modificacion;
        QString inicial;
        bool en_uso;
        const char *clave;   // empty: passes
        const char *campo;
        bool advertencia;
    };
    const QString ana = QStringLiteral("ANA");
    // Login refusals point at EDITCUENTA and password refusals at EditPass1, and only cuentaexiste
    // and cuentaenuso come as warnings. The last case shows that code-page letters, the euro sign
    // and an inner blank are accepted in both login and password.
    const Caso casos[] = {
        {"empty login", {}, {}, {}, false, {}, false, "MensajeCuenta", "EDITCUENTA", false},
        {"a login no station can carry", QString::fromUtf8("жук"), {}, {}, false, {}, false, "LoginNoValido", "EDITCUENTA", false},
        {"a blank after the login", QStringLiteral("ANA "), {}, {}, false, {}, false, "LoginNoValido", "EDITCUENTA", false},
        {"a blank before the login", QStringLiteral(" ANA"), {}, {}, false, {}, false, "LoginNoValido", "EDITCUENTA", false},
        {"a line break in the login", QStringLiteral("C\r5"), {}, {}, false, {}, false, "LoginNoValido", "EDITCUENTA", false},
        {"a tab in the login", QStringLiteral("C\t6"), {}, {}, false, {}, false, "LoginNoValido", "EDITCUENTA", false},
        {"another account's login in other case", QStringLiteral("abc"), {}, {}, false, {}, false, "cuentaexiste", "EDITCUENTA", true},
        {"a new login", QStringLiteral("NUEVA"), {}, {}, false, {}, false, "", "", false},
        {"the edited account keeps its login", QStringLiteral("ABC"), {}, {}, true, QStringLiteral("ABC"), true, "", "", false},
        {"renamed while in use", QStringLiteral("ANB"), {}, {}, true, ana, true, "cuentaenuso", "EDITCUENTA", true},
        {"renamed while not in use", QStringLiteral("ANB"), {}, {}, true, ana, false, "", "", false},
        {"renamed to another account", QStringLiteral("ABC"), {}, {}, true, ana, false, "cuentaexiste", "EDITCUENTA", true},
        {"passwords that differ", QStringLiteral("P1"), QStringLiteral("CLAVE"), QStringLiteral("CLAVO"), false, {}, false, "RepetirPass", "EditPass1", false},
        {"a password no station can carry", QStringLiteral("P4"), QString::fromUtf8("Ωx"), QString::fromUtf8("Ωx"), false, {}, false, "PassNoValida", "EditPass1", false},
        {"a blank after the password", QStringLiteral("P5"), QStringLiteral("AB "), QStringLiteral("AB "), false, {}, false, "PassNoValida", "EditPass1", false},
        {"a cut code in the password", QStringLiteral("C2"), QStringLiteral("\x1DV1"), QStringLiteral("\x1DV1"), false, {}, false, "PassNoValida", "EditPass1", false},
        {"DEL in the password", QStringLiteral("C3"), QStringLiteral("AB\x7F"), QStringLiteral("AB\x7F"), false, {}, false, "PassNoValida", "EditPass1", false},
        {"a C1 control in the password", QStringLiteral("C4"), QStringLiteral("AB\u0081"), QStringLiteral("AB\u0081"), false, {}, false, "PassNoValida", "EditPass1", false},
        {"letters of the code page", QString::fromUtf8("ÑOÑO"), QString::fromUtf8("€Ñ B"), QString::fromUtf8("€Ñ B"), false, {}, false, "", "", false},
    };
    for (const Caso &c : casos) {
        QStringList preguntadas;
        // The callback records each login it is asked about and answers with the case's en_uso.
        const TRechazo r = m_edicion.comprobar(c.login, c.pass1, c.pass2, c.modificacion, c.inicial,
                                               [&](const QString &login) {
                                                   preguntadas << login;
                                                   return c.en_uso;
                                               });
        EXPECT_EQ(r.clave, QLatin1String(c.clave)) << c.nombre;
        EXPECT_EQ(r.campo, QLatin1String(c.campo)) << c.nombre;
        EXPECT_EQ(r.advertencia, c.advertencia) << c.nombre;
        // No case touches a failing database, so error stays empty even when a key is set.
        EXPECT_TRUE(r.error.isEmpty()) << c.nombre;
        // Only a modification that changes the login asks about the edited account's use.
        if (!preguntadas.isEmpty()) {
            // When the question is asked, it is about the login the account had, not the new one.
            EXPECT_EQ(preguntadas, QStringList{c.inicial}) << c.nombre;
        }
        // The question is expected only for a modification whose login changed and passed the
        // empty and character checks. For example, ANA renamed to ABC is asked (answer false) and
        // is still refused as existing, while a new login and an unchanged ABC are never asked.
        EXPECT_EQ(!preguntadas.isEmpty(), c.modificacion && c.login != c.inicial
                                              && QByteArray(c.clave) != "MensajeCuenta"
                                              && QByteArray(c.clave) != "LoginNoValido")
            << c.nombre;
    }
}

// A database that cannot answer whether the login is taken stops the save with its reason.
TEST_F(EdicionCuentaTest, UnaConsultaFallidaDetieneElGuardado)
{
    m_bd.datos.desconectar();
    // The callback is empty, which holds only because a new account is never asked about use.
    const TRechazo r = m_edicion.comprobar(QStringLiteral("NUEVA"), {}, {}, false, {}, {});
    EXPECT_FALSE(r.acepta());
    // A failed query gives no key but a reason in error, which is how it is told apart from a
    // refusal.
    EXPECT_TRUE(r.clave.isEmpty());
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(EdicionCuenta, ValoresDerivados)
{
    // The kind: a time credit first, then a limit or a schedule.
    EXPECT_EQ(TEdicionCuenta::tipo(true, 0, 0), QStringLiteral("2"));
    // A time credit wins over both a limit and a schedule.
    EXPECT_EQ(TEdicionCuenta::tipo(true, 7, 3), QStringLiteral("2"));
    EXPECT_EQ(TEdicionCuenta::tipo(false, 7, 0), QStringLiteral("1"));
    EXPECT_EQ(TEdicionCuenta::tipo(false, 0, 3), QStringLiteral("1"));
    EXPECT_EQ(TEdicionCuenta::tipo(false, 0, 0), QStringLiteral("0"));
    // Blank placeholders.
    EXPECT_EQ(TEdicionCuenta::o_blancos(QString(), 2), QStringLiteral("  "));
    // Text made only of blanks is treated like empty text and replaced by the given number of
    // blanks; any other text is returned as is.
    EXPECT_EQ(TEdicionCuenta::o_blancos(QStringLiteral("   "), 5), QStringLiteral("     "));
    EXPECT_EQ(TEdicionCuenta::o_blancos(QStringLiteral(" x "), 5), QStringLiteral(" x "));

    struct Edad
    {
        QDate nacimiento;
        QDate hoy;
        int edad;   // -1: none
    };
    // Age is counted in whole years: a birthday falling on today counts (36), and one falling on
    // the next day does not (35). The rows expect no age for a future date, an invalid date and a
    // birth date earlier in today's year, while one late in the previous year gives 0.
    const Edad edades[] = {
        {QDate(1990, 12, 17), QDate(2026, 1, 5), 35},
        {QDate(1990, 1, 5), QDate(2026, 1, 5), 36},
        {QDate(1990, 1, 6), QDate(2026, 1, 5), 35},
        {QDate(1990, 2, 1), QDate(2026, 1, 31), 35},
        {QDate(2025, 12, 31), QDate(2026, 1, 5), 0},
        {QDate(2026, 1, 1), QDate(2026, 1, 5), -1},
        {QDate(2030, 1, 1), QDate(2026, 1, 5), -1},
        {QDate(), QDate(2026, 1, 5), -1},
    };
    // value_or(-1) turns an absent age into -1 so it can be compared with the table.
    for (const Edad &e : edades)
        EXPECT_EQ(TEdicionCuenta::edad(e.nacimiento, e.hoy).value_or(-1), e.edad) << e.nacimiento.toString().toStdString();

    // The pending lines as sales: 60 minutes x 2, 30 x -1; a deduction stops at 0.
    EXPECT_EQ(TEdicionCuenta::saldo_pendiente({{QStringLiteral("H1"), {}, 2, 0, 120}, {QStringLiteral("M30"), {}, -1, 0, -30}}),
              5400);
    // With the deduction first and a zero line after it, the result is 0 rather than a negative
    // balance.
    EXPECT_EQ(TEdicionCuenta::saldo_pendiente({{QStringLiteral("M30"), {}, -1, 0, -30}, {QStringLiteral("H1"), {}, 0, 0, 0}}), 0);
}

} // namespace
