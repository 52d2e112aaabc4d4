// The movements journal's rows over a real database with a manual clock: today's
// unaccounted movements, their balances, their order, and marking them accounted.
#include "ConnectedDatabase.h"
#include "Movimientos.h"

#include <gtest/gtest.h>

namespace {

// A list of texts written as UTF-8 literals.
QStringList lista(std::initializer_list<const char *> textos)
{
    QStringList r;
    for (const char *t : textos)
        r << QString::fromUtf8(t);
    return r;
}

// Each test gets its own database and a manual clock set to one minute before midnight, so "today"
// and the change of day are under the test's control.
struct MovimientosBd : ::testing::Test
{
    ManualClock reloj{QDateTime(QDate(2026, 12, 16), QTime(23, 59))};
    ConnectedDatabase bd;

    // The clock is installed for the test's life and cleared in the destructor, so no later test
    // reads a clock that has been destroyed.
    MovimientosBd() { Clock::set(&reloj); }
    ~MovimientosBd() override { Clock::set(nullptr); }

    // Inserts one movement with concept 'Recarga'. The day is stored as a day number, the hour as
    // seconds since midnight, and CONTA defaults to 0 (not yet accounted). Returns the new row's
    // ID.
    qint64 mov(const char *cuenta, int tipo, const QDate &dia, int hora, QVariant ant, const char *movimiento,
               QVariant fin, int conta = 0)
    {
        bd.sql("INSERT INTO movcuentas (CUENTA, TIPOMOV, FECHA, HORA, CONCEPTO, SALDOTI_ANT_BONO, SALDOTI_MOV, "
               "SALDOTI_FIN_BONO, CONTA) VALUES (?, ?, ?, ?, 'Recarga', ?, ?, ?, ?)",
               {QString::fromLatin1(cuenta), tipo, DayNumber::fromDate(dia), hora, ant,
                QString::fromLatin1(movimiento), fin, conta});
        return bd.db().lastInsertId();
    }
    // Account names (the first text of each row) that de_hoy lists for the clock's current day, in
    // the order chosen by inf.
    QStringList cuentas(bool inf)
    {
        QStringList r;
        for (const TFilaMovimiento &f : Movimientos::de_hoy(bd.db(), reloj.today(), inf))
            r << f.textos.value(0);
        return r;
    }
};

} // namespace

TEST_F(MovimientosBd, TodaysUnaccountedRowsWithTheirBalances)
{
    const QDate hoy = reloj.today();
    mov("ayer", 0, hoy.addDays(-1), 3600, 60, "+1:00:00", 3660);
    mov("hecho", 0, hoy, 3600, 60, "+1:00:00", 3660, 1);
    const qint64 a = mov("ana", 0, hoy, 8 * 3600, 3600, "+0:30:00", 5400);
    const qint64 b = mov("libre", 0, hoy, 9 * 3600, -1, "+1:00:00", -1);
    mov("copias", 1, hoy, 10 * 3600, 5, "+10", 15);
    mov("sin", 1, hoy, 11 * 3600, QVariant(), "+10", QVariant());

    // Yesterday's row and the one with CONTA 1 are left out, and the other four come in hour
    // order. Time balances show as h:mm:ss of seconds (3600 gives "1:00:00", 5400 gives
    // "1:30:00"). A -1 shows as "---", type 1 balances show as plain numbers, and a row with null
    // balances carries only its first four texts.
    const QList<TFilaMovimiento> filas = Movimientos::de_hoy(bd.db(), hoy, true);
    ASSERT_EQ(filas.size(), 4);
    EXPECT_EQ(filas[0].id, a);
    EXPECT_EQ(filas[0].tipomov, 0);
    EXPECT_EQ(filas[0].textos.mid(2), (lista({"08:00:00", "Recarga", "1:00:00", "+0:30:00", "1:30:00"})));
    EXPECT_EQ(filas[1].id, b);
    EXPECT_EQ(filas[1].textos.mid(4), (lista({"---", "+1:00:00", "---"})));
    EXPECT_EQ(filas[2].tipomov, 1);
    EXPECT_EQ(filas[2].textos.mid(4), (lista({"5", "+10", "15"})));
    EXPECT_EQ(filas[3].textos.size(), 4);
}

TEST_F(MovimientosBd, OrderFollowsInf)
{
    const QDate hoy = reloj.today();
    mov("uno", 0, hoy, 1, 0, "+1", 1);
    mov("dos", 0, hoy, 2, 0, "+1", 1);
    mov("tres", 0, hoy, 3, 0, "+1", 1);
    // With inf true the rows go by rising hour; with false they go by falling hour.
    EXPECT_EQ(cuentas(true), (lista({"uno", "dos", "tres"})));
    EXPECT_EQ(cuentas(false), (lista({"tres", "dos", "uno"})));
}

TEST_F(MovimientosBd, MarkOneMarksThatRowOnly)
{
    const QDate hoy = reloj.today();
    const qint64 a = mov("uno", 0, hoy, 1, 0, "+1", 1);
    // Two identical rows, so only the ID tells them apart.
    const qint64 b = mov("uno", 0, hoy, 1, 0, "+1", 1);
    ASSERT_TRUE(Movimientos::contabilizar(bd.db(), a));
    EXPECT_EQ(bd.valor("SELECT CONTA FROM movcuentas WHERE ID = ?", {a}).toInt(), 1);
    EXPECT_EQ(bd.valor("SELECT CONTA FROM movcuentas WHERE ID = ?", {b}).toInt(), 0);
    EXPECT_EQ(cuentas(true), (lista({"uno"})));
}

TEST_F(MovimientosBd, MarkAllTakesEveryDate)
{
    const QDate hoy = reloj.today();
    mov("ayer", 0, hoy.addDays(-1), 1, 0, "+1", 1);
    mov("hoy", 0, hoy, 1, 0, "+1", 1);
    // Rows of every date are marked, yesterday's included, not only those de_hoy lists.
    ASSERT_TRUE(Movimientos::contabilizar_todos(bd.db()));
    EXPECT_EQ(bd.valor("SELECT COUNT(*) FROM movcuentas WHERE CONTA = 0").toInt(), 0);
}

TEST_F(MovimientosBd, ARowOfOneMinuteBeforeMidnightLeavesAtTheNextDay)
{
    mov("tarde", 0, reloj.today(), 23 * 3600 + 59 * 60, 0, "+1", 1);
    EXPECT_EQ(cuentas(true), (lista({"tarde"})));
    // Two minutes, given in milliseconds, take the clock past midnight. The row drops out of
    // today's list but keeps CONTA 0, so the change of day hides it without marking it.
    reloj.advance(2 * 60 * 1000);
    EXPECT_TRUE(cuentas(true).isEmpty());
    EXPECT_EQ(bd.valor("SELECT CONTA FROM movcuentas").toInt(), 0);
}
