// Plain literals read best in the tables below.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII

#include "ListasOpciones.h"

#include "ConnectedDatabase.h"
#include "ListasCuentas.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own database. n runs a one-value query with v bound in order and returns the
// value as an int.
struct Listas : ::testing::Test
{
    ConnectedDatabase bd;
    int n(const char *sql, const QVariantList &v = {}) { return bd.valor(sql, v).toInt(); }
};

// A limit or schedule that three accounts use: the row (and a schedule's bands) gone, the
// accounts freed, the in-memory entry removed.
TEST_F(Listas, BorrarLimiteYEsquemaLiberaLasCuentas)
{
    // Limit 8 is used by no account and must survive the deletion of 7.
    ASSERT_TRUE(bd.sql("INSERT INTO limites (ID, cod, des, lim_men) VALUES (7, 'L7', 'Tarde', 90), (8, 'L8', 'Otro', 0)"));
    ASSERT_TRUE(bd.sql("INSERT INTO esquemas (ID_ESQ, NOM) VALUES (3, 'Mañana'), (4, 'Noche')"));
    // Schedule 3 has two bands and schedule 4 one; deleting 3 must leave 4's band.
    ASSERT_TRUE(bd.sql("INSERT INTO franjas (franja_ini, franja_fin, id_esq, acceso, dia) VALUES "
                       "(0, 3600, 3, 1, 1), (0, 7200, 3, 1, 2), (0, 60, 4, 1, 1)"));
    // Three accounts use both limit 7 and schedule 3.
    for (const char *login : {"ana", "bea", "cris"}) {
        ASSERT_TRUE(bd.cuenta_en_bd(login, "x", "1", 0));
        ASSERT_TRUE(bd.sql("UPDATE cuentas SET ID_LIMITE = 7, ID_ESQUEMA = 3 WHERE Login = ?", {login}));
    }
    // The in-memory lists are loaded before the deletes; each quitar_ call mirrors the database
    // delete after it.
    TListasCuentas listas;
    ASSERT_TRUE(listas.cargar(bd.datos));

    ASSERT_TRUE(ListasOpciones::borrar_limite(bd.db(), 7));
    listas.quitar_limite(7);
    // Freed accounts hold 0 in the reference column.
    EXPECT_EQ(n("SELECT COUNT(*) FROM cuentas WHERE ID_LIMITE <> 0"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM limites"), 1);
    ASSERT_EQ(listas.lista_limites().size(), 1);
    EXPECT_EQ(listas.lista_limites().first().ID, 8);

    ASSERT_TRUE(ListasOpciones::borrar_esquema(bd.db(), 3));
    listas.quitar_esquema(3);
    EXPECT_EQ(n("SELECT COUNT(*) FROM cuentas WHERE ID_ESQUEMA <> 0"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM esquemas WHERE ID_ESQ = 3"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM franjas WHERE id_esq = 3"), 0);
    EXPECT_EQ(n("SELECT COUNT(*) FROM franjas WHERE id_esq = 4"), 1);
    ASSERT_EQ(listas.lista_esquemas().size(), 1);
    // Renaming on the in-memory list changes the remaining entry's name.
    listas.renombrar_esquema(4, "Madrugada");
    EXPECT_EQ(listas.lista_esquemas().first().NOM, "Madrugada");

    // A key no longer there changes nothing.
    EXPECT_FALSE(ListasOpciones::borrar_esquema(bd.db(), 3));
    EXPECT_FALSE(ListasOpciones::borrar_limite(bd.db(), 99));
}

// A failing statement rolls the whole delete back: bands and accounts stay as they were.
TEST_F(Listas, BorrarEsquemaEsUnaTransaccion)
{
    ASSERT_TRUE(bd.sql("INSERT INTO esquemas (ID_ESQ, NOM) VALUES (3, 'Mañana')"));
    ASSERT_TRUE(bd.sql("INSERT INTO franjas (franja_ini, franja_fin, id_esq, acceso, dia) VALUES (0, 3600, 3, 1, 1)"));
    ASSERT_TRUE(bd.cuenta_en_bd("ana", "x", "1", 0));
    ASSERT_TRUE(bd.sql("UPDATE cuentas SET ID_ESQUEMA = 3"));
    // The trigger aborts every UPDATE on cuentas, so freeing the accounts fails. The band and the
    // schedule are then checked to still be there.
    ASSERT_TRUE(bd.sql("CREATE TRIGGER no_cuentas BEFORE UPDATE ON cuentas BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EXPECT_FALSE(ListasOpciones::borrar_esquema(bd.db(), 3));
    EXPECT_EQ(n("SELECT COUNT(*) FROM franjas"), 1);
    EXPECT_EQ(n("SELECT COUNT(*) FROM esquemas"), 1);
}

TEST_F(Listas, Impresoras)
{
    using ListasOpciones::Alta;
    // Two articles, IMP2 and IMP1, that printers can be tied to.
    ASSERT_TRUE(bd.sql("INSERT INTO articulos (CODIGO, ARTICULO, PRECIO) VALUES ('IMP2', 'B', 0), ('IMP1', 'A', 0)"));
    const QString larga = "Impresora láser del primer piso, ala norte";   // over 30 characters
    struct Caso {
        QString nombre;
        Alta esperado;
    };
    // Names are compared ignoring letter case, so "abc" after "ABC" already exists. The long
    // name's upper-case copy is also found, so the full name is compared, not a prefix.
    const std::vector<Caso> casos = {
        {"ABC", Alta::Hecha},
        {"abc", Alta::Existe},
        {larga, Alta::Hecha},
        {larga.toUpper(), Alta::Existe},
        {"O'Brien", Alta::Hecha},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre.toStdString());
        EXPECT_EQ(ListasOpciones::agregar_impresora(bd.db(), c.nombre), c.esperado);
    }
    // ABC, the long name and O'Brien.
    EXPECT_EQ(n("SELECT COUNT(*) FROM impresoras"), 3);
    // The long name is stored in full, tied to the article IMP1.
    EXPECT_EQ(bd.valor("SELECT Nom FROM impresoras WHERE cod_art = 'IMP1' AND Nom = ?", {larga}).toString(), larga);
    const qint64 id = bd.valor("SELECT ID FROM impresoras WHERE Nom = 'ABC'").toLongLong();
    // Moves ABC to the article IMP2, checked through the joined text "ABC/IMP2".
    ASSERT_TRUE(ListasOpciones::modificar_impresora(bd.db(), id, "IMP2"));
    EXPECT_EQ(bd.valor("SELECT Nom || '/' || cod_art FROM impresoras WHERE ID = ?", {id}).toString(), "ABC/IMP2");
    ASSERT_TRUE(ListasOpciones::borrar_impresora(bd.db(), id));
    EXPECT_EQ(n("SELECT COUNT(*) FROM impresoras"), 2);
}

// The description: each key's text, then its limit as h:mm:ss, blanks and carriage returns
// where the list's label breaks.
TEST_F(Listas, DescripcionDelLimite)
{
    TLimite l;
    l.lim_men = 90;
    l.lim_sem = 600;
    for (int d = 0; d < 7; ++d)
        l.lim_dia[d] = d * 61;
    // The key function wraps each key in angle brackets, so the expected text shows which key
    // precedes each value. Limits count minutes: 90 gives 1:30:00, 600 gives 10:00:00 and 61 gives
    // 1:01:00.
    const QString texto = ListasOpciones::descripcion_limite(l, [](const QString &k) -> QString { return "<" + k + ">"; });
    EXPECT_EQ(texto.toStdString(),
              "<str_1>1:30:00 <str_2>10:00:00 \r\r<str_3>0:00:00 <str_4>1:01:00 <str_5>2:02:00 \r"
              "<str_6>3:03:00 <str_7>4:04:00 <str_8>5:05:00 <str_9>6:06:00");
}

// A new schedule row is "new"; a renamed key that is gone reports it.
TEST_F(Listas, EsquemaNuevoYRenombrado)
{
    // Returns the new row's ID, which must be positive.
    const qint64 id = ListasOpciones::nuevo_esquema(bd.db());
    ASSERT_GT(id, 0);
    EXPECT_EQ(bd.valor("SELECT NOM FROM esquemas WHERE ID_ESQ = ?", {id}).toString(), "new");
    EXPECT_TRUE(ListasOpciones::renombrar_esquema(bd.db(), id, "O'Brien"));
    EXPECT_EQ(ListasOpciones::esquemas(bd.db()).first().texto, "O'Brien");
    // id + 1 names no schedule, so nothing is renamed and false is returned.
    EXPECT_FALSE(ListasOpciones::renombrar_esquema(bd.db(), id + 1, "x"));
    QString nombre;
    EXPECT_TRUE(ListasOpciones::nombre_esquema(bd.db(), id, &nombre));
    EXPECT_EQ(nombre, "O'Brien");
    EXPECT_FALSE(ListasOpciones::nombre_esquema(bd.db(), id + 1, &nombre));
    // A failed lookup leaves the output name as it was.
    EXPECT_EQ(nombre, "O'Brien");
}

} // namespace
