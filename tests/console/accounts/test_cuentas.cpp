/*
 * Tests the TCuentas account operations directly against a database the fixture builds, with the
 * clock pinned by a ManualClock so day numbers and journal times come out exact. Each test seeds
 * rows in cuentas through addAccount, calls one family of operations, and reads the result back:
 * single cells through cell and the whole movcuentas journal through journal. The families are
 * plain balance updates, journal-only rows, Cambiar changes that write balance and journal
 * together, Cobrar charges that start from the stored balance, and the editor's full-row save. The
 * later tests cover refused writes, changes inside a caller's transaction, text widths and a
 * closed database.
 */
#include "ProgramFolderFixture.h"
#include "QtPrinters.h"

#include "Clock.h"
#include "DayNumber.h"
#include "Ucuentas.h"
#include "TextosConsola.h"
#include "Umdatos.h"

#include <gtest/gtest.h>

namespace {

// The instant every test starts at; a test moves it only through m_clock.
const QDateTime kNow(QDate(2026, 1, 5), QTime(10, 20, 30));
// A day well before kNow, so a write that sets Ultima to today is visible.
const int kOldDay = DayNumber::fromDate(QDate(2025, 6, 1));

class CuentasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the database opens, so any time read during setup already sees kNow;
        // TearDown removes it again.
        Clock::set(&m_clock);
        m_folder.makeDatabase();
        ASSERT_EQ(m_datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
    }
    void TearDown() override { Clock::set(nullptr); }

    Database &db() { return m_datos.db(); }

    // Tipo is fixed at '2' and Ultima at kOldDay; the time and copies balances are the two columns
    // the operations change.
    void addAccount(const QString &login, int tiempo, int copias)
    {
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO cuentas (Login, Nombre, Tipo, BonoTiempo, "
                                             "BonoCopias, Ultima) VALUES (?, ?, '2', ?, ?, ?)"),
                              {login, QStringLiteral("Holder"), tiempo, copias, kOldDay}))
            << db().lastError().toStdString();
    }

    QVariant cell(const QString &column, const QString &login)
    {
        // COLLATE BINARY makes this lookup exact-case, so a check cannot pass on a row of
        // different case; the column name is spliced in and must be a fixed name from the test.
        return db().scalar(QStringLiteral("SELECT %1 FROM cuentas WHERE Login = ? COLLATE BINARY")
                               .arg(column), {login});
    }

    // The journal rows, oldest first, as name -> value.
    QList<QVariantMap> journal()
    {
        QList<QVariantMap> rows;
        Statement q = db().query(QStringLiteral("SELECT * FROM movcuentas ORDER BY ID"));
        while (q.next()) {
            // Each row is keyed by column name, so checks do not depend on column order; values
            // keep their SQL types, which is why integers compare as qlonglong.
            QVariantMap row;
            for (int i = 0; i < q.columnCount(); ++i)
                row.insert(q.columnName(i), q.value(i));
            rows << row;
        }
        return rows;
    }

    ManualClock m_clock{kNow};
    ProgramFolderFixture m_folder;
    TDatos m_datos;
    // Built from m_datos, so it must stay declared after it: members are built in declaration
    // order.
    TCuentas m_cuentas{m_datos};
};

