/*
 * Records, once activar() switches it on, one entry for each wake-up of the network thread's send
 * timer and one for each send, for a bench to collect. activar() places the link's ms clock on the
 * steady clock and opens the kernel's per-thread scheduler file and the system stat file. foto()
 * reads the thread's CPU time, run-queue wait, context switches, major faults and the processors'
 * steal. despertar() stores how these differ from the previous reading, together with the handler
 * times summed since then. Only the two lists are shared across threads, under m_mutex; tomar()
 * and tomar_envios() hand them over and leave them empty.
 */
#include "RegistroDespertares.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <ctime>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// Descriptors stay -1 unless activar() opened them, so only opened ones are closed.
TRegistroDespertares::~TRegistroDespertares()
{
    if (m_schedstat >= 0)
        ::close(m_schedstat);
    if (m_stat >= 0)
        ::close(m_stat);
}

void TRegistroDespertares::activar(const std::function<qint64()> &relojMs)
{
    // A second call keeps the origin and the descriptors of the first.
    if (m_activo)
        return;
    m_activo = true;
    // The link's clock counts whole ms: each reading bounds where its origin lies on the steady
    // clock, and readings for 3 ms, across its turns, narrow that to a few us whatever a
    // preemption did to one of them.
    qint64 desde = std::numeric_limits<qint64>::min();
    qint64 hasta = std::numeric_limits<qint64>::max();
    const Reloj::time_point limite = Reloj::now() + std::chrono::milliseconds(3);
    while (Reloj::now() < limite) {
        const qint64 antes = us(Reloj::now().time_since_epoch());
        const qint64 r = relojMs();
        const qint64 despues = us(Reloj::now().time_since_epoch());
        // Example: antes 10000 us, r 5, despues 10020 us puts the origin between 10000 - 6000 =
        // 4000 and 10020 - 5000 = 5020; later readings can only raise desde and lower hasta.
        desde = std::max(desde, antes - (r + 1) * 1000);
        hasta = std::min(hasta, despues - r * 1000);
    }
    // The midpoint of the bounds; when the readings contradict each other (desde above hasta), the
    // upper bound is used.
    m_origenUs = desde <= hasta ? desde + (hasta - desde) / 2 : hasta;
    // Time spent runnable but not running, in ns: the second field.
    m_schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    // The first line: "cpu" and the times of every processor, steal the eighth.
    m_stat = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    // This first reading is the base for the first wake-up's differences.
    m_anterior = foto();
}

TRegistroDespertares::Foto TRegistroDespertares::foto() const
{
    Foto f;
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    f.cpuUs = qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
    if (m_schedstat >= 0) {
        char texto[128] = {};
        const ssize_t n = ::pread(m_schedstat, texto, sizeof texto - 1, 0);
        if (n > 0) {
            char *resto = nullptr;
            // Skips the first field and reads the second, in ns, converting it to us.
            std::strtoll(texto, &resto, 10);
            f.colaUs = std::strtoll(resto, nullptr, 10) / 1000;
        }
    }
    if (m_stat >= 0) {
        char texto[256] = {};
        const ssize_t n = ::pread(m_stat, texto, sizeof texto - 1, 0);
        if (n > 3) {
            // Skips "cpu"; the loop leaves the eighth number, counted in clock ticks, which is
            // turned into us with the tick rate read once.
            char *p = texto + 3;
            long long campo = 0;
            for (int i = 0; i < 8; ++i)
                campo = std::strtoll(p, &p, 10);
            static const long tics = sysconf(_SC_CLK_TCK);
            f.roboUs = tics > 0 ? campo * 1000000 / tics : 0;
        }
    }
    rusage uso{};
    if (getrusage(RUSAGE_THREAD, &uso) == 0) {
        f.voluntarias = uso.ru_nvcsw;
        f.fallosMayores = uso.ru_majflt;
    }
    return f;
}

void TRegistroDespertares::despertar(Reloj::time_point plazo)
{
    if (!m_activo)
        return;
    const Reloj::time_point ahora = Reloj::now();
    const Foto f = foto();
    Despertar d;
    d.plazoUs = us(plazo.time_since_epoch());
    m_despertarUs = d.plazoUs;
    m_programadoUs = m_siguienteProgramadoUs;
    d.retrasoUs = us(ahora - plazo);
    d.cpuUs = f.cpuUs - m_anterior.cpuUs;
    d.colaUs = f.colaUs - m_anterior.colaUs;
    d.voluntarias = f.voluntarias - m_anterior.voluntarias;
    d.fallosMayores = f.fallosMayores - m_anterior.fallosMayores;
    d.roboUs = f.roboUs - m_anterior.roboUs;
    d.manejadoresUs = m_manejadoresUs;
    d.manejadores = m_manejadores;
    d.avisosUs = m_avisosUs;
    d.ranurasUs = m_ranurasUs;
    m_anterior = f;
    m_manejadoresUs = 0;
    m_manejadores = 0;
    m_avisosUs = 0;
    m_ranurasUs = 0;
    // Only the push needs the lock: the counters above are touched by the network thread alone.
    const std::lock_guard<std::mutex> l(m_mutex);
    m_despertares.push_back(d);
}

void TRegistroDespertares::programado()
{
    if (m_activo)
        m_siguienteProgramadoUs = us(Reloj::now().time_since_epoch());
}

void TRegistroDespertares::enviado(qint64 plazoMs)
{
    if (!m_activo)
        return;
    Envio e;
    e.rejillaUs = m_origenUs + plazoMs * 1000;
    e.retrasoUs = us(Reloj::now().time_since_epoch()) - e.rejillaUs;
    e.despertarUs = m_despertarUs;
    if (m_despertarUs != 0)
        e.dormidoUs = std::max<qint64>(0, m_despertarUs - std::max(e.rejillaUs, m_programadoUs));
    const std::lock_guard<std::mutex> l(m_mutex);
    m_envios.push_back(e);
}

std::vector<TRegistroDespertares::Envio> TRegistroDespertares::tomar_envios()
{
    std::vector<Envio> v;
    const std::lock_guard<std::mutex> l(m_mutex);
    v.swap(m_envios);
    return v;
}

std::vector<TRegistroDespertares::Despertar> TRegistroDespertares::tomar()
{
    std::vector<Despertar> v;
    const std::lock_guard<std::mutex> l(m_mutex);
    v.swap(m_despertares);
    return v;
}
