#include "ModeloPuestos.h"
#include "Sala.h"
#include "Uclient.h"

#include <QSignalSpy>
#include <QTest>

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
        QCOMPARE(cambios(spy).size(), 1);
        QCOMPARE(cambios(spy).at(0).fila, 1);
        QCOMPARE(cambios(spy).at(0).desde, 0);
        QCOMPARE(cambios(spy).at(0).hasta, NUM_COLUMNAS - 1);
        QVERIFY(p[0]->fila_pendiente);

        spy.clear();
        p[1]->avisar(TTareaCliente::Cambio::Tiempo);
        QCOMPARE(cambios(spy).size(), 1);
        QCOMPARE(cambios(spy).at(0).fila, 0);
        QCOMPARE(cambios(spy).at(0).desde, int(COLUMNA_TIEMPO));
        QCOMPARE(cambios(spy).at(0).hasta, int(COLUMNA_TIEMPO));
        QVERIFY(!p[1]->fila_pendiente);

        spy.clear();
        sala.marcar_desconectado(*p[1]);
        sala.marcar_desconectado(*p[1]);   // once
        QVERIFY(p[2]->entrar_administrador());
        QCOMPARE(cambios(spy).size(), 1);
        QCOMPARE(cambios(spy).at(0).fila, 0);
    }
};

QTEST_GUILESS_MAIN(TestModeloPuestos)
#include "test_modelo_puestos.moc"
