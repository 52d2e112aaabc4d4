#include "LimitesImportacion.h"

#include "TextosConsola.h"

#include <QFile>

#include <csignal>
#include <functional>
#include <cstring>

#include <limits.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// What the signal handler needs, laid out before it is installed: it may only use
// async-signal-safe calls.
char rutaBorrar[PATH_MAX];
char rutaDiario[PATH_MAX];
volatile sig_atomic_t hayRuta = 0;
int fdAviso = 2;

// The lines it writes, whole, in the console's language. Two sets: the next is written while the
// handler may still take the one in use.
enum Aviso { Memoria, Cpu, Reloj, Caida, kAvisos };
char avisos[2][kAvisos][1024];
volatile sig_atomic_t avisosEnUso = 0;
QString paradas[kAvisos];

void poner(char (&destino)[1024], const QString &texto)
{
    QByteArray l = "menhirvista-jet: " + texto.toUtf8();
    if (l.size() > qsizetype(sizeof destino) - 2) {
        // Cut on a character's boundary.
        qsizetype n = qsizetype(sizeof destino) - 2;
        while (n > 0 && (uchar(l.at(n)) & 0xC0) == 0x80)
            --n;
        l.truncate(n);
    }
    l += '\n';
    std::memcpy(destino, l.constData(), size_t(l.size()));
    destino[l.size()] = '\0';
}

void preparar(const QString &donde)
{
    const int siguiente = 1 - avisosEnUso;
    for (int a = 0; a < kAvisos; ++a)
        poner(avisos[siguiente][a], donde.isEmpty() ? paradas[a] : texto_datos("JetAlLeer").arg(paradas[a], donde));
    avisosEnUso = siguiente;
}

void escribir(const char *texto)
{
    size_t n = std::strlen(texto);
    while (n > 0) {
        const ssize_t w = ::write(fdAviso, texto, n);
        if (w <= 0)
            return;
        texto += w;
        n -= size_t(w);
    }
}

extern "C" void alPasarLimite(int senal)
{
    if (hayRuta) {
        ::unlink(rutaBorrar);
        ::unlink(rutaDiario);
    }
    const bool caida = senal == SIGSEGV || senal == SIGBUS || senal == SIGFPE || senal == SIGILL;
    escribir(avisos[avisosEnUso][caida ? Caida : senal == SIGXCPU ? Cpu : senal == SIGALRM ? Reloj : Memoria]);
    ::_exit(caida ? ImportadorJet::SalidaFallo : ImportadorJet::SalidaLimites);
}

bool numero(const QString &texto, qint64 maximo, qint64 *valor)
{
    bool ok = false;
    const qint64 v = texto.toLongLong(&ok);
    if (!ok || v <= 0 || v > maximo)
        return false;
    *valor = v;
    return true;
}

} // namespace

namespace LimitesImportacion {

bool leer(QStringList &args, ImportadorJet::Limites *limites, QString *error)
{
    const struct {
        const char *opcion;
        qint64 maximo;
        std::function<void(qint64)> poner;
    } opciones[] = {
        {"--memory-mb", qint64(1) << 30, [limites](qint64 v) { limites->memoriaBytes = v << 20; }},
        {"--cpu-seconds", INT_MAX, [limites](qint64 v) { limites->cpuSegundos = int(v); }},
        {"--wall-seconds", INT_MAX / 1000, [limites](qint64 v) { limites->esperaMs = int(v * 1000); }},
    };
    for (const auto &o : opciones) {
        const qsizetype i = args.indexOf(QLatin1String(o.opcion));
        if (i < 0)
            continue;
        qint64 v = 0;
        if (i + 1 >= args.size() || !numero(args.at(i + 1), o.maximo, &v)) {
            *error = texto_datos("JetOpcionNumero").arg(QLatin1String(o.opcion));
            return false;
        }
        o.poner(v);
        args.remove(i, 2);
    }
    return true;
}

void aplicar(const ImportadorJet::Limites &limites, int fd)
{
    fdAviso = fd;
    paradas[Memoria] = texto_datos("JetParadaMemoria").arg(limites.memoriaBytes >> 20);
    paradas[Cpu] = texto_datos("JetParadaCpu").arg(limites.cpuSegundos);
    paradas[Reloj] = texto_datos("JetParadaReloj").arg((limites.esperaMs + 999) / 1000);
    paradas[Caida] = texto_datos("JetCaida");
    preparar({});
    struct sigaction accion{};
    accion.sa_handler = alPasarLimite;
    sigemptyset(&accion.sa_mask);
    // An allocation that the address-space limit refuses ends in abort() (glib, std::bad_alloc).
    for (const int senal : {SIGXCPU, SIGALRM, SIGABRT})
        ::sigaction(senal, &accion, nullptr);
#if !defined(__SANITIZE_ADDRESS__)
    // (A sanitized build leaves a crash to the sanitizer, which reports it.)
    for (const int senal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        ::sigaction(senal, &accion, nullptr);
#endif
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer cannot run under an address-space limit (it reserves its shadow
    // memory up front); the console bounds a sanitized importer's resident size instead.
    const rlimit memoria{rlim_t(limites.memoriaBytes), rlim_t(limites.memoriaBytes)};
    ::setrlimit(RLIMIT_AS, &memoria);
#endif
    // The soft limit stops it (SIGXCPU); the hard one a second later in any case.
    const rlimit cpu{rlim_t(limites.cpuSegundos), rlim_t(limites.cpuSegundos) + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
    ::alarm(unsigned((limites.esperaMs + 999) / 1000));
}

void borrar_al_parar(const QString &ruta)
{
    hayRuta = 0;
    const QByteArray nombre = QFile::encodeName(ruta);
    const QByteArray diario = nombre + "-journal";
    if (ruta.isEmpty() || diario.size() >= PATH_MAX)
        return;
    std::memcpy(rutaBorrar, nombre.constData(), size_t(nombre.size()) + 1);
    std::memcpy(rutaDiario, diario.constData(), size_t(diario.size()) + 1);
    hayRuta = 1;
}

void leyendo(const QString &texto)
{
    preparar(texto);
}

} // namespace LimitesImportacion
