// A room's chat on the window thread: the conversation queue's window as the console docks it,
// fed as the supervision tick feeds it (every text a tick hands over, then the event loop's
// turn that paints the list). Prints what one text costs the window thread with 1 and with
// 1,000 conversations, and the memory that the unread chat of 1,000 stations holds.
//
//   bench_chat [--conversaciones 1,1000] [--textos 20000] [--largo 100] [--rondas-memoria 60]
//              [--largo-memoria 4000]
//
// For each number of conversations N: one text from each of N stations opens the lines (not
// timed); then rounds in which each of the N stations sends one text of --largo characters (one
// tick's hand-over) followed by one turn of the event loop, until --textos texts have been
// handed over. The baseline, in the same run: the same rounds handing each text to a function
// that does nothing, and the same turns of the event loop. Then the memory: --rondas-memoria
// rounds of 1,000 stations each sending a text of --largo-memoria characters, nobody reading;
// the resident memory before and after and the unread characters the queue holds.
#include "Medidas.h"
#include "ProgramFolderFixture.h"

#include "ColaMensajes.h"
#include "UColaMensajes.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Medidas::ahoraUs;

struct Figura {
    double por_texto_us = 0;   // hand-over and paint, per text
    double entrega_us = 0;     // hand-over alone, per text
    qint64 turno_max_us = 0;   // the longest round (hand-over and paint)
};

// Rounds of n texts, each round then one turn of the event loop.
Figura rondas(int n, int textos, const std::function<void(qint32, const QString &)> &entregar,
              const QString &texto)
{
    Figura f;
    qint64 total = 0, entrega = 0;
    int hechos = 0;
    while (hechos < textos) {
        const qint64 t0 = ahoraUs();
        for (int i = 1; i <= n && hechos < textos; ++i, ++hechos)
            entregar(i, texto);
        const qint64 t1 = ahoraUs();
        QCoreApplication::processEvents();
        const qint64 t2 = ahoraUs();
        entrega += t1 - t0;
        total += t2 - t0;
        f.turno_max_us = qMax(f.turno_max_us, t2 - t0);
    }
    f.por_texto_us = double(total) / textos;
    f.entrega_us = double(entrega) / textos;
    return f;
}

qint64 sin_leer(const TColaMensajes &cola)
{
    qint64 caracteres = 0;
    for (const TConversacion &c : cola.conversaciones()) {
        for (const QString &t : c.sin_leer)
            caracteres += t.size();
    }
    return caracteres;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser opciones;
    opciones.addOption({QStringLiteral("conversaciones"), QStringLiteral("numbers of conversations"), QStringLiteral("n,..."), QStringLiteral("1,1000")});
    opciones.addOption({QStringLiteral("textos"), QStringLiteral("texts timed per case"), QStringLiteral("n"), QStringLiteral("20000")});
    opciones.addOption({QStringLiteral("largo"), QStringLiteral("characters per text"), QStringLiteral("n"), QStringLiteral("100")});
    opciones.addOption({QStringLiteral("rondas-memoria"), QStringLiteral("rounds of the memory run"), QStringLiteral("n"), QStringLiteral("60")});
    opciones.addOption({QStringLiteral("largo-memoria"), QStringLiteral("characters per text of the memory run"), QStringLiteral("n"), QStringLiteral("4000")});
    opciones.addHelpOption();
    opciones.process(app);
    const int textos = opciones.value(QStringLiteral("textos")).toInt();
    const QString texto(opciones.value(QStringLiteral("largo")).toInt(), QLatin1Char('x'));

    ProgramFolderFixture carpeta;
    std::printf("bench_chat: load average at start %s\n", Medidas::cargaMaquina().constData());
    std::printf("%-15s %14s %14s %14s %14s %14s\n", "conversations", "us/text", "hand-over", "longest round",
                "baseline", "beyond base");
    for (const QString &n_texto : opciones.value(QStringLiteral("conversaciones")).split(QLatin1Char(','))) {
        const int n = n_texto.toInt();
        TFrmColaMensajes cola;
        cola.resize(240, 600);
        cola.show();
        QCoreApplication::processEvents();
        // The lines exist and have been painted once.
        rondas(n, n, [&](qint32 p, const QString &t) { cola.MensajeRecibido(p, t); }, texto);
        const Figura base = rondas(n, textos, [](qint32, const QString &) {}, texto);
        const Figura f = rondas(n, textos, [&](qint32 p, const QString &t) { cola.MensajeRecibido(p, t); }, texto);
        std::printf("%-15d %14.2f %14.2f %11.1f ms %14.2f %14.2f\n", n, f.por_texto_us, f.entrega_us,
                    f.turno_max_us / 1000.0, base.por_texto_us, f.por_texto_us - base.por_texto_us);
        std::fflush(stdout);
    }

    {
        const int estaciones = 1000;
        const int vueltas = opciones.value(QStringLiteral("rondas-memoria")).toInt();
        const QString largo(opciones.value(QStringLiteral("largo-memoria")).toInt(), QLatin1Char('y'));
        TFrmColaMensajes cola;
        cola.resize(240, 600);
        cola.show();
        QCoreApplication::processEvents();
        const qint64 antes = Medidas::rssKiB();
        for (int v = 0; v < vueltas; ++v) {
            for (int i = 1; i <= estaciones; ++i)
                cola.MensajeRecibido(i, largo + QString::number(v));
            QCoreApplication::processEvents();
        }
        qint64 descartados = 0;
        for (const TConversacion &c : cola.cola().conversaciones())
            descartados += c.descartados;
        std::printf("memory: %d rounds of %d texts of %lld characters: RSS %lld -> %lld MiB, unread %lld "
                    "characters held, %lld texts dropped\n",
                    vueltas, estaciones, qint64(largo.size()), antes / 1024, Medidas::rssKiB() / 1024,
                    sin_leer(cola.cola()), descartados);
    }
    std::printf("bench_chat: load average at end %s\n", Medidas::cargaMaquina().constData());
    return 0;
}
