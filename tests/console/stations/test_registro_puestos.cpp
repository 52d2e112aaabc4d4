/*
 * Tests TRegistroPuestos, which loads station rows of the puestos table into TTareaCliente objects
 * held by a TSala and saves their fields back. Each test inserts rows with fila, loads one station
 * with crear_puesto or all of them with cargar_puestos, changes fields, saves with guardar_puestos
 * or guardar_puestos_al_cerrar, and reads columns back with columna. The fixture creates the
 * database, adds one group and installs a ManualClock, so the tick base of a restored use can be
 * compared with the clock.
 */
#include "ProgramFolderFixture.h"
#include "QtPrinters.h"

#include "Clock.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "Uclient.h"
#include "TextosConsola.h"
#include "Umdatos.h"

#include <gtest/gtest.h>

namespace {

class RegistroTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.makeDatabase();
        ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
        // Rows with grupo 1 are expected to show this group's name.
        ASSERT_TRUE(datos.db().exec(QStringLiteral("INSERT INTO Grupos (Nombre) VALUES ('Sala A')")));
        Clock::set(&clock);
    }
    void TearDown() override { Clock::set(nullptr); }

    void fila(int n, const QString &columnas = {}, const QVariantList &valores = {})
    {
        // Example: fila(1, "libre, estado", {"1", 11}) builds "INSERT INTO puestos (npuesto, ip,
        // host, libre, estado) VALUES (?, ?, ?, ?, ?)"; columnas must name as many columns as
        // valores holds.
        QString sql = QStringLiteral("INSERT INTO puestos (npuesto, ip, host") +
                      (columnas.isEmpty() ? QString() : QLatin1String(", ") + columnas) +
                      QStringLiteral(") VALUES (?, ?, ?") + QString(QStringLiteral(", ?")).repeated(int(valores.size())) +
                      QLatin1Char(')');
        // Address 127.0.0.n and host pcn, so the tests can tell which of the two a station took as
        // direccion.
        QVariantList params{n, QStringLiteral("127.0.0.%1").arg(n), QStringLiteral("pc%1").arg(n)};
        params += valores;
        ASSERT_TRUE(datos.db().exec(sql, params)) << datos.ultimoError().toStdString();
    }

    TTareaCliente *cargar(int n)
    {
        QString error;
        TTareaCliente *p = registro.crear_puesto(n, false, &error);
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; callers that need the station check for null themselves.
        EXPECT_NE(p, nullptr) << error.toStdString();
        return p;
    }

    QVariant columna(int n, const char *col)
    {
        // The column name goes into the SQL text because placeholders bind only values; only n is
        // bound.
        return datos.db().scalar(QStringLiteral("SELECT %1 FROM puestos WHERE npuesto = ?").arg(QLatin1String(col)), {n});
    }

    ProgramFolderFixture folder;
    TDatos datos;
    ManualClock clock;
    TSala sala;
    // Declared after sala and datos, which its constructor takes, so both are built first.
    TRegistroPuestos registro{sala, datos};
};

} // namespace

TEST_F(RegistroTest, LoadsEveryField)
{
    fila(3, QStringLiteral("sinconex, NivelSeguridad, grupo, cuenta, pass, SeguridadUsuario, tiempo, "
                           "CreditoTiempo, seg_prepago, tipotarifa, tiempointercambio, CreditoImpresion, "
                           "PausarImpresion, estado, volumen, ocularo"),
         {QStringLiteral("1"), 2, 1, QStringLiteral("Ana"), QStringLiteral("x'y"), 4, 90, 3600, 600,
          QStringLiteral("2"), 30000, 25, 1, 13, 500, 1});
    TTareaCliente *p = cargar(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->direccion, QStringLiteral("127.0.0.3"));
    EXPECT_TRUE(p->desconectado);
    EXPECT_EQ(p->nivel_puesto, 2);
    EXPECT_EQ(p->grupo_nombre, QStringLiteral("Sala A"));
    EXPECT_EQ(p->cuenta_sesion, QStringLiteral("Ana"));
    EXPECT_EQ(p->pass_sesion, QStringLiteral("x'y"));
    EXPECT_EQ(p->nivel_sesion, 4);
    // Seconds in the tiempo column become milliseconds: 90 loads as 90000.
    EXPECT_EQ(p->tiempo_ms, 90000);
    EXPECT_EQ(p->credito_segundos, 3600);
    EXPECT_EQ(p->segundos_concedidos, 600);
    EXPECT_EQ(p->tipo_cuenta, QStringLiteral("2"));
    EXPECT_EQ(p->reanudar_en_ms, 30000);
    EXPECT_EQ(p->credito_copias, 25);
    EXPECT_TRUE(p->pausar_trabajos);
    EXPECT_EQ(p->estado_guardado, LIBRE);
    // estado 13 splits into saved LIBRE and current PREPAGO, as in the state codec test.
    EXPECT_EQ(p->estado_puesto, PREPAGO);
    EXPECT_EQ(p->volumen_audio, 500);
    EXPECT_EQ(p->estado_visor, 1);
    EXPECT_EQ(p->posicion, 1);
    // A restored use starts from a new tick base, never from the machine's uptime.
    EXPECT_TRUE(p->resincronizar);
    EXPECT_EQ(p->ticks_base, clock.monotonicMs());
    // Loading a session marks its account active; the lookup is in upper case while the row holds
    // "Ana".
    EXPECT_TRUE(sala.cuenta_activa(QStringLiteral("ANA")));
}

