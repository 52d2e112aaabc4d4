// The bands of an access schedule as the editor writes them, on a real database: chaining
// after each change, the end test, delete, and paste as one transaction.
#include "ConnectedDatabase.h"
#include "Franjas.h"

#include <gtest/gtest.h>

namespace {

constexpr int h(int horas, int minutos = 0)
{
    return horas * 3600 + minutos * 60;
}

// A band as (start, end, access), for comparing a day's list.
using Banda = std::tuple<int, int, int>;

QList<Banda> bandas(TFranjasEsquema &f, int dia)
{
    QList<Banda> r;
    for (const TFranja &b : f.dia(dia))
        r << Banda{b.franja_ini, b.franja_fin, b.acceso};
    return r;
}

// In end order each band starts where the one before ends, the first where the last ends.
void invariante(TFranjasEsquema &f)
{
    for (int dia = 0; dia < 7; ++dia) {
        const QList<TFranja> d = f.dia(dia);
        for (qsizetype i = 0; i < d.size(); ++i)
            EXPECT_EQ(d[i].franja_ini, d[i > 0 ? i - 1 : d.size() - 1].franja_fin) << "day " << dia << " band " << i;
    }
}

struct Franjas : ::testing::Test
{
    ConnectedDatabase bd;
    TFranjasEsquema esquema{bd.db(), 3};
    TFranjasEsquema otro{bd.db(), 4};
};

} // namespace

TEST_F(Franjas, AddingChainsTheDay)
{
    ASSERT_TRUE(esquema.anadir(0, h(8), 1));
    EXPECT_EQ(bandas(esquema, 0), (QList<Banda>{{h(8), h(8), 1}}));
    ASSERT_TRUE(esquema.anadir(0, h(20), 0));
    EXPECT_EQ(bandas(esquema, 0), (QList<Banda>{{h(20), h(8), 1}, {h(8), h(20), 0}}));
    ASSERT_TRUE(esquema.anadir(0, 0, 0));
    EXPECT_EQ(bandas(esquema, 0), (QList<Banda>{{h(20), 0, 0}, {0, h(8), 1}, {h(8), h(20), 0}}));
    invariante(esquema);
    // Another schedule's day and another weekday are left alone.
    EXPECT_TRUE(bandas(otro, 0).isEmpty());
    EXPECT_TRUE(bandas(esquema, 1).isEmpty());
}

TEST_F(Franjas, EndTakenOnlyOnTheSameDayAndSchedule)
{
    ASSERT_TRUE(esquema.anadir(2, h(13, 30), 0));
    EXPECT_TRUE(esquema.fin_existe(2, h(13, 30)));
    EXPECT_FALSE(esquema.fin_existe(2, h(13, 30) + 1));
    EXPECT_FALSE(esquema.fin_existe(3, h(13, 30)));
    EXPECT_FALSE(otro.fin_existe(2, h(13, 30)));
}

TEST_F(Franjas, ModifyChangesTheAccessOnly)
{
    ASSERT_TRUE(esquema.anadir(0, h(8), 1));
    ASSERT_TRUE(esquema.anadir(0, h(20), 0));
    const qint64 id = esquema.dia(0)[0].id_fran;
    ASSERT_TRUE(esquema.modificar(id, 0, 0));
    EXPECT_EQ(bandas(esquema, 0), (QList<Banda>{{h(20), h(8), 0}, {h(8), h(20), 0}}));
}

TEST_F(Franjas, DeleteRechainsAndTheOnlyBandLeavesNone)
{
    ASSERT_TRUE(esquema.anadir(0, h(8), 1));
    ASSERT_TRUE(esquema.anadir(0, h(20), 0));
    ASSERT_TRUE(esquema.borrar(esquema.dia(0)[1].id_fran, 0));
    EXPECT_EQ(bandas(esquema, 0), (QList<Banda>{{h(8), h(8), 1}}));
    ASSERT_TRUE(esquema.borrar(esquema.dia(0)[0].id_fran, 0));
    EXPECT_TRUE(bandas(esquema, 0).isEmpty());
}

TEST_F(Franjas, PasteReplacesTheDayAndSameDayDoesNothing)
{
    ASSERT_TRUE(esquema.anadir(0, h(8), 1));
    ASSERT_TRUE(esquema.anadir(0, h(20), 0));
    ASSERT_TRUE(esquema.anadir(1, h(12), 0));
    ASSERT_TRUE(otro.anadir(1, h(6), 1));
    const QList<Banda> lunes = bandas(esquema, 0);

    ASSERT_TRUE(esquema.pegar(0, 1));
    EXPECT_EQ(bandas(esquema, 1), lunes);
    EXPECT_EQ(bandas(otro, 1), (QList<Banda>{{h(6), h(6), 1}}));
    ASSERT_TRUE(esquema.pegar(0, 0));
    EXPECT_EQ(bandas(esquema, 0), lunes);
    EXPECT_EQ(bd.valor("SELECT COUNT(*) FROM franjas WHERE id_esq = 3").toInt(), 4);
    invariante(esquema);
}

// A write that fails half-way leaves the day as it was: the paste's deletion, and an added
// band whose chaining fails, are rolled back with it.
TEST_F(Franjas, FailureHalfWayLeavesTheDayAsItWas)
{
    ASSERT_TRUE(esquema.anadir(0, h(8), 1));
    ASSERT_TRUE(esquema.anadir(0, h(20), 0));
    ASSERT_TRUE(esquema.anadir(1, h(12), 0));
    ASSERT_TRUE(bd.sql("CREATE TRIGGER falla BEFORE INSERT ON franjas WHEN NEW.dia = 1 AND NEW.franja_fin = 72000 "
                       "BEGIN SELECT RAISE(ABORT, 'falla'); END"));
    EXPECT_FALSE(esquema.pegar(0, 1));
    EXPECT_FALSE(esquema.error().isEmpty());
    EXPECT_EQ(bandas(esquema, 1), (QList<Banda>{{h(12), h(12), 0}}));

    ASSERT_TRUE(bd.sql("CREATE TRIGGER falla_cadena BEFORE UPDATE OF franja_ini ON franjas WHEN NEW.dia = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'falla'); END"));
    EXPECT_FALSE(esquema.anadir(2, h(9), 0));
    EXPECT_TRUE(bandas(esquema, 2).isEmpty());
    // The connection is usable afterwards.
    EXPECT_TRUE(esquema.anadir(3, h(9), 0));
}

TEST_F(Franjas, EndsWithADatePartAreCutToTheTimeOfDay)
{
    ASSERT_TRUE(bd.sql("INSERT INTO franjas (id_esq, franja_ini, franja_fin, acceso, dia) VALUES (3, 0, ?, 0, 4)",
                       {86400 * 2 + h(7)}));
    ASSERT_TRUE(esquema.anadir(4, h(19), 1));
    EXPECT_EQ(bandas(esquema, 4), (QList<Banda>{{h(19), h(7), 0}, {h(7), h(19), 1}}));
}
