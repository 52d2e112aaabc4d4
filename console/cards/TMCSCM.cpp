/*
 * Drives a memory-card reader through a shared library loaded at run time, beside a PC/SC context
 * used to list readers and to cancel waits. Funciones resolves the library's nine entry points,
 * and the constructor keeps them only when all resolve, so a set m_f is what every card call
 * relies on. Selecting a reader opens a library context (contexto_mcard). Detection reads the card
 * type while tipo_tarjeta is 0, and each read, code check or write runs inside
 * con_tarjeta_conectada's connect–step–disconnect. A one-millisecond timer polls presence without
 * blocking, skips ticks while an operation holds m_cerrojo, and fires the insert and remove
 * callbacks on state changes.
 */
#include "TMCSCM.h"

#include "NamedLibrary.h"
#include "NombresLector.h"

#include <QMutexLocker>

// Holds the loaded library and one typed pointer per entry point used; completa tells whether
// every pointer was filled.
struct TMCSCM::Funciones
{
    // Declared before the pointers, so it is built before the constructor body resolves symbols
    // from it.
    NamedLibrary biblioteca{QStringLiteral("libmcscm.so")};
    int32_t (*MCardInitialize)(intptr_t, const char *, uintptr_t *, uint32_t *) = nullptr;
    int32_t (*MCardShutdown)(uintptr_t) = nullptr;
    int32_t (*MCardWaitForCardState)(uintptr_t, uint32_t, uint32_t *, uint32_t) = nullptr;
    int32_t (*MCardConnect)(uintptr_t, uint32_t, uint8_t, uintptr_t *) = nullptr;
    int32_t (*MCardGetAttrib)(uintptr_t, uint32_t, uint8_t *, uint32_t *) = nullptr;
    int32_t (*MCardDisconnect)(uintptr_t, uint32_t) = nullptr;
    int32_t (*MCardReadMemory)(uintptr_t, uint8_t, uint32_t, uint8_t *, uint32_t *) = nullptr;
    int32_t (*MCardVerifyPIN)(uintptr_t, uint8_t, const uint8_t *, uint32_t) = nullptr;
    int32_t (*MCardWriteMemory)(uintptr_t, uint8_t, uint32_t, const uint8_t *, uint32_t *) = nullptr;

    Funciones()
    {
        resolver(MCardInitialize, "MCardInitialize");
        resolver(MCardShutdown, "MCardShutdown");
        resolver(MCardWaitForCardState, "MCardWaitForCardState");
        resolver(MCardConnect, "MCardConnect");
        resolver(MCardGetAttrib, "MCardGetAttrib");
        resolver(MCardDisconnect, "MCardDisconnect");
        resolver(MCardReadMemory, "MCardReadMemory");
        resolver(MCardVerifyPIN, "MCardVerifyPIN");
        resolver(MCardWriteMemory, "MCardWriteMemory");
    }
    bool completa() const
    {
        return MCardInitialize && MCardShutdown && MCardWaitForCardState && MCardConnect && MCardGetAttrib &&
               MCardDisconnect && MCardReadMemory && MCardVerifyPIN && MCardWriteMemory;
    }

private:
    // The target type is taken from the member itself, so the declarations above are the only
    // record of each entry point's signature.
    template <typename F>
    void resolver(F &f, const char *nombre)
    {
        f = reinterpret_cast<F>(biblioteca.resolve(nombre));
    }
};

// Each early return leaves m_f null, so biblioteca_cargada reports false and seleccionar_lector
// never opens a library context. The PC/SC context is kept even when the library is incomplete;
// destruir_tarjeta releases it.
TMCSCM::TMCSCM(QObject *parent) : TSmartCard(parent)
{
    SCARDCONTEXT c = 0;
    if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &c) != SCARD_S_SUCCESS)
        return;
    contexto_scard = c;
    auto f = std::make_unique<Funciones>();
    if (!f->completa())
        return;
    m_f = std::move(f);
    nombre_lector.clear();
    tipo_tarjeta = 0;
    // Starting as 16, the absent state in sondear, makes a card already inserted at the first poll
    // (state 32) fire al_insertar.
    estado_previo = 16;
    // Each tick waits 0 in sondear, so polling this often never blocks the window thread.
    sondeo.setInterval(1);
    connect(&sondeo, &QTimer::timeout, this, &TMCSCM::sondear);
    sondeo.start();
}

