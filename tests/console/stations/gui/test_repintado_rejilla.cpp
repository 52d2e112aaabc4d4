#include "RejillaPrueba.h"

#include "DelegadoPuestos.h"

#include <QSet>
#include <QSignalSpy>

#include <utility>

// What the grid paints when stations change: the changed cells that are in view, nothing else.
class TestRepintadoRejilla : public QObject
{
    Q_OBJECT

    // Notes every cell it paints.
    class DelegadoContador : public TDelegadoPuestos
    {
    public:
        mutable QList<std::pair<int, int>> pintadas;
        void paint(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const override
        {
            pintadas.append({index.row(), index.column()});
            TDelegadoPuestos::paint(painter, option, index);
        }
        QSet<int> filas() const
        {
            QSet<int> f;
            for (const auto &c : pintadas)
                f.insert(c.first);
            return f;
        }
        QSet<int> columnas() const
        {
            QSet<int> c;
            for (const auto &p : pintadas)
                c.insert(p.second);
            return c;
        }
    };

    // n busy stations shown in a grid whose model follows their records.
    struct Sala {
        RejillaPrueba r;
        DelegadoContador *contador = new DelegadoContador;
        QList<TTareaCliente *> puestos;

        explicit Sala(int n)
        {
            for (int i = 0; i < n; ++i) {
                DatosPuesto d{i + 1, OCUPADO, OCUPADO, 60000, QStringLiteral("ana")};
                puestos << agregar_puesto(r.lista, d);
                QObject::connect(puestos.last(), &TTareaCliente::cambiado, r.modelo(),
                                 &TModeloPuestos::puesto_cambiado);
            }
            contador->setParent(r.vista());
            r.vista()->setItemDelegate(contador);
        }
        bool mostrar()
        {
            if (!r.mostrar_ventana())
                return false;
            r.mostrar();
            QCoreApplication::processEvents();
            return true;
        }
        // The station shown in grid row fila (from 1).
        TTareaCliente *en_fila(int fila) { return puestos[r.rejilla->mapa_filas[fila - 1]]; }
        // Model rows in view.
        std::pair<int, int> a_la_vista() const
        {
            auto *v = r.vista();
            return {v->rowAt(0), v->rowAt(v->viewport()->height() - 1)};
        }
        // Paints whatever is pending and forgets it.
        void pintar_todo()
        {
            QCoreApplication::processEvents();
            r.vista()->viewport()->repaint();
            contador->pintadas.clear();
        }
        // Lets the collected changes come out, then asks for one cell of the first row in view
        // as a marker: anything else painted in that pass was asked for by the changes.
        void pintar_con_testigo()
        {
            QCoreApplication::processEvents();
            m_testigo = a_la_vista().first;
            r.vista()->viewport()->update(r.celda(m_testigo + 1, COLUMNA_EQUIPO));
        }
        bool testigo_pintado() const
        {
            return contador->pintadas.contains({m_testigo, int(COLUMNA_EQUIPO)});
        }
        int m_testigo = 0;
    };

private slots:
    // Every one of 5,000 stations counting: one dataChanged, and only the time cells in view
    // are painted again.
    void sala_ocupada_pinta_lo_visible()
    {
        Sala s(5000);
        QVERIFY(s.mostrar());
        const auto [primera, ultima] = s.a_la_vista();
        QVERIFY(primera == 0 && ultima > 0 && ultima < 100);
        QSignalSpy cambios(s.r.modelo(), &QAbstractItemModel::dataChanged);

        s.pintar_todo();
        for (TTareaCliente *p : s.puestos)
            p->avisar(TTareaCliente::Cambio::Tiempo);
        QCOMPARE(cambios.size(), 0);
        QTRY_VERIFY(!s.contador->pintadas.isEmpty());
        QCOMPARE(cambios.size(), 1);
        QCOMPARE(s.contador->columnas(), QSet<int>{COLUMNA_TIEMPO});
        for (int f : s.contador->filas())
            QVERIFY2(f >= primera && f <= ultima, qPrintable(QString::number(f)));
        QCOMPARE(s.contador->pintadas.size(), s.contador->filas().size());
    }

    // Changes of rows out of view paint nothing.
    void cambios_fuera_de_la_vista_no_pintan()
    {
        Sala s(2000);
        QVERIFY(s.mostrar());
        const int ultima = s.a_la_vista().second;
        QSignalSpy cambios(s.r.modelo(), &QAbstractItemModel::dataChanged);
        s.pintar_todo();
        for (int fila = ultima + 3; fila <= 2000; fila += 2)
            s.en_fila(fila)->avisar(TTareaCliente::Cambio::Fila);
        s.pintar_con_testigo();
        QTRY_VERIFY(s.testigo_pintado());
        QVERIFY(cambios.size() > 900);
        QCOMPARE(s.contador->filas(), QSet<int>{0});
        QCOMPARE(s.contador->columnas(), QSet<int>{COLUMNA_EQUIPO});

        // A change of a row in view repaints that row, in every column.
        cambios.clear();
        s.pintar_todo();
        s.en_fila(3)->avisar(TTareaCliente::Cambio::Estado);
        s.pintar_con_testigo();
        QTRY_VERIFY(s.testigo_pintado());
        QCOMPARE(cambios.size(), 1);
        QCOMPARE(s.contador->filas(), (QSet<int>{0, 2}));
        QCOMPARE(s.contador->columnas().size(), int(NUM_COLUMNAS));

        // After scrolling, the rows now in view are the ones repainted.
        s.r.vista()->scrollTo(s.r.modelo()->index(1500, 0), QAbstractItemView::PositionAtTop);
        s.pintar_todo();
        const int arriba = s.a_la_vista().first;
        QVERIFY(arriba >= 1400);
        s.en_fila(arriba + 2)->avisar(TTareaCliente::Cambio::Tiempo);
        s.en_fila(3)->avisar(TTareaCliente::Cambio::Tiempo);
        s.pintar_con_testigo();
        QTRY_VERIFY(s.testigo_pintado());
        QCOMPARE(s.contador->filas(), (QSet<int>{arriba, arriba + 1}));
    }
};

QTEST_MAIN(TestRepintadoRejilla)
#include "test_repintado_rejilla.moc"
