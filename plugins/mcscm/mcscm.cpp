/*
 * Serves the MCard memory-card calls over PC/SC. MCardInitialize pairs a caller's PC/SC context
 * with a listed reader under a new number, and MCardConnect opens that reader exclusively under a
 * card number. The read, PIN and write calls then send commands through the card's handle. Both
 * maps share one counter and one mutex, and the transfer calls copy the card out and drop the lock
 * before talking to it. A card number is valid from MCardConnect until MCardDisconnect, or until
 * MCardShutdown of its context.
 */
#include "mcscm.h"

#include "../FallosPrueba.h"
#include "../NombrePcsc.h"

#include <winscard.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {
// The personal card's answer to reset and its type code.
const uint8_t AtrPersonal[] = {0x3B, 0x06, 0xA2, 0x13, 0x10, 0x91, 0x90, 0x00};
// MCardGetAttrib reports TipoPersonal only for an ATR that equals AtrPersonal in length and in
// every byte; any other ATR gives TipoOtro.
const uint8_t TipoPersonal = 6;
const uint8_t TipoOtro = 1;

struct Contexto
{
    SCARDCONTEXT scard = 0;
    std::string lector;
};
// protocolo is what SCardConnect negotiated: transmitir uses the T=1 header for it and the T=0
// header otherwise. contexto lets MCardShutdown find the card.
struct Tarjeta
{
    MCARDCONTEXT contexto = 0;
    SCARDHANDLE handle = 0;
    DWORD protocolo = 0;
};

// Guards contextos, tarjetas and siguiente in every function here that reads or changes them.
std::mutex mutex;
std::map<MCARDCONTEXT, Contexto> contextos;
std::map<MCARDHANDLE, Tarjeta> tarjetas;
// One counter numbers both contexts and cards, so no card number equals a context number; the
// first number issued is 1.
uintptr_t siguiente = 1;

// The card of a handle, copied out under the lock: commands go to the card without holding it,
// so that a card that is slow to answer does not hold up the other readers' calls.
bool tarjeta_de(MCARDHANDLE h, Tarjeta *t)
{
    std::lock_guard l(mutex);
    const auto it = tarjetas.find(h);
    if (it == tarjetas.end())
        return false;
    *t = it->second;
    return true;
}

// 0 on 90 00; 2 when the card gave no status word; 3 on any other, which sw takes.
int32_t transmitir(const Tarjeta &t, const std::vector<uint8_t> &apdu, std::vector<uint8_t> *datos,
                   uint16_t *sw = nullptr)
{
    const SCARD_IO_REQUEST *pci = t.protocolo == SCARD_PROTOCOL_T1 ? SCARD_PCI_T1 : SCARD_PCI_T0;
    // Room for 256 data bytes plus the two status bytes, the most that MCardReadMemory can ask
    // for.
    uint8_t r[258];
    DWORD n = sizeof r;
    const LONG res = SCardTransmit(t.handle, pci, apdu.data(), DWORD(apdu.size()), nullptr, r, &n);
    if (res != SCARD_S_SUCCESS || n < 2)
        return 2;
    if (datos)
        datos->assign(r, r + n - 2);
    if (sw)
        *sw = uint16_t(r[n - 2] << 8 | r[n - 1]);
    return r[n - 2] == 0x90 && r[n - 1] == 0x00 ? 0 : 3;
}

uint32_t estado_lector(const Contexto &c, uint32_t esperado, uint32_t espera_ms)
{
    SCARD_READERSTATE r{};
    r.szReader = c.lector.c_str();
    r.dwCurrentState = SCARD_STATE_UNAWARE;
    // A reader that cannot be queried counts as having no card, and a card the reader flags as
    // mute also counts as absent.
    if (SCardGetStatusChange(c.scard, 0, &r, 1) != SCARD_S_SUCCESS)
        return MCARD_ESTADO_AUSENTE;
    auto estado = [&] {
        return (r.dwEventState & SCARD_STATE_PRESENT) && !(r.dwEventState & SCARD_STATE_MUTE) ? MCARD_ESTADO_PRESENTE
                                                                                              : MCARD_ESTADO_AUSENTE;
    };
    if (estado() != esperado && espera_ms > 0) {
        // Waiting from the state just seen makes the call return on the next change rather than at
        // once. Its result is not checked, and the state is read again from r either way, so it
        // can still differ from esperado.
        r.dwCurrentState = r.dwEventState;
        SCardGetStatusChange(c.scard, espera_ms, &r, 1);
    }
    return estado();
}
} // namespace

