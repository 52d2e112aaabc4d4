/*
 * Serves the C3 reader calls over pcsc-lite, keeping one Lector per handle in a map that one mutex
 * guards. C3OPEN opens a context and finds the reader. C3POWERON connects to the card exclusively
 * and returns its answer to reset. C3ISOOUT and C3ISOIN build short commands that transmitir
 * sends; they return 1 until C3POWERON has connected a card. C3POWEROFF lets the card go, and
 * C3CLOSE also releases the context and forgets the handle. In test builds, MV_FALLO at the top of
 * each export can cut a call short with a chosen result.
 */
#include "c3ltc32.h"

#include "../FallosPrueba.h"
#include "../NombrePcsc.h"

#include <winscard.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {
// Compared with each listed reader's name after nombre_catalogo strips the trailing numbers, so
// "C3PO LTC3x USB 00 00" matches.
const char *const NombreLector = "C3PO LTC3x USB";

struct Lector
{
    SCARDCONTEXT contexto = 0;
    std::string nombre;
    SCARDHANDLE tarjeta = 0;
    // The protocol SCardConnect agreed on; transmitir picks the T1 or T0 request header from it.
    DWORD protocolo = 0;
    bool perdida = false;   // the card stopped answering: it is let go without powering it off
};

std::mutex mutex;
std::map<int32_t, Lector> lectores;
// Handles start at 1 and only grow, so 0 can mean that C3OPEN failed, and a closed handle is never
// given out again.
int32_t siguiente = 1;

// Powers the card off and lets it go; a card that stopped answering (taken out) is only let go:
// powering off a card that is not there fails and leaves the resource manager slow to see the
// reader empty.
void soltar_tarjeta(Lector *l)
{
    if (!l->tarjeta)
        return;
    SCardDisconnect(l->tarjeta, l->perdida ? SCARD_LEAVE_CARD : SCARD_UNPOWER_CARD);
    l->tarjeta = 0;
    l->perdida = false;
}

// Every caller holds mutex; the pointer stays valid until that entry is erased.
Lector *buscar(int32_t h)
{
    const auto it = lectores.find(h);
    return it == lectores.end() ? nullptr : &it->second;
}

// The command goes to the card without holding the lock, so that a card that is slow to answer
// does not hold up the other readers' calls.
int32_t transmitir(int32_t lector, const std::vector<uint8_t> &apdu, uint8_t *bufer, size_t max, uint8_t *sw1,
                   uint8_t *sw2)
{
    SCARDHANDLE tarjeta = 0;
    DWORD protocolo = 0;
    {
        std::lock_guard g(mutex);
        const Lector *l = buscar(lector);
        if (!l || !l->tarjeta)
            return 1;
        tarjeta = l->tarjeta;
        protocolo = l->protocolo;
    }
    const SCARD_IO_REQUEST *pci = protocolo == SCARD_PROTOCOL_T1 ? SCARD_PCI_T1 : SCARD_PCI_T0;
    // Room for 256 data bytes plus the two status bytes.
    uint8_t r[258];
    DWORD n = sizeof r;
    const LONG res = SCardTransmit(tarjeta, pci, apdu.data(), DWORD(apdu.size()), nullptr, r, &n);
    // A failed transfer, or a reply without both status bytes, marks the card lost, so releasing
    // it later skips powering it off.
    if (res != SCARD_S_SUCCESS || n < 2) {
        std::lock_guard g(mutex);
        Lector *l = buscar(lector);
        // The handle is compared because another thread may have powered the card again while the
        // lock was free; a newer card is not marked.
        if (l && l->tarjeta == tarjeta)
            l->perdida = true;
        return 2;
    }
    if (sw1)
        *sw1 = r[n - 2];
    if (sw2)
        *sw2 = r[n - 1];
    // At most max bytes are copied, with the status bytes left out; a reply ending 6A 82 returns 3
    // with sw1 0x6A and sw2 0x82.
    if (bufer)
        std::memcpy(bufer, r, std::min<size_t>(n - 2, max));
    return r[n - 2] == 0x90 && r[n - 1] == 0x00 ? 0 : 3;
}
} // namespace