TEST_F(RegistroTest, HostModeAndFreeUseRules)
{
    fila(1, QStringLiteral("libre, estado, NivelSeguridad, CreditoImpresion"), {QStringLiteral("1"), 11, 3, 7});
    fila(2, QStringLiteral("libre, estado"), {QStringLiteral("1"), 35});        // ADM saved LIBRE
    fila(3, QStringLiteral("libre, estado"), {QStringLiteral("0"), 99});        // no longer free use
    fila(4, QStringLiteral("libre, estado"), {QStringLiteral("0"), 95});        // ADM saved USOLIBRE
    fila(5, QStringLiteral("libre, estado"), {QStringLiteral("1"), 94});        // deactivated, saved USOLIBRE
    fila(6, QStringLiteral("libre, estado"), {QStringLiteral("0"), 94});        // the same, no longer free use
    fila(7, QStringLiteral("libre, estado"), {QStringLiteral("1"), 14});        // deactivated, saved LIBRE
    // In host mode a station's address comes from the host column (pc1) instead of the IP.
    sala.modo_host = true;
    QString error;
    ASSERT_TRUE(registro.cargar_puestos(false, &error)) << error.toStdString();
    auto bloqueo = sala.lista_puestos.bloquear();
    const auto &l = bloqueo.puestos();
    ASSERT_EQ(l.size(), 7);
    // l is zero-based, so index i is station i + 1; for deactivated and ADM stations the saved
    // state follows the libre column, USOLIBRE with libre 1 and LIBRE with libre 0, whatever the
    // row held.
    for (int i : {4, 6}) {
        EXPECT_EQ(l[i]->estado_puesto, DESACTIVADO) << i + 1;
        EXPECT_EQ(l[i]->estado_guardado, USOLIBRE) << i + 1;
    }
    EXPECT_EQ(l[5]->estado_puesto, DESACTIVADO);
    EXPECT_EQ(l[5]->estado_guardado, LIBRE);
    EXPECT_EQ(l[0]->direccion, QStringLiteral("pc1"));
    EXPECT_EQ(l[0]->estado_puesto, USOLIBRE);
    // Free use does not keep the print credit: the 7 in the row loads as -1.
    EXPECT_EQ(l[0]->credito_copias, -1);
    EXPECT_TRUE(l[0]->pausar_trabajos);
    EXPECT_EQ(l[0]->nivel_sesion, 3);
    EXPECT_EQ(l[1]->estado_puesto, ADM);
    EXPECT_EQ(l[1]->estado_guardado, USOLIBRE);
    // Row 3 held USOLIBRE but libre is 0, so it loads as LIBRE.
    EXPECT_EQ(l[2]->estado_puesto, LIBRE);
    EXPECT_EQ(l[3]->estado_puesto, ADM);
    EXPECT_EQ(l[3]->estado_guardado, LIBRE);
    EXPECT_EQ(l[3]->posicion, 4);
}

TEST_F(RegistroTest, SavesAndRestoresAUse)
{
    fila(5);
    TTareaCliente *p = cargar(5);
    p->estado_puesto = PREPAGO;
    p->tiempo_ms = 90999;
    p->segundos_concedidos = 600;
    p->cuenta_sesion = QStringLiteral("Ñandú'");
    p->pass_sesion = QString(25, QLatin1Char('p'));
    p->tipo_cuenta = QStringLiteral("2x");
    QString error;
    ASSERT_TRUE(registro.guardar_puestos(&error)) << error.toStdString();
    // 13 is the code for saved LIBRE and current PREPAGO in the codec test.
    EXPECT_EQ(columna(5, "estado").toInt(), 13);
    // 90999 ms are saved as 90 whole seconds, dropping 999 ms, and restored as 90000.
    EXPECT_EQ(columna(5, "tiempo").toInt(), 90);
    // Texts are cut to their columns; the PING of the restored use carries the same password.
    EXPECT_EQ(columna(5, "pass").toString(), QString(20, QLatin1Char('p')));
    // "2x" is cut to one character, as the 25-character password is cut to 20.
    EXPECT_EQ(columna(5, "tipotarifa").toString(), QStringLiteral("2"));

    TSala otra;
    // A second TSala and registry over the same database stand for a restart.
    TRegistroPuestos reinicio(otra, datos);
    TTareaCliente *q = reinicio.crear_puesto(5, false, &error);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->estado_puesto, PREPAGO);
    EXPECT_EQ(q->tiempo_ms, 90000);
    EXPECT_EQ(q->cuenta_sesion, QStringLiteral("Ñandú'"));
    EXPECT_TRUE(q->resincronizar);
}

