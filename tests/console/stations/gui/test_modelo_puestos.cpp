#include "ModeloPuestos.h"
#include "Sala.h"
#include "Uclient.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

// The grid's model follows what the station records announce through the room.
class TestModeloPuestos : public QObject
{
    Q_OBJECT

    struct Cambio {
        int fila, desde, hasta;
    };
    static QList<Cambio> cambios(const QSignalSpy &spy)
    {
        QList<Cambio> c;
        for (const QList<QVariant> &s : spy) {
            const auto a = s.at(0).value<QModelIndex>();
            const auto b = s.at(1).value<QModelIndex>();
            c.append({a.row(), a.column(), b.column()});
        }
        return c;
    }
    // The emitted ranges as "first row-last row:first column-last column".
    static QStringList tramos(const QSignalSpy &spy)
    {
        QStringList t;
        for (const QList<QVariant> &s : spy) {
            const auto a = s.at(0).value<QModelIndex>();
            const auto b = s.at(1).value<QModelIndex>();
            t << QStringLiteral("%1-%2:%3-%4").arg(a.row()).arg(b.row()).arg(a.column()).arg(b.column());
        }
        return t;
    }
    // What the model emits once the event loop turns.
    static QStringList emitidos(QSignalSpy &spy)
    {
        QCoreApplication::processEvents();
        const QStringList t = tramos(spy);
        spy.clear();
        return t;
    }

    // n stations in a room, grid row i showing station i; the model follows the room.
    struct Sala {
        TSala sala;
        QList<qint32> mapa;
        std::unique_ptr<TModeloPuestos> modelo;
        explicit Sala(int n)
        {
            for (int i = 0; i < n; ++i) {
                auto *p = new TTareaCliente(QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1));
                p->num_puesto = i + 1;
                p->posicion = sala.incorporar(p);
                mapa.append(i);
            }
            modelo = std::make_unique<TModeloPuestos>(sala.lista_puestos, mapa);
            connect(&sala, &TSala::puesto_cambiado, modelo.get(), &TModeloPuestos::puesto_cambiado);
        }
        TTareaCliente *puesto(int fila)
        {
            auto bloqueo = sala.lista_puestos.bloquear();
            return bloqueo.puestos()[mapa[fila]];
        }
    };