TMCSCM::~TMCSCM()
{
    destruir_tarjeta();
}

bool TMCSCM::biblioteca_cargada() const
{
    return m_f != nullptr;
}

// Lists the PC/SC readers and turns id 1 into the catalogue id of the first one listed. It builds
// the full name from the catalogue entry and numero, then keeps an open reader of the same name or
// reopens the library context on the new one.
void TMCSCM::seleccionar_lector(int ranura, uint8_t id, int numero)
{
    QMutexLocker l(&m_cerrojo);
    QStringList listados;
    if (contexto_scard) {
        DWORD n = 0;
        // The first call only reports the size; the second fills a multi-string that is split on
        // '\0', with the empty pieces from the final terminators dropped.
        if (SCardListReaders(contexto_scard, nullptr, nullptr, &n) == SCARD_S_SUCCESS && n > 0) {
            QByteArray lista(int(n), '\0');
            if (SCardListReaders(contexto_scard, nullptr, lista.data(), &n) == SCARD_S_SUCCESS)
                for (const QByteArray &p : lista.split('\0'))
                    if (!p.isEmpty())
                        listados << QString::fromLocal8Bit(p);
        }
    }
    // With no reader listed, id 1 becomes 0 and the selection below fails.
    if (id == 1)
        id = listados.isEmpty() ? 0 : buscar_lector(NombresLector::nombre_catalogo(listados.constFirst()), 6);
    const QString completo = NombresLector::nombre_listado(listados, Lectores[id].nombre, numero);
    // Counts as already selected only when the last selection succeeded and the name is unchanged.
    if (id != 0 && lector_ok && completo == nombre_lector) {
        poner_estado(LectorYaSeleccionado, ranura);
        return;
    }
    bool ok = false;
    if (id != 0 && m_f) {
        int32_t r = 0;
        if (contexto_mcard) {
            r = m_f->MCardShutdown(contexto_mcard);
            contexto_mcard = 0;
        }
        // If the old context fails to shut down, ok stays false and the slot ends with no reader.
        if (r == 0) {
            // Set before the library call and cleared at the end if it fails, so a failed name is
            // never kept.
            nombre_lector = completo;
            uint32_t version = 0;
            const QByteArray nombre = completo.toLocal8Bit();
            uintptr_t c = 0;
            ok = m_f->MCardInitialize(intptr_t(contexto_scard), nombre.constData(), &c, &version) == 0;
            if (ok)
                contexto_mcard = c;
        }
    }
    lector_ok = ok;
    if (ok) {
        lector_elegido(ranura, id, numero);
    } else {
        nombre_lector.clear();
        sin_lector(ranura);
    }
}

