// The accounts view over 100,000 accounts in a keyed database: opening, scrolling, sorting, the
// reload after a save, the account search's opening, its reading behind the window and its
// keystrokes, each step timed on the window thread, then the resident memory.

#include "ProgramFolderFixture.h"

#include "RejillaCuentas.h"
#include "UFrmbusqcue.h"
#include "LanguageFile.h"
#include "Ucuentas.h"
#include "Umdatos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QImage>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Accounts laid down. It is also the bound for the random jumps and the middle block read below.
constexpr int kCuentas = 100000;

// Milliseconds as a double, taken from the timer's nanoseconds so sub-millisecond steps still
// show.
double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Returns the first line that begins with clave, trimmed, or the first line when clave is null. It
// returns an empty array when the file cannot be opened or no line matches.
QByteArray linea_proc(const char *fichero, const char *clave)
{
    QFile f(QString::fromLatin1(fichero));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lineas = f.readAll().split('\n');
    for (const QByteArray &l : lineas) {
        if (!clave || l.startsWith(clave))
            return l.trimmed();
    }
    return {};
}

// Samples of one measure. pct picks from a sorted copy by rounding p over the last index: with 200
// samples, p 0.99 gives 197.01 + 0.5, so index 197, and p 0.5 gives index 100.
struct Serie
{
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double pct(double p) const
    {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        // An empty series gives 0. The min keeps a p above 1 on the last element.
        return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(p * double(s.size() - 1) + 0.5))];
    }
    double max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless a platform is already chosen, so the run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("load average: %s\n", linea_proc("/proc/loadavg", nullptr).constData());

    ProgramFolderFixture carpeta;
    // The same key has to be given to conectar below or the keyed file will not open.
    carpeta.makeDatabase(QStringLiteral("Orvel.mdb"), QStringLiteral("clave del banco"));
    TDatos datos;
    if (datos.conectar(QStringLiteral("Orvel.mdb"), QStringLiteral("clave del banco")) != Database::OpenResult::Ok) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    {
        QElapsedTimer t;
        t.start();
        // All 100,000 inserts go in one transaction with a single commit. The fixed seed 14 gives
        // the same scattered names on every run, so the name sort meets the same disorder each
        // time.
        Transaction unidad(datos.db());
        QRandomGenerator azar(14);
        for (int i = 0; i < kCuentas; ++i) {
            // Logins are U followed by seven zero-padded digits, e.g. U0000042.
            const QString login = QStringLiteral("U%1").arg(i, 7, 10, QLatin1Char('0'));
            const QString nombre = QStringLiteral("Nombre %1 %2").arg(azar.bounded(1000000)).arg(i);
            datos.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Nombre, Tipo, Tarifa, Escritorio) "
                                           "VALUES (?, ?, '2', '', 0)"),
                            {login, nombre});
        }
        unidad.commit();
        std::printf("accounts laid down: %d in %.0f ms\n", kCuentas, ms(t));
    }

    LanguageFile traductor(QStringLiteral("FrmMain"));
    TRejillaCuentas rejilla(traductor, datos);
    rejilla.resize(1000, 700);
    Serie paradas;
    // The grid is rendered into this image in place of a real paint on the offscreen platform.
    QImage lienzo(rejilla.size(), QImage::Format_ARGB32_Premultiplied);
    // Paints the visible rows as a repaint of the window would.
    auto pintar = [&rejilla, &lienzo] { rejilla.render(&lienzo); };

    QElapsedTimer t;
    t.start();
    {
        // The view's own query, only stepped. This is the floor under the model timings that
        // follow.
        Statement q = datos.db().query(datos.sql_QSQLCuentas, datos.valores_QSQLCuentas);
        int n = 0;
        while (q.next())
            ++n;
        std::printf("the query alone, stepped without reading: %.1f ms (%d rows)\n", ms(t), n);
    }
    {
        TModeloCuentas modelo;
        t.restart();
        modelo.abrir(datos);
        std::printf("the model alone (rows counted): %.1f ms\n", ms(t));
        t.restart();
        modelo.login(kCuentas / 2);
        std::printf("one block of %d rows read in the middle: %.1f ms\n", TModeloCuentas::kBloque, ms(t));
        t.restart();
        // Looks up the last login laid down, written in lower case.
        modelo.fila_de(QStringLiteral("u0099999"));
        std::printf("place of the last login found: %.1f ms\n", ms(t));
    }
    t.restart();
    rejilla.abrir();
    rejilla.show();
    pintar();
    // The opening time covers the query, the model, show and one paint. It also counts as a
    // window-thread stall.
    const double apertura = ms(t);
    paradas.add(apertura);
    std::printf("view opening (query, model, first paint): %.1f ms (goal <= 200)\n", apertura);

    QTableView *grid = rejilla.JvContenidoDBGridCuentas();
    Serie pasos;
    // 200 page steps, each followed by a paint, timed one by one.
    for (int i = 0; i < 200; ++i) {
        t.restart();
        grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        pintar();
        pasos.add(ms(t));
    }
    // Fixed seed 41, so the same 200 rows are jumped to on every run.
    QRandomGenerator azar(41);
    for (int i = 0; i < 200; ++i) {
        t.restart();
        const QModelIndex idx = rejilla.modelo().index(int(azar.bounded(kCuentas)), 0);
        grid->setCurrentIndex(idx);
        grid->scrollTo(idx);
        pintar();
        pasos.add(ms(t));
    }
    // The scroll samples join the stall series so that the final maximum covers them.
    for (double x : pasos.v)
        paradas.add(x);
    std::printf("scroll, 200 page steps + 200 random jumps: p50 %.2f ms, p99 %.2f ms, max %.2f ms "
                "(goal p99 <= 16, max <= 50)\n",
                pasos.pct(0.5), pasos.pct(0.99), pasos.max());

    // Prints SQLite's plan for the view's query with its "ORDER BY 1" swapped for each order. If
    // the query text lacks that exact clause, both plans come out the same.
    for (const char *plan : {"ORDER BY 1", "ORDER BY Nombre, Login"}) {
        Statement q = datos.db().query(QStringLiteral("EXPLAIN QUERY PLAN ") + QString(datos.sql_QSQLCuentas).replace(
                                           QStringLiteral("ORDER BY 1"), QLatin1String(plan)),
                                       datos.valores_QSQLCuentas);
        while (q.next())
            std::printf("plan (%s): %s\n", plan, qPrintable(q.text(q.columnCount() - 1)));
    }
    // The orders alternate 1, 0, 1, 0, so each sort is timed twice, each time starting from the
    // other order.
    for (int orden : {1, 0, 1, 0}) {
        t.restart();
        rejilla.ordenar(orden);
        pintar();
        const double x = ms(t);
        paradas.add(x);
        std::printf("sort by %s: %.1f ms (goal <= 300)\n", orden == 1 ? "name " : "login", x);
    }

    TCuentas cuentas(datos);
    TDatosCuenta c;
    c.login = rejilla.login_actual();
    c.nombre = QStringLiteral("Cambiado");
    c.tipo = QStringLiteral("2");
    // The save itself is not timed. Only the reopening and paint after it are.
    cuentas.Modificar_Cuenta(c.login, c);
    t.restart();
    rejilla.abrir();
    pintar();
    const double recarga = ms(t);
    paradas.add(recarga);
    std::printf("reload after a save: %.1f ms (goal <= 200)\n", recarga);

    // The account search: its opening; the turns of the event loop that read the rows' texts
    // behind it, timed as the gaps of a 1 ms heartbeat on the window thread (with nothing typed,
    // then with a letter typed at once, whose rows come in as they are read); then one filter
    // per keystroke over every row, its grid painted.
    auto leer_todo = [&paradas](TFrmbusqcue &busqueda, const char *caso) {
        // Each gap between 1 ms timeouts is how long the window thread was held by something else.
        // Gaps near 1 ms mean it stayed free.
        Serie latidos;
        QElapsedTimer reloj_latido;
        reloj_latido.start();
        qint64 anterior = 0;
        QTimer latido;
        latido.setInterval(1);
        QObject::connect(&latido, &QTimer::timeout, [&] {
            const qint64 ahora = reloj_latido.nsecsElapsed();
            latidos.add(double(ahora - anterior) / 1e6);
            anterior = ahora;
        });
        QEventLoop bucle;
        // The loop ends when the filter reports its rows read.
        QObject::connect(&busqueda.filtro(), &TFiltroCuentas::leidos, &bucle, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        // Reset just before the timer starts so that the first gap leaves out the setup above.
        anterior = reloj_latido.nsecsElapsed();
        latido.start();
        // If every text was already read, leidos has already been sent, and waiting for it would
        // never end.
        if (!busqueda.filtro().completo())
            bucle.exec();
        latido.stop();
        // Only the longest gap joins the stall series.
        paradas.add(latidos.max());
        std::printf("search, every text read behind the window, %s: %.0f ms; stalls p50 %.1f ms, p90 %.1f ms, "
                    "longest %.1f ms (goal <= 50); %d rows shown\n",
                    caso, ms(t), latidos.pct(0.5), latidos.pct(0.9), latidos.max(), busqueda.filtro().rowCount());
    };
    {
        t.restart();
        // The search's opening time covers building the dialog, show and the first render.
        TFrmbusqcue busqueda(rejilla.modelo());
        busqueda.resize(400, 500);
        busqueda.show();
        QImage hoja(busqueda.size(), QImage::Format_ARGB32_Premultiplied);
        busqueda.render(&hoja);
        const double apertura_busqueda = ms(t);
        paradas.add(apertura_busqueda);
        std::printf("search opening (dialog, first turn of reading, first paint): %.1f ms (goal <= 100)\n",
                    apertura_busqueda);
        leer_todo(busqueda, "nothing typed");
    }
    {
        TFrmbusqcue busqueda(rejilla.modelo());
        busqueda.resize(400, 500);
        busqueda.show();
        QImage hoja(busqueda.size(), QImage::Format_ARGB32_Premultiplied);
        // The timer restarts after show, so only the keystroke and its paint are counted.
        t.restart();
        busqueda.Editfiltro->insert(QStringLiteral("u"));
        busqueda.render(&hoja);
        const double primera = ms(t);
        paradas.add(primera);
        std::printf("search, first keystroke while the texts are read: %.1f ms; %d rows so far\n", primera,
                    busqueda.filtro().rowCount());
        leer_todo(busqueda, "\"u\" typed");
        // campo and modo are the indexes set on the two combo boxes; nombre only labels the
        // printout.
        struct Caso { int campo; int modo; const char *texto; const char *nombre; };
        for (const Caso &caso : {Caso{0, 0, "u00012", "login begins"}, Caso{1, 0, "nombre 12", "name begins"},
                                 Caso{1, 1, "4 99", "name contains"}, Caso{0, 1, "0999", "login contains"}}) {
            Serie teclas;
            // Five rounds, each clearing the filter and typing the text one character at a time.
            // Each sample is one narrowing keystroke, e.g. 5 × 6 samples for "u00012".
            for (int vuelta = 0; vuelta < 5; ++vuelta) {
                busqueda.Editfiltro->clear();
                busqueda.cmb_1->setCurrentIndex(caso.campo);
                busqueda.cmb_2->setCurrentIndex(caso.modo);
                for (const QChar c : QString::fromLatin1(caso.texto)) {
                    t.restart();
                    busqueda.Editfiltro->insert(QString(c));
                    busqueda.render(&hoja);
                    teclas.add(ms(t));
                }
            }
            for (double x : teclas.v)
                paradas.add(x);
            // The rows left are those after the last round's full text.
            std::printf("search, %s \"%s\", per keystroke: p50 %.1f ms, p99 %.1f ms (goal p99 <= 100); %d rows left\n",
                        caso.nombre, caso.texto, teclas.pct(0.5), teclas.pct(0.99), busqueda.filtro().rowCount());
        }
    }
    // The maximum over every window-thread step gathered above.
    std::printf("longest window-thread stall: %.1f ms\n", paradas.max());
    std::printf("resident memory: %s\n", linea_proc("/proc/self/status", "VmRSS").constData());
    std::printf("load average: %s\n", linea_proc("/proc/loadavg", nullptr).constData());
    return 0;
}