TEST_F(CuentasTest, CreditUpdatesSetTheBalanceAndTheLastVisit)
{
    addAccount(QStringLiteral("ANA"), 3600, 50);
    addAccount(QStringLiteral("LUIS"), 100, 7);
    QString error;
    // The login matches ignoring case, as every statement on accounts does.
    ASSERT_TRUE(m_cuentas.Update_TiempoCuenta(QStringLiteral("ana"), 3240, &error)) << error.toStdString();
    EXPECT_EQ(cell(QStringLiteral("BonoTiempo"), QStringLiteral("ANA")).toInt(), 3240);
    EXPECT_EQ(cell(QStringLiteral("BonoCopias"), QStringLiteral("ANA")).toInt(), 50);
    // Ultima becomes today's day number, replacing kOldDay.
    EXPECT_EQ(cell(QStringLiteral("Ultima"), QStringLiteral("ANA")).toInt(), DayNumber::fromDate(kNow.date()));

    // Three days on, the copies update stamps the new day: Ultima rises by 3 while the time
    // balance stays 3,240.
    m_clock.setNow(kNow.addDays(3));
    ASSERT_TRUE(m_cuentas.Update_CopiasCuenta(QStringLiteral("ANA"), 0, &error)) << error.toStdString();
    EXPECT_EQ(cell(QStringLiteral("BonoCopias"), QStringLiteral("ANA")).toInt(), 0);
    EXPECT_EQ(cell(QStringLiteral("BonoTiempo"), QStringLiteral("ANA")).toInt(), 3240);
    EXPECT_EQ(cell(QStringLiteral("Ultima"), QStringLiteral("ANA")).toInt(),
              DayNumber::fromDate(kNow.date()) + 3);

    // Other accounts stay as they were; an unknown login changes nothing and is no error.
    EXPECT_EQ(cell(QStringLiteral("BonoTiempo"), QStringLiteral("LUIS")).toInt(), 100);
    EXPECT_EQ(cell(QStringLiteral("Ultima"), QStringLiteral("LUIS")).toInt(), kOldDay);
    // Returns true although no row matched; the count below shows no account was created.
    EXPECT_TRUE(m_cuentas.Update_TiempoCuenta(QStringLiteral("NADIE"), 5, &error));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM cuentas")).toInt(), 2);
}

// Update_Mov_Ti_Cuenta only journals: ANA has no cuentas row in this test, yet each call still
// adds a row.
TEST_F(CuentasTest, TimeMovementsJournalSecondsAndText)
{
    const struct
    {
        const char *concepto;
        int segundos;
        int antes;
        int despues;
        bool deduccion;
        int movBono;
        const char *movTexto;
    } cases[] = {
        {"PUESTO 3  0:06:00", 360, 3600, 3240, true, 360, "-0:06:00"},
        {"deduction", 3725, 5000, 1275, true, 3725, "-1:02:05"},
        {"Bono 1 hora", 3725, 0, 3725, false, 0, "1:02:05"},
        {"PUESTO 12  100:00:00", 360000, -1, -1, true, 360000, "-100:00:00"},   // no balance kept
    };
    for (const auto &c : cases) {
        // The flag passed false before deduccion is journalled as CONTA 0, as the copies test
        // shows for its true counterpart.
        ASSERT_TRUE(m_cuentas.Update_Mov_Ti_Cuenta(QStringLiteral("ANA"), QString::fromUtf8(c.concepto),
                                                   c.segundos, c.antes, c.despues, false, c.deduccion));
        // 1.5 s between calls: row i is stamped i × 1,500 / 1,000 s later in whole seconds, giving
        // 0, 1, 3 and 4.
        m_clock.advance(1500);
    }
    const QList<QVariantMap> rows = journal();
    ASSERT_EQ(rows.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto &c = cases[i];
        const QVariantMap &row = rows.at(i);
        SCOPED_TRACE(c.concepto);
        EXPECT_EQ(row.value(QStringLiteral("CUENTA")).toString(), QStringLiteral("ANA"));
        EXPECT_EQ(row.value(QStringLiteral("TIPOMOV")), QVariant(qlonglong(0)));
        EXPECT_EQ(row.value(QStringLiteral("FECHA")), QVariant(qlonglong(DayNumber::fromDate(kNow.date()))));
        EXPECT_EQ(row.value(QStringLiteral("HORA")).toInt(),
                  DayNumber::secondsOfDay(kNow.time()) + int(i * 1500 / 1000));
        EXPECT_EQ(row.value(QStringLiteral("CONCEPTO")).toString(), QString::fromUtf8(c.concepto));
        // Balances are journalled as passed, the −1 pair of the last case included.
        EXPECT_EQ(row.value(QStringLiteral("SALDOTI_ANT_BONO")).toInt(), c.antes);
        // SALDOTI_MOV_BONO holds the seconds for a deduction and 0 for a credit, while SALDOTI_MOV
        // is signed text: 360 s reads −0:06:00, 3,725 s (1 h 2 min 5 s) reads −1:02:05 or 1:02:05,
        // and 360,000 s reads −100:00:00 without wrapping.
        EXPECT_EQ(row.value(QStringLiteral("SALDOTI_MOV_BONO")).toInt(), c.movBono);
        EXPECT_EQ(row.value(QStringLiteral("SALDOTI_FIN_BONO")).toInt(), c.despues);
        EXPECT_EQ(row.value(QStringLiteral("SALDOTI_MOV")).toString(), QString::fromUtf8(c.movTexto));
        EXPECT_EQ(row.value(QStringLiteral("CONTA")), QVariant(qlonglong(0)));
    }
}