extern "C" {

#ifdef MV_GANCHO_FALLOS
void C3_FALLO_SIGUIENTE(const char *funcion, int32_t resultado)
{
    fallo_siguiente(funcion, resultado);
}
#endif

int32_t C3OPEN(const char *puerto)
{
    MV_FALLO("C3OPEN");
    // Only the port "USB" is served; any other port, or a null one, gives 0.
    if (!puerto || std::strcmp(puerto, "USB") != 0)
        return 0;
    SCARDCONTEXT c = 0;
    if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &c) != SCARD_S_SUCCESS)
        return 0;
    const std::string nombre = primer_lector(c, NombreLector);
    if (nombre.empty()) {
        SCardReleaseContext(c);
        return 0;
    }
    // The lock is taken only for the map; the pcsc calls above touch no shared state.
    std::lock_guard l(mutex);
    const int32_t h = siguiente++;
    lectores[h] = Lector{c, nombre, 0, 0};
    return h;
}

int32_t C3CARDINSERTED(int32_t lector, int32_t)
{
    MV_FALLO("C3CARDINSERTED");
    std::lock_guard g(mutex);
    Lector *l = buscar(lector);
    if (!l)
        return 0;
    // UNAWARE with a zero timeout makes the call report the current state at once rather than wait
    // for a change; a mute card counts as absent.
    SCARD_READERSTATE r{};
    r.szReader = l->nombre.c_str();
    r.dwCurrentState = SCARD_STATE_UNAWARE;
    if (SCardGetStatusChange(l->contexto, 0, &r, 1) != SCARD_S_SUCCESS)
        return 0;
    return (r.dwEventState & SCARD_STATE_PRESENT) && !(r.dwEventState & SCARD_STATE_MUTE) ? 1 : 0;
}

int32_t C3POWERON(int32_t lector, int32_t, int32_t, int32_t *longitud, uint8_t *respuesta, uint8_t *sw1, uint8_t *sw2)
{
    MV_FALLO("C3POWERON");
    std::lock_guard g(mutex);
    Lector *l = buscar(lector);
    if (!l)
        return 1;
    // A card already connected on this handle is let go first, so calling C3POWERON twice does not
    // leave a card handle behind.
    soltar_tarjeta(l);
    SCARDHANDLE t = 0;
    DWORD p = 0;
    if (SCardConnect(l->contexto, l->nombre.c_str(), SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &t,
                     &p) != SCARD_S_SUCCESS)
        return 2;
    l->tarjeta = t;
    l->protocolo = p;
    uint8_t atr[MAX_ATR_SIZE];
    DWORD n = sizeof atr, estado = 0, proto = 0;
    char nombre[256];
    DWORD nn = sizeof nombre;
    // SCardStatus supplies the answer to reset; the status words are set to 90 00 by hand, since
    // no command was sent.
    if (SCardStatus(t, nombre, &nn, &estado, &proto, atr, &n) != SCARD_S_SUCCESS)
        return 3;
    if (respuesta)
        std::memcpy(respuesta, atr, n);
    if (longitud)
        *longitud = int32_t(n);
    if (sw1)
        *sw1 = 0x90;
    if (sw2)
        *sw2 = 0x00;
    return 0;
}

int32_t C3ISOOUT(int32_t lector, int32_t, uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, uint8_t longitud,
                 uint8_t *bufer, uint8_t *sw1, uint8_t *sw2, int32_t)
{
    MV_FALLO("C3ISOOUT");
    // A five-byte command whose last byte asks for longitud bytes; the same longitud caps what is
    // copied into bufer, so 0 copies nothing.
    return transmitir(lector, {cla, ins, p1, p2, longitud}, bufer, longitud, sw1, sw2);
}

int32_t C3ISOIN(int32_t lector, int32_t, uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, uint8_t longitud,
                const uint8_t *datos, uint8_t *sw1, uint8_t *sw2, int32_t)
{
    MV_FALLO("C3ISOIN");
    std::vector<uint8_t> apdu{cla, ins, p1, p2, longitud};
    // datos must hold longitud bytes; they follow the length byte.
    apdu.insert(apdu.end(), datos, datos + longitud);
    return transmitir(lector, apdu, nullptr, 0, sw1, sw2);
}

int32_t C3POWEROFF(int32_t lector, int32_t)
{
    MV_FALLO("C3POWEROFF");
    std::lock_guard g(mutex);
    Lector *l = buscar(lector);
    // Returns 1 when no card is connected on this handle.
    if (!l || !l->tarjeta)
        return 1;
    soltar_tarjeta(l);
    return 0;
}

int32_t C3CLOSE(int32_t lector)
{
    MV_FALLO("C3CLOSE");
    std::lock_guard g(mutex);
    Lector *l = buscar(lector);
    if (!l)
        return 1;
    // The card goes before the context it was connected through; after erase, l no longer points
    // at anything, so nothing follows.
    soltar_tarjeta(l);
    SCardReleaseContext(l->contexto);
    lectores.erase(lector);
    return 0;
}

} // extern "C"