TEST_F(RegistroTest, OfflineStationsLoseVolumeAndViewerOnlyAtClose)
{
    fila(1);
    fila(2);
    TTareaCliente *off = cargar(1);
    TTareaCliente *on = cargar(2);
    for (TTareaCliente *p : {off, on}) {
        p->volumen_audio = 300;
        p->estado_visor = 2;
    }
    off->desconectado = true;
    QString error;
    ASSERT_TRUE(registro.guardar_puestos(&error));
    // The regular save keeps an offline station's volume; only the close save clears volume and
    // viewer, and only for the offline station.
    EXPECT_EQ(columna(1, "volumen").toInt(), 300);
    EXPECT_EQ(columna(1, "sinconex").toString(), QStringLiteral("1"));
    ASSERT_TRUE(registro.guardar_puestos_al_cerrar(&error));
    EXPECT_EQ(columna(1, "volumen").toInt(), 0);
    EXPECT_EQ(columna(1, "ocularo").toInt(), 0);
    EXPECT_EQ(columna(2, "volumen").toInt(), 300);
    EXPECT_EQ(columna(2, "ocularo").toInt(), 2);
}

TEST_F(RegistroTest, OneFailingRecordDoesNotStopTheWalk)
{
    fila(1);
    fila(2);
    TTareaCliente *a = cargar(1);
    TTareaCliente *b = cargar(2);
    a->tiempo_ms = 5000;
    b->tiempo_ms = 7000;
    // The trigger aborts any update of station 1, so its save fails.
    ASSERT_TRUE(datos.db().exec(QStringLiteral(
        "CREATE TRIGGER no_uno BEFORE UPDATE ON puestos WHEN NEW.npuesto = 1 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    QString error;
    EXPECT_FALSE(registro.guardar_puestos(&error));
    // The error is prefixed with the station number and uses the console text for a refused value.
    EXPECT_EQ(error, QStringLiteral("Puesto 1: ") + texto_datos("ValorNoPermitido"));
    // 7000 ms stored as 7 seconds show station 2 was saved although station 1 failed.
    EXPECT_EQ(columna(2, "tiempo").toInt(), 7);
}

TEST_F(RegistroTest, ProgressAtCloseAboveTenStations)
{
    for (int n = 1; n <= 11; ++n)
        fila(n);
    QString error;
    ASSERT_TRUE(registro.cargar_puestos(false, &error));
    QList<int> posiciones;
    int maximo = 0;
    auto progreso = [&](int pos, int total) { posiciones << pos; maximo = total; };
    ASSERT_TRUE(registro.guardar_puestos(&error, progreso));
    EXPECT_TRUE(posiciones.isEmpty());   // the minute save shows nothing
    ASSERT_TRUE(registro.guardar_puestos_al_cerrar(&error, progreso));
    // With eleven stations only the close save reports progress, ending at position 11 of a total
    // of 11.
    EXPECT_EQ(maximo, 11);
    EXPECT_EQ(posiciones.last(), 11);

    sala.lista_puestos.eliminar(sala.lista_puestos.buscar(11));
    posiciones.clear();
    ASSERT_TRUE(registro.guardar_puestos_al_cerrar(&error, progreso));
    // With ten stations left no progress is reported, so more than ten are needed for it.
    EXPECT_TRUE(posiciones.isEmpty());
}

TEST_F(RegistroTest, LoginsInUseIgnoreCaseAndKeepDuplicates)
{
    fila(1, QStringLiteral("cuenta"), {QStringLiteral("pepe")});
    fila(2, QStringLiteral("cuenta"), {QStringLiteral("PEPE")});
    QString error;
    ASSERT_TRUE(registro.cargar_puestos(false, &error));
    // Both logins are kept although they differ only in case.
    EXPECT_EQ(sala.cuentas_activas().size(), 2);
    sala.quitar_cuenta_activa(QStringLiteral("Pepe"));
    // Removing "Pepe" takes out one of the two matches, so the other still answers.
    EXPECT_TRUE(sala.cuenta_activa(QStringLiteral("pepe")));
    sala.quitar_cuenta_activa(QStringLiteral("pepe"));
    EXPECT_FALSE(sala.cuenta_activa(QStringLiteral("pepe")));
}