// Copy rows are TIPOMOV 1 and carry no seconds: SALDOTI_MOV_BONO stays NULL and the caller's text
// goes to SALDOTI_MOV unchanged.
TEST_F(CuentasTest, CopiesMovementsKeepTheCallersTextAndNoSeconds)
{
    ASSERT_TRUE(m_cuentas.Update_Mov_Copias_Cuenta(QStringLiteral("ANA"), QStringLiteral("Puesto 4 - HP - 6 Copias"),
                                                   QStringLiteral("-6"), 10, 4, false));
    // The last argument true is journalled as CONTA 1; the −1 balances are stored as given.
    ASSERT_TRUE(m_cuentas.Update_Mov_Copias_Cuenta(QStringLiteral("ANA"), QStringLiteral("Pack 20"),
                                                   QStringLiteral("20"), -1, -1, true));
    const QList<QVariantMap> rows = journal();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(QStringLiteral("TIPOMOV")), QVariant(qlonglong(1)));
    EXPECT_TRUE(rows[0].value(QStringLiteral("SALDOTI_MOV_BONO")).isNull());
    EXPECT_EQ(rows[0].value(QStringLiteral("SALDOTI_ANT_BONO")).toInt(), 10);
    EXPECT_EQ(rows[0].value(QStringLiteral("SALDOTI_FIN_BONO")).toInt(), 4);
    EXPECT_EQ(rows[0].value(QStringLiteral("SALDOTI_MOV")).toString(), QStringLiteral("-6"));
    EXPECT_EQ(rows[0].value(QStringLiteral("CONTA")), QVariant(qlonglong(0)));
    EXPECT_EQ(rows[0].value(QStringLiteral("FECHA")), QVariant(qlonglong(DayNumber::fromDate(kNow.date()))));
    EXPECT_EQ(rows[1].value(QStringLiteral("SALDOTI_ANT_BONO")).toInt(), -1);
    EXPECT_EQ(rows[1].value(QStringLiteral("SALDOTI_FIN_BONO")).toInt(), -1);
    EXPECT_EQ(rows[1].value(QStringLiteral("CONTA")), QVariant(qlonglong(1)));
}

TEST_F(CuentasTest, AtomicChangesWriteBalanceAndJournalTogether)
{
    addAccount(QStringLiteral("ANA"), 3600, 50);
    QString error;
    // Arguments: login, new stored balance, then the journal's concept, seconds, balance before
    // and after, and whether it is a deduction.
    ASSERT_TRUE(m_cuentas.Cambiar_TiempoCuenta(QStringLiteral("ANA"), 3240, QStringLiteral("PUESTO 3  0:06:00"),
                                               360, 3600, 3240, true, &error)) << error.toStdString();
    // Print credit stored as 0 while the journal keeps the negative balance after.
    ASSERT_TRUE(m_cuentas.Cambiar_CopiasCuenta(QStringLiteral("ANA"), 0, QStringLiteral("job"),
                                               QStringLiteral("-60"), 50, -10, &error)) << error.toStdString();
    EXPECT_EQ(cell(QStringLiteral("BonoTiempo"), QStringLiteral("ANA")).toInt(), 3240);
    // The stored copies (0) and the journalled balance after (−10) are separate arguments, and
    // here they differ.
    EXPECT_EQ(cell(QStringLiteral("BonoCopias"), QStringLiteral("ANA")).toInt(), 0);
    EXPECT_EQ(cell(QStringLiteral("Ultima"), QStringLiteral("ANA")).toInt(), DayNumber::fromDate(kNow.date()));
    const QList<QVariantMap> rows = journal();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(QStringLiteral("SALDOTI_MOV")).toString(), QStringLiteral("-0:06:00"));
    EXPECT_EQ(rows[1].value(QStringLiteral("SALDOTI_FIN_BONO")).toInt(), -10);
    // A successful change leaves no transaction of its own open.
    EXPECT_FALSE(db().inTransaction());
}