private slots:
    void aRecordsChangeRepaintsItsRowOrItsTime()
    {
        TSala sala;
        QList<TTareaCliente *> p;
        for (int i = 0; i < 3; ++i) {
            p << new TTareaCliente(QStringLiteral("127.0.0.%1").arg(i + 1));
            p.last()->posicion = sala.incorporar(p.last());
        }
        // Grid rows 1 and 2 show stations 2 and 1; station 3 is not among the rows.
        const QList<qint32> mapa{1, 0};
        p[1]->posicion = 1;
        p[0]->posicion = 2;
        p[2]->posicion = -1;
        TModeloPuestos modelo(sala.lista_puestos, mapa);
        connect(&sala, &TSala::puesto_cambiado, &modelo, &TModeloPuestos::puesto_cambiado);
        QSignalSpy spy(&modelo, &QAbstractItemModel::dataChanged);

        QVERIFY(p[0]->abrir_uso(OCUPADO));
        QCOMPARE(cambios(spy).size(), 0);   // on the next turn of the event loop
        QCoreApplication::processEvents();
        QCOMPARE(cambios(spy).size(), 1);
        QCOMPARE(cambios(spy).at(0).fila, 1);
        QCOMPARE(cambios(spy).at(0).desde, 0);
        QCOMPARE(cambios(spy).at(0).hasta, NUM_COLUMNAS - 1);
        QVERIFY(p[0]->fila_pendiente);

        spy.clear();
        p[1]->avisar(TTareaCliente::Cambio::Tiempo);
        QCoreApplication::processEvents();
        QCOMPARE(cambios(spy).size(), 1);
        QCOMPARE(cambios(spy).at(0).fila, 0);
        QCOMPARE(cambios(spy).at(0).desde, int(COLUMNA_TIEMPO));
        QCOMPARE(cambios(spy).at(0).hasta, int(COLUMNA_TIEMPO));
        QVERIFY(!p[1]->fila_pendiente);

        spy.clear();
        sala.marcar_desconectado(*p[1]);
        sala.marcar_desconectado(*p[1]);   // once
        QVERIFY(p[2]->entrar_administrador());
        QCoreApplication::processEvents();
        QCOMPARE(cambios(spy).size(), 1);
        QCOMPARE(cambios(spy).at(0).fila, 0);
    }

    // What a turn of the event loop collected comes out as one dataChanged per run of
    // consecutive rows, over the columns that changed in it.
    void cambios_agrupados_por_tramo()
    {
        Sala s(12);
        QAbstractItemModelTester tester(s.modelo.get(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy spy(s.modelo.get(), &QAbstractItemModel::dataChanged);
        using C = TTareaCliente::Cambio;
        for (int f : {2, 1, 0})
            s.puesto(f)->avisar(C::Tiempo);
        s.puesto(2)->avisar(C::Fila);
        s.puesto(2)->avisar(C::Fila);
        s.puesto(6)->avisar(C::Tiempo);
        s.puesto(5)->avisar(C::Tiempo);
        s.puesto(5)->avisar(C::Tiempo);
        s.puesto(11)->avisar(C::Estado);
        s.puesto(10)->avisar(C::Tiempo);
        QCOMPARE(spy.size(), 0);
        QCOMPARE(s.modelo->cambios_pendientes(), 7);
        QCOMPARE(emitidos(spy), (QStringList{QStringLiteral("0-2:0-4"), QStringLiteral("5-6:4-4"),
                                             QStringLiteral("10-11:0-4")}));
        QCOMPARE(emitidos(spy), QStringList{});

        // A row is shown again after it came out, and a row not in the grid is ignored.
        s.puesto(5)->avisar(C::Tiempo);
        auto *fuera = new TTareaCliente(QStringLiteral("127.0.9.9"));
        s.sala.incorporar(fuera);
        fuera->posicion = -1;
        fuera->avisar(C::Fila);
        QCOMPARE(emitidos(spy), QStringList{QStringLiteral("5-5:4-4")});

        // Emitted at once on request (the end of a tick), then nothing is left for the loop.
        s.puesto(3)->avisar(C::Tiempo);
        s.modelo->emitir_cambios();
        QCOMPARE(tramos(spy), QStringList{QStringLiteral("3-3:4-4")});
        spy.clear();
        QCOMPARE(emitidos(spy), QStringList{});
    }

    // Every station of a busy room counting: one update for all of them per turn.
    void sala_entera_en_un_cambio()
    {
        Sala s(5000);
        QSignalSpy spy(s.modelo.get(), &QAbstractItemModel::dataChanged);
        for (int f = 4999; f >= 0; --f)
            s.puesto(f)->avisar(TTareaCliente::Cambio::Tiempo);
        QCOMPARE(emitidos(spy), QStringList{QStringLiteral("0-4999:4-4")});
    }

    // Changes collected before the rows are rebuilt name rows that may be gone: the rebuild
    // drops them (it shows every row again).
    void reconstruccion_descarta_los_pendientes()
    {
        Sala s(60);
        QAbstractItemModelTester tester(s.modelo.get(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy spy(s.modelo.get(), &QAbstractItemModel::dataChanged);
        for (int f = 50; f < 60; ++f)
            s.puesto(f)->avisar(TTareaCliente::Cambio::Fila);
        s.modelo->empezar_reconstruccion();
        s.mapa.resize(10);
        s.modelo->terminar_reconstruccion();
        QCOMPARE(s.modelo->cambios_pendientes(), 0);
        QCOMPARE(emitidos(spy), QStringList{});
        s.puesto(9)->avisar(TTareaCliente::Cambio::Fila);
        QCOMPARE(emitidos(spy), QStringList{QStringLiteral("9-9:0-4")});
    }
};

QTEST_GUILESS_MAIN(TestModeloPuestos)
#include "test_modelo_puestos.moc"