// Re-runs the reader selection first. MCardWaitForCardState, asked for state 32 with a wait of
// 100, makes tarjeta_presente true only when the call succeeds and reports 32 back. In any mode
// other than 1, the card is reported not present.
void TMCSCM::detectar_tarjeta(int ranura)
{
    QMutexLocker l(&m_cerrojo);
    if (!lector_seleccionado(ranura))
        return;
    uint32_t estado_mcard = 0;
    tarjeta_presente = m_f->MCardWaitForCardState(contexto_mcard, 32, &estado_mcard, 100) == 0 && estado_mcard == 32;
    bool ok = tarjeta_presente && ranuras[size_t(ranura)].modo == 1;
    // The type is read once and cached. A short connection (mode 1, type 0) reads one byte of
    // attribute 0, and any failure leaves tipo_tarjeta at 0 so the next detection tries again.
    if (ok && tipo_tarjeta == 0) {
        uintptr_t h = 0;
        uint8_t tipo = 0;
        uint32_t longitud = 1;
        ok = m_f->MCardConnect(contexto_mcard, 1, 0, &h) == 0;
        ok = ok && m_f->MCardGetAttrib(h, 0, &tipo, &longitud) == 0;
        // The disconnect is evaluated before ok, so it runs even when the read failed, and its
        // failure also fails detection.
        if (h)
            ok = m_f->MCardDisconnect(h, 0) == 0 && ok;
        tipo_tarjeta = ok ? tipo : 0;
    }
    if (!ok) {
        tipo_tarjeta = 0;
        poner_estado(TarjetaNoPresente, ranura);
        return;
    }
    id_tarjeta = buscar_tarjeta_mcard(tipo_tarjeta, 1);
    poner_estado(id_tarjeta ? TarjetaPresente : TarjetaNoIdentificada, ranura);
}

// The handle is cleared even when the disconnect fails, so later calls never retry it.
int32_t TMCSCM::soltar_tarjeta(uint32_t disposicion)
{
    int32_t r = 0;
    if (tarjeta_mcard) {
        r = m_f->MCardDisconnect(tarjeta_mcard, disposicion);
        tarjeta_mcard = 0;
    }
    return r;
}

// Drops any handle left from earlier and connects only if that release succeeded, using the type
// cached by detection.
void TMCSCM::conectar_tarjeta(int ranura)
{
    QMutexLocker l(&m_cerrojo);
    if (!tarjeta_detectada(ranura))
        return;
    const int32_t r = soltar_tarjeta(0);
    uintptr_t h = 0;
    conectada = r == 0 && m_f->MCardConnect(contexto_mcard, 0, tipo_tarjeta, &h) == 0;
    tarjeta_mcard = conectada ? h : 0;
    poner_estado(conectada ? TarjetaConectada : TarjetaNoConectada, ranura);
}

void TMCSCM::desconectar_tarjeta(int ranura)
{
    QMutexLocker l(&m_cerrojo);
    if (!tarjeta_detectada(ranura))
        return;
    // Disposition 0 in mode 1 and 1 otherwise; conectada is cleared whatever the library answers.
    const int32_t r = soltar_tarjeta(ranuras[size_t(ranura)].modo == 1 ? 0 : 1);
    conectada = false;
    poner_estado(r == 0 ? TarjetaDesconectada : TarjetaNoDesconectada, ranura);
}

// Command bytes 2 and 3 form the address (0x01, 0x20 gives 288), byte 4 the length and byte 6 the
// zone. The library rewrites longitud_bufer with the bytes it read, which decides TarjetaLeida or
// DatoTruncado.
void TMCSCM::leer_dato(int ranura, TDatoSC &dato)
{
    con_tarjeta_conectada(ranura, [&] {
        if (!construir_comando(Tarjetas[id_tarjeta].cmd_leer, dato, comando))
            return int(DatoInvalido);
        longitud_bufer = comando[4];
        const uint32_t direccion = comando[2] * 256u + comando[3];
        if (m_f->MCardReadMemory(tarjeta_mcard, comando[6], direccion, reinterpret_cast<uint8_t *>(bufer.data()),
                                 &longitud_bufer) != 0)
            return int(TarjetaNoLeida);
        // The buffer holds 256 bytes; a field is at most 255.
        return guardar_lectura(dato, bufer.constData(), qint64(longitud_bufer));
    });
}

