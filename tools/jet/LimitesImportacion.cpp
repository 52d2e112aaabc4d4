#include "LimitesImportacion.h"

#include <QFile>

#include <csignal>
#include <functional>
#include <cstdio>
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
char donde[256];
int fdAviso = 2;
char avisoMemoria[160];
char avisoCpu[160];
char avisoReloj[160];
const char avisoCaida[] = "menhirvista-jet: libmdb crashed on the file (it is damaged)";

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
    escribir(caida ? avisoCaida : senal == SIGXCPU ? avisoCpu : senal == SIGALRM ? avisoReloj : avisoMemoria);
    if (donde[0]) {
        escribir(" while reading ");
        escribir(donde);
    }
    escribir("\n");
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
            *error = QStringLiteral("%1 takes a positive whole number").arg(QLatin1String(o.opcion));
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
    std::snprintf(avisoMemoria, sizeof avisoMemoria,
                  "menhirvista-jet: the import stopped: it ran out of memory (its limit is %lld MB) or failed",
                  static_cast<long long>(limites.memoriaBytes >> 20));
    std::snprintf(avisoCpu, sizeof avisoCpu,
                  "menhirvista-jet: the import went over its limit of %d s of processor time", limites.cpuSegundos);
    std::snprintf(avisoReloj, sizeof avisoReloj, "menhirvista-jet: the import went over its limit of %d s",
                  (limites.esperaMs + 999) / 1000);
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
    const QByteArray l = texto.toUtf8().left(int(sizeof donde) - 1);
    std::memcpy(donde, l.constData(), size_t(l.size()));
    donde[l.size()] = '\0';
}

} // namespace LimitesImportacion
