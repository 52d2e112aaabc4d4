#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

// The network thread's wake-ups for its sends, as a bench sees them: how late each came after
// the timer's deadline, and what the thread did since the wake-up before (its CPU, the time
// it waited for a CPU, the time in the link's own handlers, of which handing batches to the
// window thread and taking texts from the slots, its voluntary context switches and major
// page faults), with the time the machine's processors were held by the hypervisor meanwhile
// (steal, all processors together). And each send: how late it went after the grid point it
// belongs to, and the deadline of the wake-up it went in, so that a wake-up set late shows.
// Off unless asked for; every call but tomar() and tomar_envios() runs on the network thread.
class TRegistroDespertares
{
public:
    struct Despertar {
        qint64 plazoUs = 0;         // the deadline (steady clock, us)
        qint64 retrasoUs = 0;
        qint64 cpuUs = 0;
        qint64 colaUs = 0;
        qint64 manejadoresUs = 0;
        quint32 manejadores = 0;
        qint64 avisosUs = 0;
        qint64 ranurasUs = 0;
        qint64 voluntarias = 0;
        qint64 fallosMayores = 0;
        qint64 roboUs = 0;
    };

    struct Envio {
        qint64 rejillaUs = 0;       // the grid point it belongs to (steady clock, us)
        qint64 retrasoUs = 0;       // how late it went after it
        qint64 despertarUs = 0;     // the deadline of the wake-up it went in; 0: none (sent at once)
        qint64 dormidoUs = 0;       // how long the thread was set to sleep while it was due
    };

    using Reloj = std::chrono::steady_clock;
    // The link's own clock, in ms, which the grid points are read on.

    TRegistroDespertares() = default;
    ~TRegistroDespertares();
    TRegistroDespertares(const TRegistroDespertares &) = delete;
    TRegistroDespertares &operator=(const TRegistroDespertares &) = delete;

    bool activo() const { return m_activo; }
    // relojMs: the link's clock, to place its grid points on the steady clock.
    void activar(const std::function<qint64()> &relojMs);

    // One handler of the link, timed while it lives.
    class Medida
    {
    public:
        explicit Medida(TRegistroDespertares &r) : m_r(r.m_activo ? &r : nullptr)
        {
            if (m_r)
                m_inicio = Reloj::now();
        }
        ~Medida()
        {
            if (!m_r)
                return;
            m_r->m_manejadoresUs += us(Reloj::now() - m_inicio);
            ++m_r->m_manejadores;
        }
        Medida(const Medida &) = delete;
        Medida &operator=(const Medida &) = delete;

    private:
        TRegistroDespertares *m_r;
        Reloj::time_point m_inicio;
    };

    void sumar_aviso(Reloj::duration d) { m_avisosUs += us(d); }
    void sumar_ranura(Reloj::duration d) { m_ranurasUs += us(d); }

    // The sends' timer is set now, for its next wake-up.
    void programado();
    // The sends' timer fired; plazo is when it was due. Until fin_despertar() the sends are
    // those of this wake-up.
    void despertar(Reloj::time_point plazo);
    void fin_despertar() { m_despertarUs = 0; }
    // A send that belongs to the grid point plazoMs of the link's clock goes now.
    void enviado(qint64 plazoMs);

    // What was recorded so far (cleared); from any thread.
    std::vector<Despertar> tomar();
    std::vector<Envio> tomar_envios();

    static qint64 us(Reloj::duration d)
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    }

private:
    struct Foto {
        qint64 cpuUs = 0;
        qint64 colaUs = 0;
        qint64 voluntarias = 0;
        qint64 fallosMayores = 0;
        qint64 roboUs = 0;
    };
    Foto foto() const;

    bool m_activo = false;
    int m_schedstat = -1;
    int m_stat = -1;
    Foto m_anterior;
    qint64 m_manejadoresUs = 0;
    quint32 m_manejadores = 0;
    qint64 m_avisosUs = 0;
    qint64 m_ranurasUs = 0;
    // Steady us of the link clock's 0, the deadline of the wake-up under way and when it was
    // set, and when the next one was set.
    qint64 m_origenUs = 0;
    qint64 m_despertarUs = 0;
    qint64 m_programadoUs = 0;
    qint64 m_siguienteProgramadoUs = 0;
    std::mutex m_mutex;
    std::vector<Despertar> m_despertares;
    std::vector<Envio> m_envios;
};