extern "C" {

#ifdef MV_GANCHO_FALLOS
void MCARD_FALLO_SIGUIENTE(const char *funcion, int32_t resultado)
{
    fallo_siguiente(funcion, resultado);
}
#endif

int32_t MCardInitialize(intptr_t contexto_scard, const char *lector, MCARDCONTEXT *contexto, uint32_t *version)
{
    MV_FALLO("MCardInitialize");
    if (!lector || !contexto)
        return 1;
    bool listado = false;
    primer_lector(SCARDCONTEXT(contexto_scard), lector, &listado);
    if (!listado)
        return 2;
    std::lock_guard l(mutex);
    const MCARDCONTEXT c = siguiente++;
    contextos[c] = Contexto{SCARDCONTEXT(contexto_scard), lector};
    *contexto = c;
    if (version)
        *version = 0x0100;
    return 0;
}

int32_t MCardShutdown(MCARDCONTEXT contexto)
{
    MV_FALLO("MCardShutdown");
    std::lock_guard l(mutex);
    for (auto it = tarjetas.begin(); it != tarjetas.end();) {
        if (it->second.contexto == contexto) {
            SCardDisconnect(it->second.handle, SCARD_LEAVE_CARD);
            it = tarjetas.erase(it);
        } else {
            ++it;
        }
    }
    return contextos.erase(contexto) ? 0 : 1;
}

int32_t MCardWaitForCardState(MCARDCONTEXT contexto, uint32_t esperado, uint32_t *estado, uint32_t espera_ms)
{
    MV_FALLO("MCardWaitForCardState");
    Contexto c;
    {
        std::lock_guard l(mutex);
        const auto it = contextos.find(contexto);
        if (it == contextos.end())
            return 1;
        c = it->second;
    }
    // The copy above lets this possibly long wait run without the lock. The call returns 0 even
    // when the reader could not be queried.
    const uint32_t e = estado_lector(c, esperado, espera_ms);
    if (estado)
        *estado = e;
    return 0;
}

int32_t MCardConnect(MCARDCONTEXT contexto, uint32_t, uint8_t, MCARDHANDLE *tarjeta)
{
    MV_FALLO("MCardConnect");
    std::lock_guard l(mutex);
    const auto it = contextos.find(contexto);
    if (it == contextos.end() || !tarjeta)
        return 1;
    Tarjeta t;
    t.contexto = contexto;
    // modo and tipo are not used, and either T=0 or T=1 is accepted.
    if (SCardConnect(it->second.scard, it->second.lector.c_str(), SCARD_SHARE_EXCLUSIVE,
                     SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &t.handle, &t.protocolo) != SCARD_S_SUCCESS)
        return 2;
    const MCARDHANDLE h = siguiente++;
    tarjetas[h] = t;
    *tarjeta = h;
    return 0;
}

int32_t MCardGetAttrib(MCARDHANDLE tarjeta, uint32_t atributo, uint8_t *valor, uint32_t *longitud)
{
    MV_FALLO("MCardGetAttrib");
    std::lock_guard l(mutex);
    const auto it = tarjetas.find(tarjeta);
    if (it == tarjetas.end() || atributo != 0 || !valor || !longitud || *longitud < 1)
        return 1;
    uint8_t atr[MAX_ATR_SIZE];
    DWORD n = sizeof atr, estado = 0, proto = 0;
    char nombre[256];
    DWORD nn = sizeof nombre;
    if (SCardStatus(it->second.handle, nombre, &nn, &estado, &proto, atr, &n) != SCARD_S_SUCCESS)
        return 2;
    *valor = n == sizeof AtrPersonal && std::memcmp(atr, AtrPersonal, n) == 0 ? TipoPersonal : TipoOtro;
    *longitud = 1;
    return 0;
}

int32_t MCardDisconnect(MCARDHANDLE tarjeta, uint32_t disposicion)
{
    MV_FALLO("MCardDisconnect");
    std::lock_guard l(mutex);
    const auto it = tarjetas.find(tarjeta);
    if (it == tarjetas.end())
        return 1;
    const LONG r = SCardDisconnect(it->second.handle, disposicion ? SCARD_RESET_CARD : SCARD_LEAVE_CARD);
    // The card is forgotten even when SCardDisconnect fails, in which case the call returns 2. Any
    // nonzero disposicion resets the card.
    tarjetas.erase(it);
    return r == SCARD_S_SUCCESS ? 0 : 2;
}

int32_t MCardReadMemory(MCARDHANDLE tarjeta, uint8_t, uint32_t direccion, uint8_t *bufer, uint32_t *longitud)
{
    MV_FALLO("MCardReadMemory");
    Tarjeta t;
    if (!tarjeta_de(tarjeta, &t) || !bufer || !longitud || *longitud > 256)
        return 1;
    std::vector<uint8_t> datos;
    // The address's high and low bytes come first, then the length: direccion 0x0123 with
    // *longitud 16 sends 00 B0 01 23 10. A length of 256 goes only as its low byte, 0, and address
    // bits above the lowest 16 are dropped.
    const int32_t r = transmitir(t,
                                 {0x00, 0xB0, uint8_t(direccion >> 8), uint8_t(direccion), uint8_t(*longitud)}, &datos);
    if (r != 0)
        return r;
    // The card may return more or fewer bytes than were asked for; at most *longitud are copied,
    // and the count copied is reported.
    const size_t n = std::min<size_t>(datos.size(), *longitud);
    std::memcpy(bufer, datos.data(), n);
    *longitud = uint32_t(n);
    return 0;
}

int32_t MCardVerifyPIN(MCARDHANDLE tarjeta, uint8_t, const uint8_t *pin, uint32_t longitud)
{
    MV_FALLO("MCardVerifyPIN");
    Tarjeta t;
    if (!tarjeta_de(tarjeta, &t) || !pin || longitud != 3)
        return 1;
    uint16_t sw = 0;
    const int32_t r = transmitir(t, {0x00, 0x20, 0x00, 0x00, 0x03, pin[0], pin[1], pin[2]}, nullptr, &sw);
    // A failed transfer still gives 2; only a refusal the card actually sent back returns the
    // status word.
    return r == 3 ? int32_t(sw) : r;
}

int32_t MCardWriteMemory(MCARDHANDLE tarjeta, uint8_t, uint32_t direccion, const uint8_t *bufer, uint32_t *longitud)
{
    MV_FALLO("MCardWriteMemory");
    Tarjeta t;
    if (!tarjeta_de(tarjeta, &t) || !bufer || !longitud || *longitud > 255)
        return 1;
    std::vector<uint8_t> apdu{0x00, 0xD6, uint8_t(direccion >> 8), uint8_t(direccion), uint8_t(*longitud)};
    apdu.insert(apdu.end(), bufer, bufer + *longitud);
    const int32_t r = transmitir(t, apdu, nullptr);
    // Any failure reports 0 bytes written; on success *longitud stays as the count sent.
    if (r != 0)
        *longitud = 0;
    return r;
}

} // extern "C"