void TMCSCM::presentar_clave(int ranura, const QString &codigo_texto)
{
    con_tarjeta_conectada(ranura, [&] {
        // Cleared first, so any failure below leaves no code counted as accepted.
        anotar_clave(false, 0, 0);
        if (!formar_clave(codigo_texto) || !construir_comando(Tarjetas[id_tarjeta].cmd_verificar, clave, comando))
            return int(ClaveIncorrecta);
        const int32_t r = m_f->MCardVerifyPIN(tarjeta_mcard, comando[6],
                                              reinterpret_cast<const uint8_t *>(clave.datos.constData()), 3);
        // The library's nonzero answer is split into two status bytes: 0x63C2 gives sw1 0x63 and
        // sw2 0xC2.
        anotar_clave(r == 0, uint8_t(uint32_t(r) >> 8), uint8_t(r));
        return int(r == 0 ? ClaveCorrecta : ClaveIncorrecta);
    });
}

// Needs a code accepted earlier. The stored code is presented again inside this operation's own
// connection before the write command is built.
void TMCSCM::escribir_dato(int ranura, const TDatoSC &dato)
{
    con_tarjeta_conectada(ranura, [&] {
        if (!clave_aceptada || !construir_comando(Tarjetas[id_tarjeta].cmd_verificar, clave, comando))
            return int(ClaveIncorrecta);
        const int32_t r = m_f->MCardVerifyPIN(tarjeta_mcard, comando[6],
                                              reinterpret_cast<const uint8_t *>(clave.datos.constData()), 3);
        anotar_clave(r == 0, uint8_t(uint32_t(r) >> 8), uint8_t(r));
        if (r != 0)
            return int(ClaveIncorrecta);
        if (!construir_comando(Tarjetas[id_tarjeta].cmd_escribir, dato, comando))
            return int(DatoInvalido);
        longitud_bufer = comando[4];
        // construir_comando has checked that dato holds at least comando[4] bytes, so this copy
        // stays within dato.
        std::copy(dato.datos.begin(), dato.datos.begin() + comando[4], bufer.begin());
        const uint32_t direccion = comando[2] * 256u + comando[3];
        return int(m_f->MCardWriteMemory(tarjeta_mcard, comando[6], direccion,
                                         reinterpret_cast<const uint8_t *>(bufer.constData()), &longitud_bufer) == 0
                       ? TarjetaEscrita
                       : TarjetaNoEscrita);
    });
}

// Reads the atomic context without taking m_cerrojo, so the window thread can cancel while a
// worker holds the lock.
void TMCSCM::cancelar()
{
    if (const SCARDCONTEXT c = contexto_scard)
        SCardCancel(c);
}

void TMCSCM::destruir_tarjeta()
{
    QMutexLocker l(&m_cerrojo);
    // The timer stops first, so sondear cannot run against the library after m_f is reset.
    sondeo.stop();
    if (m_f) {
        soltar_tarjeta(0);
        if (contexto_mcard)
            m_f->MCardShutdown(contexto_mcard);
    }
    tarjeta_mcard = 0;
    contexto_mcard = 0;
    // The exchange releases the context only once, even when destruir_tarjeta runs again from the
    // destructor.
    if (const SCARDCONTEXT c = contexto_scard.exchange(0))
        SCardReleaseContext(c);
    m_f.reset();
    clave = TDatoSC();
    clave_aceptada = false;
}

// tryLock skips a tick instead of waiting for an operation. Only the changes 16 to 32 and 32 to 16
// fire callbacks. Any other state is stored in estado_previo without touching tarjeta_presente,
// and a failed call changes nothing.
void TMCSCM::sondear()
{
    if (!contexto_mcard || !m_f || !m_cerrojo.tryLock())
        return;
    uint32_t e = 0;
    if (m_f->MCardWaitForCardState(contexto_mcard, 32, &e, 0) == 0) {
        if (e == 16) {
            tarjeta_presente = false;
            if (estado_previo == 32 && al_retirar)
                al_retirar();
        } else if (e == 32) {
            tarjeta_presente = true;
            if (estado_previo == 16 && al_insertar)
                al_insertar();
        }
        estado_previo = e;
    }
    m_cerrojo.unlock();
}