// A charge takes what it charges from the stored balance, floored at 0, and journals from the
// stored balance to the new one (the amount as charged); an account that is not there gets
// only its journal row, with no balances.
TEST_F(CuentasTest, ChargesTakeTheStoredBalance)
{
    addAccount(QStringLiteral("ANA"), 1000, 4);
    const struct
    {
        const char *login;
        bool tiempo;
        int importe;
        int saldo;
        int ant, fin;
    } cases[] = {
        {"ANA", true, 600, 400, 1000, 400},
        {"ANA", true, 600, 0, 400, 0},
        {"ANA", false, 3, 1, 4, 1},
        {"ANA", false, 6, 0, 1, 0},
        {"NADIE", true, 60, -1, -1, -1},
        {"NADIE", false, 2, -1, -1, -1},
    };
    for (const auto &c : cases) {
        const QString login = QLatin1String(c.login);
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(login).arg(c.tiempo).arg(c.importe).toStdString());
        // −2 is a value neither outcome gives, so the checks below prove saldo was written.
        int saldo = -2;
        QString error;
        ASSERT_TRUE(c.tiempo ? m_cuentas.Cobrar_TiempoCuenta(login, QStringLiteral("uso"), c.importe, &saldo, &error)
                             : m_cuentas.Cobrar_CopiasCuenta(login, QStringLiteral("trabajo"),
                                                             QStringLiteral("-%1").arg(c.importe), c.importe, &saldo,
                                                             &error))
            << error.toStdString();
        EXPECT_EQ(saldo, c.saldo);
        // An unknown login reports −1 and has no cell to check. Worked: ANA 1,000 − 600 = 400,
        // then 400 − 600 floors at 0 and journals 400 → 0; copies 4 − 3 = 1, then 1 − 6 floors at
        // 0.
        if (c.saldo >= 0) {
            EXPECT_EQ(cell(QLatin1String(c.tiempo ? "BonoTiempo" : "BonoCopias"), login).toInt(), c.saldo);
        }
        const QVariantMap fila = journal().constLast();
        EXPECT_EQ(fila.value(QStringLiteral("CUENTA")).toString(), login);
        EXPECT_EQ(fila.value(QStringLiteral("TIPOMOV")).toInt(), c.tiempo ? 0 : 1);
        EXPECT_EQ(fila.value(QStringLiteral("SALDOTI_ANT_BONO")).toInt(), c.ant);
        EXPECT_EQ(fila.value(QStringLiteral("SALDOTI_FIN_BONO")).toInt(), c.fin);
        if (c.tiempo) {
            // The seconds asked for are journalled even when floored: the second row shows 600
            // though only 400 came off.
            EXPECT_EQ(fila.value(QStringLiteral("SALDOTI_MOV_BONO")).toInt(), c.importe);
        }
        EXPECT_FALSE(db().inTransaction());
    }
    // The charges also stamp today as ANA's last visit.
    EXPECT_EQ(cell(QStringLiteral("Ultima"), QStringLiteral("ANA")).toInt(), DayNumber::fromDate(kNow.date()));
}

