/*
 * Tests how column layouts are stored in and read from Config.ini and how the content list sorts
 * on header clicks. Columnas' helpers are checked on their own: leer turns a section into widths,
 * marks and a sin_anchos flag, guardar writes them back, clic_columna steps a mark per view mode,
 * and codigo_orden with comparar_filas order two rows. A mark of -1 means unsorted, 0 ascending
 * and 1 descending, as the cases show. The widget tests build a Lista, which hooks TColumnas into
 * the view so the stored layout is read each time columns are built, then fill it and inspect
 * header sizes, row order and the saved keys.
 */
#include "Columnas.h"
#include "IniFile.h"
#include "LanguageFile.h"
#include "Paths.h"
#include "ProgramFolderFixture.h"
#include "VistaContenido.h"
#include "VistasLista.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

using Marcas = QList<int>;
using Textos = QStringList;

namespace {

QList<FilaContenido> puestos(const QList<int> &numeros)
{
    QList<FilaContenido> filas;
    for (int n : numeros)
        filas.append({{QStringLiteral("  %1").arg(n), QStringLiteral("10.0.0.%1").arg(n), QStringLiteral(" "),
                       QStringLiteral("Libre"), n % 2 ? QStringLiteral("aula") : QStringLiteral("Biblioteca")},
                      QIcon(), QVariant(n)});
    return filas;
}

// Heading and default width of the five station columns, in the order mostrar receives them.
const QList<QPair<QString, int>> kColumnasPuestos{
    {QStringLiteral("Equipo"), 50}, {QStringLiteral("IP"), 100}, {QStringLiteral("Host"), 100},
    {QStringLiteral("Tipo"), 170}, {QStringLiteral("Grupo"), 100}};

// Reads each row's stored number in display order, e.g. {2, 10, 9} before any sort.
QList<int> orden(const TVistaContenido &lista)
{
    QList<int> r;
    for (int i = 0; i < lista.count(); ++i)
        r.append(lista.dato(i).toInt());
    return r;
}

// The view's header, reached through the QTreeView child that findChild returns.
QHeaderView *cabecera(TVistaContenido &lista)
{
    return lista.findChild<QTreeView *>()->header();
}

} // namespace

using namespace Qt::StringLiterals;

// Column layouts in Config.ini and the content list's sort marks.
class TestColumnas : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;

    // The list as the main window wires it: the stored layout read right after the fillers
    // build the columns.
    struct Lista {
        TVistaContenido vista;
        // Members are built in declaration order, so vista exists before columnas is given it.
        TColumnas columnas{vista};
        // The hook captures this and reads the stored layout right after each set of columns is
        // built.
        Lista() { vista.setAlConstruirColumnas([this] { columnas.leer_columnas_contenido(); }); }
    };