// Either write refused: nothing of the change remains, and the reason is reported.
TEST_F(CuentasTest, ARefusedWriteLeavesBalanceAndJournalUntouched)
{
    const struct
    {
        const char *name;
        const char *trigger;
    } cases[] = {
        {"journal refused", "CREATE TRIGGER refuse BEFORE INSERT ON movcuentas "
                            "BEGIN SELECT RAISE(ABORT, 'journal refused'); END"},
        {"balance refused", "CREATE TRIGGER refuse BEFORE UPDATE ON cuentas "
                            "BEGIN SELECT RAISE(ABORT, 'balance refused'); END"},
    };
    addAccount(QStringLiteral("ANA"), 3600, 50);
    // For either trigger's abort the reported error ends with this text, so only that suffix is
    // checked.
    const QString refusal = texto_datos("ValorNoPermitido");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db().exec(QString::fromUtf8(c.trigger))) << db().lastError().toStdString();
        QString error;
        EXPECT_FALSE(m_cuentas.Cambiar_TiempoCuenta(QStringLiteral("ANA"), 3240, QStringLiteral("x"), 360,
                                                    3600, 3240, true, &error));
        EXPECT_TRUE(error.endsWith(refusal)) << error.toStdString();
        error.clear();
        EXPECT_FALSE(m_cuentas.Cambiar_CopiasCuenta(QStringLiteral("ANA"), 40, QStringLiteral("x"),
                                                    QStringLiteral("-10"), 50, 40, &error));
        EXPECT_TRUE(error.endsWith(refusal)) << error.toStdString();

        // Balances, Ultima and journal keep no trace, whichever of the two writes was refused.
        EXPECT_EQ(cell(QStringLiteral("BonoTiempo"), QStringLiteral("ANA")).toInt(), 3600);
        EXPECT_EQ(cell(QStringLiteral("BonoCopias"), QStringLiteral("ANA")).toInt(), 50);
        EXPECT_EQ(cell(QStringLiteral("Ultima"), QStringLiteral("ANA")).toInt(), kOldDay);
        EXPECT_TRUE(journal().isEmpty());
        EXPECT_FALSE(db().inTransaction());
        // Dropped so the next case can create its trigger under the same name.
        ASSERT_TRUE(db().exec(QStringLiteral("DROP TRIGGER refuse")));
    }
}

// Inside a transaction of the caller (a save walk) the change is a part of it: it works, and a
// refusal takes back only the change, not the caller's own writes.
TEST_F(CuentasTest, InsideTheCallersTransaction)
{
    addAccount(QStringLiteral("ANA"), 3600, 50);
    addAccount(QStringLiteral("LUIS"), 100, 7);
    // The caller opens the transaction and writes first; the changes below must join it rather
    // than commit or roll it back.
    ASSERT_TRUE(db().begin());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE cuentas SET Nombre = 'walked' WHERE Login = 'LUIS'")));
    QString error;
    EXPECT_TRUE(m_cuentas.Cambiar_TiempoCuenta(QStringLiteral("ANA"), 3000, QStringLiteral("a"), 600, 3600,
                                               3000, true, &error)) << error.toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON movcuentas "
                                         "BEGIN SELECT RAISE(ABORT, 'no'); END")));
    // This change fails on its journal insert; only its own writes are undone and the caller's
    // transaction stays open.
    EXPECT_FALSE(m_cuentas.Cambiar_TiempoCuenta(QStringLiteral("LUIS"), 0, QStringLiteral("b"), 100, 100, 0,
                                                true, &error));
    EXPECT_TRUE(db().inTransaction());
    ASSERT_TRUE(db().commit());
    EXPECT_EQ(cell(QStringLiteral("Nombre"), QStringLiteral("LUIS")).toString(), QStringLiteral("walked"));
    // LUIS keeps 100: the refused change's balance write was undone, while the caller's name
    // change was committed.
    EXPECT_EQ(cell(QStringLiteral("BonoTiempo"), QStringLiteral("LUIS")).toInt(), 100);
    EXPECT_EQ(cell(QStringLiteral("BonoTiempo"), QStringLiteral("ANA")).toInt(), 3000);
    // One row only, ANA's; the refused change left none.
    ASSERT_EQ(journal().size(), 1);
    EXPECT_EQ(journal().at(0).value(QStringLiteral("CUENTA")).toString(), QStringLiteral("ANA"));
}

TEST_F(CuentasTest, TextsAreStoredExactlyAndCutToTheirWidths)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");   // one character, two UTF-16 units
    const struct
    {
        QString login;       // as stored in cuentas and given to the operations
        QString journaled;   // movcuentas.CUENTA
    } logins[] = {
        {QStringLiteral("O'BR\"IEN"), QStringLiteral("O'BR\"IEN")},
        {QStringLiteral("A\r\nB;--"), QStringLiteral("A\r\nB;--")},
        {QStringLiteral(u"ÑANDÚ€ÇØ"), QStringLiteral(u"ÑANDÚ€ÇØ")},
        {QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("ABCDEFGHIJ")},
        {QStringLiteral("ABCDEFGHI") + emoji, QStringLiteral("ABCDEFGHI")},
    };
    // Quotes, CR LF, SQL comment marks and non-ASCII letters must round-trip unchanged in both
    // tables.
    for (const auto &l : logins) {
        SCOPED_TRACE(l.login.toStdString());
        addAccount(l.login, 10, 10);
        // The concept is 300 characters long, to test its width.
        ASSERT_TRUE(m_cuentas.Cambiar_TiempoCuenta(l.login, 7, QString(300, QLatin1Char('c')), 3, 10, 7, true));
        EXPECT_EQ(cell(QStringLiteral("BonoTiempo"), l.login).toInt(), 7);
        const QVariantMap row = journal().constLast();
        // movcuentas.CUENTA keeps 10 UTF-16 units: the 12-letter login loses KL, and nine letters
        // plus a two-unit character keep only the nine, so the pair is never split.
        EXPECT_EQ(row.value(QStringLiteral("CUENTA")).toString(), l.journaled);
        // The 300-character concept is cut to 255.
        EXPECT_EQ(row.value(QStringLiteral("CONCEPTO")).toString(), QString(255, QLatin1Char('c')));
    }
    // All five logins were stored in full as distinct accounts, since each was found by its full
    // text above.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT count(*) FROM cuentas WHERE BonoTiempo = 7")).toInt(), 5);
}