private slots:
    // A fresh folder per test means Config.ini starts absent, and cleanup drops the folder.
    void init() { folder = std::make_unique<ProgramFolderFixture>(); }
    void cleanup() { folder.reset(); }

    void lecturaDeUnaSeccion_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("n");
        QTest::addColumn<Marcas>("anchos");
        QTest::addColumn<Marcas>("marcas");
        QTest::addColumn<bool>("sin_anchos");
        // n is the number of columns asked for; a column with no key reads 50, while a stored 0 is
        // kept. sin_anchos is true exactly in the rows with no width key below n. A ColumnSort
        // past n or a Sort other than 0 and 1 leaves every mark at -1.
        QTest::newRow("no section") << QString() << 3 << Marcas{50, 50, 50} << Marcas{-1, -1, -1} << true;
        QTest::newRow("ColumnSort and Sort missing")
            << u"Width0=80\nWidth2=0\n"_s << 3 << Marcas{80, 50, 0} << Marcas{-1, -1, -1} << false;
        QTest::newRow("descending mark")
            << u"Width0=80\nColumnSort=1\nSort=1\n"_s << 2 << Marcas{80, 50} << Marcas{-1, 1} << false;
        QTest::newRow("only a later column's width") << u"Width1=90\n"_s << 2 << Marcas{50, 90} << Marcas{-1, -1} << false;
        QTest::newRow("a width past the columns") << u"Width3=90\n"_s << 2 << Marcas{50, 50} << Marcas{-1, -1} << true;
        QTest::newRow("ColumnSort past the columns") << u"ColumnSort=3\nSort=0\n"_s << 2 << Marcas{50, 50} << Marcas{-1, -1}
                                                     << true;
        QTest::newRow("Sort neither 0 nor 1") << u"ColumnSort=0\nSort=2\n"_s << 2 << Marcas{50, 50} << Marcas{-1, -1} << true;
        QTest::newRow("Sort -1") << u"ColumnSort=0\nSort=-1\n"_s << 1 << Marcas{50} << Marcas{-1} << true;
    }
    void lecturaDeUnaSeccion()
    {
        QFETCH(QString, texto);
        QFETCH(int, n);
        QFETCH(Marcas, anchos);
        QFETCH(Marcas, marcas);
        QFETCH(bool, sin_anchos);
        QFile f(Paths::configIni());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // An unrelated [Otra] section with its own Width0 comes first, so reading must take keys
        // only from the named section.
        f.write("[Otra]\nWidth0=7\n");
        if (!texto.isEmpty())
            f.write("[JvContenidoListView3]\n" + texto.toUtf8());
        f.close();
        const DisposicionColumnas d = Columnas::leer(IniFile(Paths::configIni()), QStringLiteral("JvContenidoListView3"), n, true);
        QCOMPARE(d.anchos, anchos);
        QCOMPARE(d.marcas, marcas);
        QCOMPARE(d.sin_anchos, sin_anchos);
        // A data grid reads widths only.
        QVERIFY(Columnas::leer(IniFile(Paths::configIni()), QStringLiteral("JvContenidoListView3"), n, false).marcas.isEmpty());
    }

    void escrituraSinMarcaConservaLaUltima()
    {
        IniFile ini(Paths::configIni());
        // The second save carries no mark, so it rewrites both widths but leaves the earlier
        // ColumnSort and Sort keys; reading back still finds column 1 descending.
        Columnas::guardar(ini, QStringLiteral("S"), {{60, 70}, {-1, 1}});
        Columnas::guardar(ini, QStringLiteral("S"), {{61, 71}, {-1, -1}});
        QCOMPARE(ini.keyNames(QStringLiteral("S")),
                 QStringList({u"Width0"_s, u"Width1"_s, u"ColumnSort"_s, u"Sort"_s}));
        const DisposicionColumnas d = Columnas::leer(ini, QStringLiteral("S"), 2, true);
        QCOMPARE(d.anchos, Marcas({61, 71}));
        QCOMPARE(d.marcas, Marcas({-1, 1}));
    }

    void clics_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<Marcas>("inicio");
        QTest::addColumn<Marcas>("clics");
        QTest::addColumn<Marcas>("marcas");
        const int puestos = int(ModoContenido::PuestosIP);
        // Each click on column c steps the marks in place. On station views -1 goes to 0, 0 to 1
        // and 1 back to 0: three clicks on Equipo give -1, 0, 1, 0. Clicking another column clears
        // the old mark. Parameters and reports keep their marks, and a click on movements' column
        // 1 leaves both at -1.
        QTest::newRow("Equipo thrice") << puestos << Marcas{-1, -1, -1} << Marcas{0, 0, 0} << Marcas{0, -1, -1};
        QTest::newRow("Equipo twice") << puestos << Marcas{-1, -1, -1} << Marcas{0, 0} << Marcas{1, -1, -1};
        QTest::newRow("another column clears the mark") << puestos << Marcas{1, -1, -1} << Marcas{2} << Marcas{-1, -1, 0};
        QTest::newRow("from descending") << int(ModoContenido::PuestosHost) << Marcas{-1, 1} << Marcas{1} << Marcas{-1, 0};
        QTest::newRow("operators") << int(ModoContenido::Operadores) << Marcas{-1} << Marcas{0} << Marcas{0};
        QTest::newRow("parameters") << int(ModoContenido::Parametros) << Marcas{-1} << Marcas{0, 0} << Marcas{-1};
        QTest::newRow("reports") << int(ModoContenido::Informes) << Marcas{1} << Marcas{0} << Marcas{1};
        QTest::newRow("movements") << int(ModoContenido::Movimientos) << Marcas{-1, -1} << Marcas{1} << Marcas{-1, -1};
    }
    void clics()
    {
        QFETCH(int, modo);
        QFETCH(Marcas, inicio);
        QFETCH(Marcas, clics);
        QFETCH(Marcas, marcas);
        for (int c : clics)
            Columnas::clic_columna(static_cast<ModoContenido>(modo), inicio, c);
        QCOMPARE(inicio, marcas);
    }

    void comparacion_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<Marcas>("marcas");
        QTest::addColumn<Textos>("a");
        QTest::addColumn<Textos>("b");
        QTest::addColumn<int>("signo");
        const int ip = int(ModoContenido::PuestosIP);
        // The sign is that of row a against row b. Station numbers compare as numbers, so "  9"
        // comes before "  10" although as text "  10" is smaller. The group, column 4, compares
        // ignoring case, so aula comes before Biblioteca. Movements compare equal, so rows keep
        // their order.
        QTest::newRow("station numbers, not texts") << ip << Marcas{0} << Textos{u"  9"_s} << Textos{u"  10"_s} << -1;
        QTest::newRow("station numbers descending") << ip << Marcas{1} << Textos{u"  9"_s} << Textos{u"  10"_s} << 1;
        QTest::newRow("group ignoring case") << ip << Marcas{-1, -1, -1, -1, 0} << Textos{u"1"_s, u""_s, u""_s, u""_s, u"aula"_s}
                                             << Textos{u"2"_s, u""_s, u""_s, u""_s, u"Biblioteca"_s} << -1;
        QTest::newRow("group descending") << int(ModoContenido::PuestosHost) << Marcas{-1, -1, -1, -1, 1}
                                          << Textos{u"1"_s, u""_s, u""_s, u""_s, u"aula"_s} << Textos{u"2"_s, u""_s, u""_s, u""_s, u"Biblioteca"_s} << 1;
        QTest::newRow("operators ignoring case") << int(ModoContenido::Operadores) << Marcas{0} << Textos{u"admin"_s}
                                                 << Textos{u"Beatriz"_s} << -1;
        QTest::newRow("operators descending") << int(ModoContenido::Operadores) << Marcas{1} << Textos{u"admin"_s}
                                              << Textos{u"Beatriz"_s} << 1;
        QTest::newRow("movements keep their order") << int(ModoContenido::Movimientos) << Marcas{0} << Textos{u"b"_s}
                                                    << Textos{u"a"_s} << 0;
    }
    void comparacion()
    {
        QFETCH(int, modo);
        QFETCH(Marcas, marcas);
        QFETCH(Textos, a);
        QFETCH(Textos, b);
        QFETCH(int, signo);
        const int codigo = Columnas::codigo_orden(marcas);
        const int r = Columnas::comparar_filas(static_cast<ModoContenido>(modo), a, b, codigo);
        // Reduces any result to -1, 0 or 1, so only the sign is compared.
        QCOMPARE((r > 0) - (r < 0), signo);
    }

    void primerArranque()
    {
        // No Config.ini: each column as wide as its heading and its rows, up to about forty
        // characters, the last one filling the rest of the list; no mark.
        Lista l;
        l.vista.resize(900, 300);
        l.vista.show();
        QVERIFY(QTest::qWaitForWindowExposed(&l.vista));
        QList<FilaContenido> filas = puestos({2, 10, 9});
        // A long type text and a 300-character group widen columns 3 and 4; the group is the last
        // column, so it takes the remaining width rather than a fitted one.
        filas[1].textos[3] = u"Consulta de catálogo con lector RFID"_s;
        filas[2].textos[4] = QString(300, QLatin1Char('g'));
        l.vista.mostrar(ModoContenido::PuestosIP, false, kColumnasPuestos, true, std::move(filas));
        QHeaderView *h = cabecera(l.vista);
        auto *lista = l.vista.findChild<QTreeView *>();
        // The last column fills the rest once the list is laid out.
        QCoreApplication::processEvents();
        // tope is forty average characters. Each of the first four columns must equal the larger
        // of its content and heading hints, cut down to tope.
        const int tope = h->fontMetrics().averageCharWidth() * 40;
        int total = 0;
        for (int i = 0; i < 5; ++i) {
            QVERIFY2(h->sectionSize(i) >= h->sectionSizeHint(i), qPrintable(QString::number(i)));
            if (i < 4)
                QCOMPARE(h->sectionSize(i), qMin(qMax(static_cast<QAbstractItemView *>(lista)->sizeHintForColumn(i), h->sectionSizeHint(i)), tope));
            total += h->sectionSize(i);
        }
        QVERIFY2(h->sectionSize(3) >= h->fontMetrics().horizontalAdvance(
                                          u"Consulta de catálogo con lector RFID"_s),
                 qPrintable(QString::number(h->sectionSize(3))));
        // The five widths add up to the viewport, so the last column takes exactly what is left.
        QCOMPARE(total, lista->viewport()->width());
        QCOMPARE(l.vista.modelo()->marcas(), Marcas({-1, -1, -1, -1, -1}));
        for (int i = 0; i < 5; ++i)
            QVERIFY(l.vista.modelo()->headerData(i, Qt::Horizontal, Qt::DecorationRole).isNull());
        // A list much wider than its rows: the last column takes the rest.
        LanguageFile traductor;
        TVistaOperadores(traductor, l.vista).mostrar(nullptr);
        // Column 0 reaching the viewport width means it fills the whole list.
        QTRY_COMPARE(cabecera(l.vista)->sectionSize(0), lista->viewport()->width());
        // The stations view's IP/Host pair by addressing, as before; the last column fills the rest.
        TVistaEquipos(traductor, l.vista).mostrar(nullptr, -1);
        // Column 1 keeps its 100, column 2 is hidden, and the header still spans the viewport.
        QCOMPARE(cabecera(l.vista)->sectionSize(1), 100);
        QVERIFY(cabecera(l.vista)->isSectionHidden(2));
        QTRY_COMPARE(cabecera(l.vista)->length(), lista->viewport()->width());
        // A layout read before the fitting is done wins over it.
        l.vista.mostrar(ModoContenido::Operadores, false, {{QStringLiteral("Nombre"), 290}}, true, {});
        {
            IniFile ini(Paths::configIni());
            QVERIFY(ini.writeInteger(u"JvContenidoListView0"_s, u"Width3"_s, 44));
        }
        l.vista.mostrar(ModoContenido::PuestosIP, false, kColumnasPuestos, true, puestos({2}));
        QCoreApplication::processEvents();
        QCOMPARE(cabecera(l.vista)->sectionSize(3), 44);
        QCOMPARE(cabecera(l.vista)->sectionSize(4), 50);
    }

    // Widths the operator left win over the fitting; a key missing from a section with widths
    // is 50.
    void losAnchosGuardadosGanan()
    {
        {
            // Only columns 0 and 3 have keys, so columns 1 and 4 read 50 instead of being fitted.
            IniFile ini(Paths::configIni());
            QVERIFY(ini.writeInteger(u"JvContenidoListView0"_s, u"Width0"_s, 33));
            QVERIFY(ini.writeInteger(u"JvContenidoListView0"_s, u"Width3"_s, 44));
        }
        Lista l;
        l.vista.resize(900, 300);
        l.vista.mostrar(ModoContenido::PuestosIP, false, kColumnasPuestos, true, puestos({2, 10, 9}));
        QHeaderView *h = cabecera(l.vista);
        QCOMPARE(h->sectionSize(0), 33);
        QCOMPARE(h->sectionSize(1), 50);
        QCOMPARE(h->sectionSize(3), 44);
        QCOMPARE(h->sectionSize(4), 50);
    }

    void laMarcaVuelveTrasRellenar()
    {
        Lista l;
        l.vista.mostrar(ModoContenido::PuestosIP, false, kColumnasPuestos, true, puestos({2, 10, 9}));
        QCOMPARE(orden(l.vista), QList<int>({2, 10, 9}));
        QHeaderView *h = cabecera(l.vista);
        // Clicking Equipo sorts by number ascending (2, 9, 10), then descending, then ascending
        // again; a fourth click leaves mark 1 and puts an icon in the heading.
        const QList<QList<int>> esperado{{2, 9, 10}, {10, 9, 2}, {2, 9, 10}};
        for (const QList<int> &e : esperado) {
            emit h->sectionClicked(0);
            QCOMPARE(orden(l.vista), e);
        }
        emit h->sectionClicked(0);
        QCOMPARE(l.vista.modelo()->marcas().value(0), 1);
        QVERIFY(!l.vista.modelo()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
        h->resizeSection(3, 133);
        // Saves mark 1 on column 0 and column 3's width of 133. Showing operators and then
        // stations rebuilds the columns, and the read layout restores both and sorts again to 10,
        // 9, 2.
        l.columnas.guardar_columnas_contenido();
        // Leaving and coming back: the filler reads the mark and re-sorts by it.
        l.vista.mostrar(ModoContenido::Operadores, false, {{QStringLiteral("Nombre"), 290}}, true, {});
        l.vista.mostrar(ModoContenido::PuestosIP, false, kColumnasPuestos, true, puestos({2, 10, 9}));
        QCOMPARE(orden(l.vista), QList<int>({10, 9, 2}));
        QCOMPARE(l.vista.modelo()->marcas(), Marcas({1, -1, -1, -1, -1}));
        QCOMPARE(cabecera(l.vista)->sectionSize(3), 133);
        const IniFile ini(Paths::configIni());
        QCOMPARE(ini.readInteger(QStringLiteral("JvContenidoListView0"), QStringLiteral("ColumnSort"), -9), 0);
        QCOMPARE(ini.readInteger(QStringLiteral("JvContenidoListView0"), QStringLiteral("Sort"), -9), 1);
        QVERIFY(!ini.sectionExists(QStringLiteral("JvContenidoListView3")));
    }

    void parametrosEInformesNoCambian()
    {
        Lista l;
        LanguageFile traductor;
        // For both the parameters and the reports views, a header click leaves the mark at -1 and
        // every row's text in place.
        for (int vista = 0; vista < 2; ++vista) {
            if (vista == 0)
                TVistaParametros(traductor, l.vista).mostrar();
            else
                TVistaInformes(traductor, l.vista).mostrar();
            QList<QString> antes;
            for (int i = 0; i < l.vista.count(); ++i)
                antes.append(l.vista.texto(i));
            emit cabecera(l.vista)->sectionClicked(0);
            QCOMPARE(l.vista.modelo()->marcas(), Marcas({-1}));
            for (int i = 0; i < l.vista.count(); ++i)
                QCOMPARE(l.vista.texto(i), antes.at(i));
        }
    }

    void cabeceraIdaYVuelta()
    {
        // Any header through the same pair: a list of two columns, the first one marked.
        QTreeWidget lista;
        lista.setColumnCount(2);
        lista.header()->resizeSection(0, 140);
        lista.header()->resizeSection(1, 65);
        QList<int> marcas{0, -1};
        {
            IniFile ini(Paths::configIni());
            // guardar_columnas asks the callback for each column's mark; leer_columnas hands each
            // mark it reads back through its own callback, here into leidas.
            TColumnas::guardar_columnas(ini, *lista.header(), QStringLiteral("JvListViewMensajes0"),
                                        [&](int i) { return marcas.at(i); });
        }
        QTreeWidget otra;
        otra.setColumnCount(2);
        QList<int> leidas{-1, -1};
        TColumnas::leer_columnas(IniFile(Paths::configIni()), *otra.header(), QStringLiteral("JvListViewMensajes0"),
                                 [&](int i, int m) { leidas[i] = m; });
        // The second header gets the first one's widths and marks back through Config.ini alone.
        QCOMPARE(otra.header()->sectionSize(0), 140);
        QCOMPARE(otra.header()->sectionSize(1), 65);
        QCOMPARE(leidas, marcas);
    }
};

QTEST_MAIN(TestColumnas)
#include "test_columnas.moc"