// Update_Cuenta finds the row ignoring case (ana updates ANA) and writes each editor column,
// cutting texts to their widths.
TEST_F(CuentasTest, EditorSaveWritesEveryColumnAndCreditsOnlyForANewAccount)
{
    addAccount(QStringLiteral("ANA"), 3600, 50);
    TDatosCuenta c;
    c.login = QStringLiteral("ana");
    c.pass = QStringLiteral("P'ASS\"WORD-TOO-LONG");
    c.dir = QStringLiteral(u"Calle Mayor 1, 2º\r\nizq.");
    c.localidad = QStringLiteral(u"Logroño");
    c.cp = QStringLiteral("26001-EXTRA-DIGITS");
    c.provincia = QStringLiteral("La Rioja");
    c.telf = QStringLiteral("+34 941 000 000");
    c.dni = QStringLiteral("12345678Z");
    c.email = QStringLiteral("ana@example.org");
    c.foto = QStringLiteral("/home/ana/foto.jpg");
    c.tarifa = QString();
    c.tipo = QStringLiteral("21");
    c.id_limite = 3;
    c.bono_tiempo = 99;
    c.bono_copias = 98;
    c.escritorio = 0;
    c.id_esquema = 4;
    c.id_level = 2;
    c.fecha_nac = QDate(2000, 2, 29);
    c.ultima = QDate(2026, 1, 4);
    c.alta = QDate(2025, 12, 31);
    c.edad = 25;
    c.bono_copias_act = true;
    c.pausar_copias = true;
    c.desactivada = false;
    c.nomodpass = true;
    c.intropass = true;
    c.bloquear = false;
    c.observaciones = QStringLiteral(u"línea 1\nlínea 2 'x' \"y\"");
    c.con_creditos = false;
    QString error;
    ASSERT_TRUE(m_cuentas.Update_Cuenta(c, &error)) << error.toStdString();

    // Widths: Pass and CP keep 10 characters (P'ASS"WORD, 26001-EXTR) and Tipo keeps 1, so 21
    // becomes 2; a null Tarifa is stored as an empty string, dates as day numbers and flags as 0
    // or 1.
    const struct
    {
        const char *column;
        QVariant value;
    } expected[] = {
        {"Pass", QStringLiteral("P'ASS\"WORD")},
        {"Dir", c.dir},
        {"Localidad", c.localidad},
        {"CP", QStringLiteral("26001-EXTR")},
        {"Provincia", c.provincia},
        {"Telf", c.telf},
        {"DNI", c.dni},
        {"EMAIL", c.email},
        {"Foto", c.foto},
        {"Tarifa", QStringLiteral("")},
        {"Tipo", QStringLiteral("2")},
        {"ID_LIMITE", qlonglong(3)},
        {"ID_ESQUEMA", qlonglong(4)},
        {"ID_LEVEL", qlonglong(2)},
        {"Escritorio", qlonglong(0)},
        {"Edad", qlonglong(25)},
        {"Fecha_nac", qlonglong(DayNumber::fromDate(QDate(2000, 2, 29)))},
        {"Ultima", qlonglong(DayNumber::fromDate(QDate(2026, 1, 4)))},
        {"Alta", qlonglong(DayNumber::fromDate(QDate(2025, 12, 31)))},
        {"BonoCopias_act", qlonglong(1)},
        {"PausarCopias", qlonglong(1)},
        {"Desactivada", qlonglong(0)},
        {"Nomodpass", qlonglong(1)},
        {"Intropass", qlonglong(1)},
        {"Bloquear", qlonglong(0)},
        {"Observaciones", c.observaciones},
        {"Nombre", QStringLiteral("Holder")},      // not the editor save's column
        {"BonoTiempo", qlonglong(3600)},           // credits untouched without con_creditos
        {"BonoCopias", qlonglong(50)},
    };
    // Compared as QVariant, so the stored type matters as well as the value.
    for (const auto &e : expected)
        EXPECT_EQ(cell(QLatin1String(e.column), QStringLiteral("ANA")), e.value) << e.column;

    // With con_creditos set, the editor's 99 and 98 replace both balances.
    c.con_creditos = true;
    // An invalid date is stored as NULL rather than a day number.
    c.fecha_nac = QDate();
    ASSERT_TRUE(m_cuentas.Update_Cuenta(c, &error)) << error.toStdString();
    EXPECT_EQ(cell(QStringLiteral("BonoTiempo"), QStringLiteral("ANA")).toInt(), 99);
    EXPECT_EQ(cell(QStringLiteral("BonoCopias"), QStringLiteral("ANA")).toInt(), 98);
    EXPECT_TRUE(cell(QStringLiteral("Fecha_nac"), QStringLiteral("ANA")).isNull());
}

TEST_F(CuentasTest, RefusedStatementsReportTheirReason)
{
    // Every call below runs with the database closed, so each must fail and fill error.
    m_datos.desconectar();
    QString error;
    EXPECT_FALSE(m_cuentas.Update_TiempoCuenta(QStringLiteral("ANA"), 1, &error));
    // Only this call's text is pinned: it ends with the closed-database message.
    EXPECT_TRUE(error.endsWith(texto_datos("BDCerrada"))) << error.toStdString();
    error.clear();
    EXPECT_FALSE(m_cuentas.Update_Mov_Copias_Cuenta(QStringLiteral("ANA"), QString(), QString(), 0, 0, false, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(m_cuentas.Cambiar_TiempoCuenta(QStringLiteral("ANA"), 1, QString(), 1, 2, 1, true, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // Even an empty account record must reach the closed database and fail there with a reason.
    EXPECT_FALSE(m_cuentas.Update_Cuenta(TDatosCuenta{}, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
