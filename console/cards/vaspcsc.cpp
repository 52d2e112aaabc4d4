/*
 * Wraps the PC/SC API in a small component stack. TResourceManager owns the context and the reader
 * list and hands out one TSmartcardReader per name. The reader keeps its connection handle, state
 * record and send and receive buffers. TAPDUDemoCard drives one selected reader through ResetCard,
 * ConnectCard, DisconnectCard and Transmit, and polls its state once a second. Every PC/SC call
 * goes through the function table of EnlacePCSC, and failures become ESCardError with the code and
 * a readable text. A manager's context must be established (setScope) before readers are asked
 * for, and a reader must be connected before Transmit.
 */
#include "vaspcsc.h"

#include <QHash>
#include <QRecursiveMutex>

#include <algorithm>

// The one state that stands for the set, taken from a fixed priority list: {rsCardPresent,
// rsShared} gives rsShared, {rsEmpty} gives rsEmpty, and a set with none of the listed states
// (empty, or only rsIgnore) gives rsUnaware.
TReaderState TReaderStates::dominante() const
{
    static const TReaderState orden[] = {rsExclusive, rsShared, rsUnpowered, rsMute, rsNoReader, rsUnaware,
                                         rsReaderUnknown, rsUnavailable, rsEmpty, rsCardPresent};
    for (TReaderState s : orden)
        if (contains(s))
            return s;
    return rsUnaware;
}

TReaderStates TReaderStates::desde_pcsc(DWORD estado)
{
    // The high word, where PC/SC keeps a count of events, is dropped so that only the state flags
    // are tested.
    const DWORD f = estado & 0xFFFF;
    TReaderStates r;
    // Without a present card only the reader-side flags are mapped. With one, rsCardPresent is
    // always added along with the use and mute flags. Flags not tested here, such as CHANGED or
    // ATRMATCH, add nothing.
    if (!(f & SCARD_STATE_PRESENT)) {
        if (f & SCARD_STATE_IGNORE)
            r.insert(rsIgnore);
        if (f & SCARD_STATE_UNKNOWN)
            r.insert(rsReaderUnknown);
        if (f & SCARD_STATE_UNAVAILABLE)
            r.insert(rsUnavailable);
        if (f & SCARD_STATE_EMPTY)
            r.insert(rsEmpty);
    } else {
        r.insert(rsCardPresent);
        if (f & SCARD_STATE_EXCLUSIVE)
            r.insert(rsExclusive);
        if (f & SCARD_STATE_INUSE)
            r.insert(rsShared);
        if (f & SCARD_STATE_MUTE)
            r.insert(rsMute);
    }
    return r;
}

DWORD mascara_protocolo(TProtocol p)
{
    switch (p) {
    case prT0: return SCARD_PROTOCOL_T0;
    case prT1: return SCARD_PROTOCOL_T1;
    case prRaw: return SCARD_PROTOCOL_RAW;
    // prDefault offers both T=0 and T=1 and leaves the choice to the connection.
    case prDefault: return SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1;
    case prUndefined:
    case prNone: break;
    }
    return SCARD_PROTOCOL_UNDEFINED;
}

TProtocol protocolo_activo(DWORD mascara)
{
    // Only a mask holding exactly one protocol maps to a protocol; a combined or empty mask gives
    // prNone.
    switch (mascara) {
    case SCARD_PROTOCOL_T0: return prT0;
    case SCARD_PROTOCOL_T1: return prT1;
    case SCARD_PROTOCOL_RAW: return prRaw;
    default: return prNone;
    }
}

DWORD modo_compartir_pcsc(TShareMode m)
{
    switch (m) {
    case smShared: return SCARD_SHARE_SHARED;
    case smExclusive: return SCARD_SHARE_EXCLUSIVE;
    case smDirect: return SCARD_SHARE_DIRECT;
    case smNone: break;
    }
    // smNone has no PC/SC mode and becomes 0.
    return 0;
}

DWORD disposicion_pcsc(TDisposition d)
{
    // Values up to diEject are passed on as their own numbers, so the enumeration's order must
    // match the PC/SC disposition constants; anything beyond becomes SCARD_LEAVE_CARD.
    return d <= diEject ? DWORD(d) : SCARD_LEAVE_CARD;
}

DWORD ambito_pcsc(TDatabaseScope s)
{
    // As for dispositions: values up to dsSystem are passed on as they are, and any later value
    // becomes SCARD_SCOPE_USER.
    return s <= dsSystem ? DWORD(s) : SCARD_SCOPE_USER;
}

QString ErrorText(LONG codigo)
{
    // Known PC/SC codes get fixed English texts; any other code falls back to the library's own
    // text.
    static const QHash<quint32, const char *> textos = {
        {0x0, "no error"},
        {0x80100001, "An internal consistency check failed"},
        {0x80100002, "The action was cancelled by an SCardCancel request"},
        {0x80100003, "The supplied handle was invalid"},
        {0x80100004, "One or more of the supplied parameters could not be properly interpreted"},
        {0x80100005, "Registry startup information is missing or invalid"},
        {0x80100006, "Not enough memory available to complete this command"},
        {0x80100007, "An internal consistency timer has expired"},
        {0x80100008, "The data buffer to receive returned data is too small for the returned data"},
        {0x80100009, "The specified reader name is not recognized"},
        {0x8010000A, "The user-specified timeout value has expired"},
        {0x8010000B, "The smart card cannot be accessed because of other connections outstanding"},
        {0x8010000C, "The operation requires a Smart Card, but no Smart Card is currently in the device"},
        {0x8010000D, "The specified smart card name is not recognized"},
        {0x8010000E, "The system could not dispose of the media in the requested manner"},
        {0x8010000F, "The requested protocols are incompatible with the protocol currently in use with the smart card"},
        {0x80100010, "The reader or smart card is not ready to accept commands"},
        {0x80100011, "One or more of the supplied parameters values could not be properly interpreted"},
        {0x80100012, "The action was cancelled by the system, presumably to log off or shut down"},
        {0x80100013, "An internal communications error has been detected"},
        {0x80100014, "An internal error has been detected, but the source is unknown"},
        {0x80100015, "An ATR obtained from the registry is not a valid ATR string"},
        {0x80100016, "An attempt was made to end a non-existent transaction"},
        {0x80100017, "The reader specified is not currently available for use"},
        {0x80100018, "PRIVATE -- Internal flag to force server termination"},
        {0x80100019, "The PCI Receive buffer was too small"},
        {0x8010001A, "The reader driver does not meet minimal requirements for support"},
        {0x8010001B, "The reader driver did not produce a unique reader name"},
        {0x8010001C, "The smart card does not meet minimal requirements for support"},
        {0x8010001D, "The Smart card resource manager is not running"},
        {0x8010001E, "The Smart card resource manager has shut down"},
        {0x80100065, "The reader cannot communicate with the smart card, due to ATR configuration conflicts"},
        {0x80100066, "The smart card is not responding to a reset"},
        {0x80100067, "Power has been removed from the smart card, so that further communication is not possible"},
        {0x80100068, "The smart card has been reset, so any shared state information is invalid"},
        {0x80100069, "The smart card has been removed, so that further communication is not possible"},
        {0x80101001, "No reader specified"},
        {0x80101002, "Send buffer too small"},
        {0x80101003, "The specified reader does not belong to the group"},
        {0x80101004, "Not connected to card"},
        {0x80101005, "Attribute string too long"},
        {0x80101006, "Reader group name unknown"},
    };
    // The LONG is read as unsigned, so negative codes match the table's unsigned keys.
    const quint32 clave = quint32(codigo);
    const auto it = textos.constFind(clave);
    if (it != textos.constEnd())
        return QString::fromLatin1(it.value());
    // For a code outside the table, such as 0x1F, the text is "Error 0x0000001F:" followed by the
    // library's message with trailing line breaks removed; the hex is padded to eight digits and
    // upper-cased.
    QString sistema = QString::fromLocal8Bit(pcsc_stringify_error(codigo));
    while (sistema.endsWith(QLatin1Char('\n')) || sistema.endsWith(QLatin1Char('\r')))
        sistema.chop(1);
    return QStringLiteral("Error 0x") + QStringLiteral("%1").arg(clave, 8, 16, QLatin1Char('0')).toUpper() +
           QLatin1Char(':') + sistema;
}

namespace {
QString mensaje_error(LONG codigo, const QString &operacion)
{
    // Code -1 marks an error that is only a message, such as a bounds error or no reader: the text
    // is the operation alone, with no error-code text.
    if (codigo == -1)
        return operacion;
    return operacion.isEmpty() ? ErrorText(codigo) : operacion + QLatin1Char(' ') + ErrorText(codigo);
}
} // namespace

ESCardError::ESCardError(LONG codigo) : ESCardError(codigo, QString()) {}

// what() and the stored message carry the same text, which is built twice.
ESCardError::ESCardError(LONG codigo, const QString &operacion)
    : std::runtime_error(mensaje_error(codigo, operacion).toStdString()), m_codigo(codigo),
      m_mensaje(mensaje_error(codigo, operacion))
{
}

EnlacePCSC &EnlacePCSC::actual()
{
    // Filled once, on first use, with the library's entry points; each A-named slot holds the
    // plain-named function. The reference is not const, so an entry replaced here is replaced for
    // the whole program.
    static EnlacePCSC enlace = [] {
        EnlacePCSC e;
        e.SCardFreeMemory = &::SCardFreeMemory;
        e.SCardTransmit = &::SCardTransmit;
        e.SCardEstablishContext = &::SCardEstablishContext;
        e.SCardReleaseContext = &::SCardReleaseContext;
        e.SCardCancel = &::SCardCancel;
        e.SCardListReadersA = &::SCardListReaders;
        e.SCardListReaderGroupsA = &::SCardListReaderGroups;
        e.SCardConnectA = &::SCardConnect;
        e.SCardReconnect = &::SCardReconnect;
        e.SCardDisconnect = &::SCardDisconnect;
        e.SCardBeginTransaction = &::SCardBeginTransaction;
        e.SCardEndTransaction = &::SCardEndTransaction;
        e.SCardControl = &::SCardControl;
        e.SCardGetStatusChangeA = &::SCardGetStatusChange;
        e.SCardGetAttrib = &::SCardGetAttrib;
        e.SCardSetAttrib = &::SCardSetAttrib;
        return e;
    }();
    return enlace;
}

namespace {
void comprobar(LONG r)
{
    // Any result other than success becomes an exception carrying the code.
    if (r != SCARD_S_SUCCESS)
        throw ESCardError(r);
}

// A multi-string of names ("a\0b\0\0") as a list.
QStringList lista_multicadena(const QByteArray &m)
{
    QStringList lista;
    // Empty pieces, including those after the final double terminator, are dropped: "a\0b\0\0"
    // gives a and b, and an empty buffer gives an empty list.
    for (const QByteArray &parte : m.split('\0'))
        if (!parte.isEmpty())
            lista << QString::fromLocal8Bit(parte);
    return lista;
}
} // namespace

void TBuffer::setSize(int n)
{
    // A negative size counts as 0, and growing past the capacity enlarges it first. The byte after
    // the last one is always set to NUL, which is why storage is kept one longer than the
    // capacity.
    if (n < 0)
        n = 0;
    if (n > capacity())
        setCapacity(n);
    m_size = n;
    m_bytes[n] = '\0';
}

void TBuffer::setCapacity(int n)
{
    n = qMax(n, 0);
    // Storage is the capacity plus one for the terminator, and new bytes are zero; shrinking below
    // the size cuts the size too.
    m_bytes.resize(n + 1, '\0');
    if (m_size > n)
        m_size = n;
    m_bytes[m_size] = '\0';
}

uint8_t TBuffer::byte(int i) const
{
    // Bounds are the current size, not the capacity; code -1 makes the message just this text.
    if (i < 0 || i >= m_size)
        throw ESCardError(-1, QStringLiteral("Index out of bounds"));
    return uint8_t(m_bytes.at(i));
}

void TBuffer::setByte(int i, uint8_t b)
{
    if (i < 0 || i >= m_size)
        throw ESCardError(-1, QStringLiteral("Index out of bounds"));
    m_bytes[i] = char(b);
}

void TBuffer::assign(const QByteArray &b)
{
    // The size, and the capacity with it, grows to fit before the copy.
    setSize(int(b.size()));
    std::copy(b.begin(), b.end(), m_bytes.begin());
}

void TCommandAPDUBuffer::SetHeader(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2)
{
    // A shorter buffer grows to the four header bytes; a longer one keeps its bytes past the
    // header.
    if (size() < 4)
        setSize(4);
    setByte(0, cla);
    setByte(1, ins);
    setByte(2, p1);
    setByte(3, p2);
}

QString bytes_a_hex(const QByteArray &bytes)
{
    QString t;
    // Each byte becomes two upper-case hex digits and a space, trailing space included: bytes 0x0A
    // and 0xFF give "0A FF ".
    for (char b : bytes)
        t += QStringLiteral("%1 ").arg(uint8_t(b), 2, 16, QLatin1Char('0')).toUpper();
    return t;
}

// ---------------------------------------------------------------------------------------------

TSmartcardReader::TSmartcardReader(TResourceManager *manager, const QString &nombre)
    : m_manager(manager), m_nombre(nombre), m_nombre8(nombre.toLocal8Bit())
{
    // szReader points into m_nombre8, which lives as long as the reader object.
    m_registro.szReader = m_nombre8.constData();
    setUnaware();
}

TSmartcardReader::~TSmartcardReader()
{
    // A handle still open is dropped and the card left in place; the result is not checked.
    if (m_handle)
        llamar_pcsc(EnlacePCSC::actual().SCardDisconnect, m_handle, DWORD(SCARD_LEAVE_CARD));
}

void TSmartcardReader::setUnaware()
{
    // UNAWARE as the known state makes the next status query report the reader's actual state at
    // once, rather than waiting for a change.
    m_registro.dwCurrentState = SCARD_STATE_UNAWARE;
    m_registro.dwEventState = 0;
    m_estado = TReaderStates();
    m_estado.insert(rsUnaware);
}

void TSmartcardReader::UpdateState()
{
    // The record is pointed at the name again, and its last reported state becomes the known
    // state. With a zero timeout the query returns at once.
    m_registro.szReader = m_nombre8.constData();
    m_registro.dwCurrentState = m_registro.dwEventState;
    const LONG r = llamar_pcsc(EnlacePCSC::actual().SCardGetStatusChangeA, m_manager->contexto(), DWORD(0),
                               &m_registro, DWORD(1));
    // A timeout means nothing differs from the known state: the states, the set of new states and
    // the ATR are left as they were.
    if (r == SCARD_E_TIMEOUT)
        return;
    // An invalid handle here means the manager holds no context.
    if (r == SCARD_E_INVALID_HANDLE)
        throw ESCardError(-1, QStringLiteral("Resource manager not connected. Use scope property!"));
    comprobar(r);
    // m_nuevo is what the state gained since the last update: going from {rsEmpty} to
    // {rsCardPresent, rsShared} gives {rsCardPresent, rsShared}.
    m_anterior = m_estado;
    m_estado = TReaderStates::desde_pcsc(m_registro.dwEventState);
    m_nuevo = m_estado.minus(m_anterior);
    // At most 32 ATR bytes are kept, whatever cbAtr reports.
    m_atr.setBytes(QByteArray(reinterpret_cast<const char *>(m_registro.rgbAtr),
                              int(qMin<DWORD>(m_registro.cbAtr, 32))));
}

void TSmartcardReader::Connect(TShareMode modo, TProtocol protocolo)
{
    // An earlier connection is closed first, leaving the card, so its handle is not lost.
    if (m_handle)
        Disconnect(diLeave);
    DWORD activo = 0;
    SCARDHANDLE h = 0;
    // On failure the exception leaves m_handle 0 and the mode unchanged. On success the protocol
    // the card settled on is recorded, because Transmit picks its PCI from it.
    comprobar(llamar_pcsc(EnlacePCSC::actual().SCardConnectA, m_manager->contexto(), m_nombre8.constData(),
                          modo_compartir_pcsc(modo), mascara_protocolo(protocolo), &h, &activo));
    m_handle = h;
    m_protocolo = activo;
    m_modo = modo;
}

void TSmartcardReader::Reconnect(TShareMode modo, TProtocol protocolo, TDisposition inicio)
{
    if (!m_handle)
        throw ESCardError(SCARD_E_NOT_CONNECTED);
    DWORD activo = 0;
    // inicio says what happens to the card on reconnecting (diReset resets it); the active
    // protocol may change, so it is recorded again.
    comprobar(llamar_pcsc(EnlacePCSC::actual().SCardReconnect, m_handle, modo_compartir_pcsc(modo),
                          mascara_protocolo(protocolo), disposicion_pcsc(inicio), &activo));
    m_protocolo = activo;
    m_modo = modo;
}

void TSmartcardReader::Disconnect(TDisposition disposicion)
{
    if (!m_handle)
        return;
    // The handle is cleared before the call, so a failing disconnect still leaves the reader
    // counted as disconnected when it throws.
    const SCARDHANDLE h = m_handle;
    m_handle = 0;
    m_protocolo = 0;
    comprobar(llamar_pcsc(EnlacePCSC::actual().SCardDisconnect, h, disposicion_pcsc(disposicion)));
}

void TSmartcardReader::Transmit()
{
    if (!m_handle)
        throw ESCardError(SCARD_E_NOT_CONNECTED);
    const SCARD_IO_REQUEST *pci = nullptr;
    // The send PCI follows the active protocol; a raw or unknown protocol cannot be transmitted.
    if (m_protocolo == SCARD_PROTOCOL_T0)
        pci = SCARD_PCI_T0;
    else if (m_protocolo == SCARD_PROTOCOL_T1)
        pci = SCARD_PCI_T1;
    else
        throw ESCardError(SCARD_E_PROTO_MISMATCH);
    // The receive buffer is opened to its full capacity and that length is offered to the card.
    // After the call it shrinks to the bytes received, or to 0 on failure.
    DWORD recibidos = DWORD(recepcion.capacity());
    recepcion.setSize(recepcion.capacity());
    const LONG r = llamar_pcsc(EnlacePCSC::actual().SCardTransmit, m_handle, pci, envio.data(), DWORD(envio.size()),
                               static_cast<SCARD_IO_REQUEST *>(nullptr), recepcion.data(), &recibidos);
    if (r != SCARD_S_SUCCESS) {
        recepcion.setSize(0);
        throw ESCardError(r);
    }
    recepcion.setSize(int(recibidos));
}

// ---------------------------------------------------------------------------------------------

TResourceManager::TResourceManager(QObject *parent) : QObject(parent) {}

TResourceManager::~TResourceManager()
{
    liberar();
}

void TResourceManager::liberar()
{
    // Reader objects go first: their destructors disconnect their handles while the context is
    // still open.
    m_objetos.clear();
    if (m_contexto) {
        llamar_pcsc(EnlacePCSC::actual().SCardReleaseContext, m_contexto);
        m_contexto = 0;
        // OnDisconnected is raised only when a context was actually held.
        emit OnDisconnected();
    }
}

void TResourceManager::setScope(TDatabaseScope scope)
{
    // Any earlier context and readers are released before a new context is established.
    liberar();
    m_scope = scope;
    SCARDCONTEXT c = 0;
    if (llamar_pcsc(EnlacePCSC::actual().SCardEstablishContext, ambito_pcsc(scope), LPCVOID(nullptr),
                    LPCVOID(nullptr), &c) == SCARD_S_SUCCESS) {
        m_contexto = c;
        try {
            // A failure listing readers throws: the new context is released and the call ends in
            // OnNotConnected. A failure listing groups only leaves the groups unchanged.
            ListReaders();
            DWORD n = 0;
            // Two calls: the first asks for the needed length, the second fills a buffer of that
            // length.
            if (llamar_pcsc(EnlacePCSC::actual().SCardListReaderGroupsA, m_contexto, LPSTR(nullptr), &n) ==
                    SCARD_S_SUCCESS && n > 0) {
                QByteArray grupos(int(n), '\0');
                if (llamar_pcsc(EnlacePCSC::actual().SCardListReaderGroupsA, m_contexto, grupos.data(), &n) ==
                    SCARD_S_SUCCESS)
                    m_grupos = lista_multicadena(grupos);
            }
            emit OnConnected();
            return;
        } catch (const ESCardError &) {
            liberar();
        }
    }
    emit OnNotConnected();
}

void TResourceManager::ListReaders()
{
    DWORD n = 0;
    // The same two-call pattern: length first, then the names. The buffer is cut to the length
    // actually returned.
    LONG r = llamar_pcsc(EnlacePCSC::actual().SCardListReadersA, m_contexto, LPCSTR(nullptr), LPSTR(nullptr), &n);
    QByteArray multicadena;
    if (r == SCARD_S_SUCCESS && n > 0) {
        multicadena = QByteArray(int(n), '\0');
        r = llamar_pcsc(EnlacePCSC::actual().SCardListReadersA, m_contexto, LPCSTR(nullptr), multicadena.data(), &n);
        multicadena.truncate(int(n));
    }
    // No reader is an empty list, not an error.
    if (r == SCARD_E_NO_READERS_AVAILABLE)
        multicadena.clear();
    else
        comprobar(r);
    // The list is rebuilt only when the names changed or it is empty, and it is sorted with
    // duplicates removed, so SelectFirstReader's first reader is always the same one for the same
    // readers.
    if (multicadena != m_multicadena || m_lectores.isEmpty()) {
        m_multicadena = multicadena;
        m_lectores = lista_multicadena(multicadena);
        m_lectores.sort();
        m_lectores.removeDuplicates();
    }
}

void TResourceManager::SelectReaderName(const QString &nombre)
{
    // A name already selected is ignored and raises no signal; the selection is kept sorted.
    if (!m_seleccionados.contains(nombre)) {
        m_seleccionados << nombre;
        m_seleccionados.sort();
        emit OnSelectedStateChange();
    }
}

TSmartcardReader *TResourceManager::reader(const QString &nombre)
{
    // An unknown name triggers one fresh listing before it is refused with SCARD_E_UNKNOWN_READER.
    if (!m_lectores.contains(nombre)) {
        ListReaders();
        if (!m_lectores.contains(nombre))
            throw ESCardError(SCARD_E_UNKNOWN_READER);
    }
    // One object per name, made on first request and kept until the manager releases its context,
    // so repeated calls return the same pointer.
    auto &objeto = m_objetos[nombre];
    if (!objeto)
        objeto = std::make_unique<TSmartcardReader>(this, nombre);
    return objeto.get();
}

// ---------------------------------------------------------------------------------------------

TAPDUDemoCard::TAPDUDemoCard(QObject *owner) : QObject(owner), m_manager(std::make_unique<TResourceManager>())
{
    // The one-second poll starts at once. The system-scope context is established here, and a
    // failure to establish it raises no exception.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TAPDUDemoCard::TimerTick);
    m_timer.start();
    m_manager->FriendlyConnect = true;
    m_manager->setScope(dsSystem);
}

TAPDUDemoCard::~TAPDUDemoCard()
{
    m_timer.stop();
}

void TAPDUDemoCard::SelectFirstReader()
{
    m_manager->ListReaders();
    // Every listed reader is added to the selection, but only the first in sorted order becomes
    // the card's reader.
    for (const QString &n : m_manager->Readers())
        m_manager->SelectReaderName(n);
    if (!m_manager->Readers().isEmpty())
        SelectReader(m_manager->Readers().constFirst());
}

void TAPDUDemoCard::SelectReader(const QString &nombre)
{
    // A change to another name disconnects the card on the old reader first, leaving the card in
    // place.
    const bool cambia = nombre != m_nombre;
    if (cambia)
        DisconnectCard(diLeave);
    m_nombre = nombre;
    m_lector = nullptr;
    m_seleccionado = false;
    // An empty name leaves no reader and the card unselected; an unknown name throws from reader()
    // with m_lector still null.
    if (!nombre.isEmpty())
        m_lector = m_manager->reader(nombre);
    if (m_lector) {
        // The reader is made unaware before the refresh, so its state is read fresh rather than
        // compared with an earlier selection.
        m_lector->setUnaware();
        refrescar();
        m_seleccionado = true;
    }
    if (cambia) {
        emit OnReaderNameChange();
        // Signals are raised only on a change of name, and a state change only when no reader was
        // found.
        if (!m_lector)
            emit OnReaderStateChange();
    }
}

bool TAPDUDemoCard::CardPresent() const
{
    // A card counts as present when the dominant state is rsCardPresent or later in the
    // enumeration's order.
    return m_seleccionado && m_lector && m_lector->estado().dominante() >= rsCardPresent;
}

void TAPDUDemoCard::refrescar()
{
    if (!m_lector)
        return;
    m_lector->UpdateState();
    m_atr = m_lector->atr();
}

void TAPDUDemoCard::ResetCard()
{
    if (!m_lector)
        throw ESCardError(-1, QStringLiteral("Reader not selected!"));
    // A connected card is reset through a reconnect, with the transaction count cleared. A card
    // that is present but not connected gets a fresh connection. With neither, nothing happens and
    // no signal is raised.
    if (m_conectada) {
        m_transacciones = 0;
        m_lector->Reconnect(ShareModeOnReset, ProtocolOnReset, diReset);
        refrescar();
        m_conectada = m_lector->conectado();
        if (!m_conectada)
            emit OnNotConnected();
    } else if (CardPresent()) {
        m_lector->Connect(ShareModeOnReset, ProtocolOnReset);
        m_conectada = m_lector->conectado();
        refrescar();
        if (m_conectada)
            emit OnConnected();
    }
}

void TAPDUDemoCard::ConnectCard(TShareMode modo, TProtocol protocolo)
{
    // Without a reader this reports OnNotConnected rather than throwing.
    if (!m_lector) {
        emit OnNotConnected();
        return;
    }
    if (m_conectada) {
        // Errors while dropping the previous connection are swallowed so the new connection is
        // still tried; a failing Connect itself throws.
        try {
            DisconnectCard(DispositionOnAutoDisconnect);
        } catch (const ESCardError &) {
        }
    }
    m_lector->Connect(modo, protocolo);
    m_conectada = m_lector->conectado();
    if (m_conectada)
        emit OnConnected();
    else
        emit OnNotConnected();
    refrescar();
}

void TAPDUDemoCard::DisconnectCard(TDisposition disposicion)
{
    if (!m_lector)
        return;
    // The connected flag is cleared before disconnecting. A failing disconnect throws with the
    // card already counted as disconnected and skips the refresh and the signal; otherwise
    // OnDisconnected is raised even when nothing was connected.
    m_transacciones = 0;
    const bool estaba = m_conectada;
    m_conectada = false;
    if (estaba)
        m_lector->Disconnect(disposicion);
    refrescar();
    emit OnDisconnected();
}

void TAPDUDemoCard::Transmit()
{
    // The earlier response and status bytes are cleared first, so a failure leaves an empty
    // response and zero SW1 and SW2.
    m_respuesta.clear();
    m_sw1 = m_sw2 = 0;
    if (!m_lector)
        throw ESCardError(-1, QStringLiteral("Reader not selected!"));
    if (!m_conectada)
        throw ESCardError(-1, QStringLiteral("Not connected to a card!"));
    m_lector->envio.assign(m_comando.bytes());
    // The reader may receive up to the response buffer's capacity.
    m_lector->recepcion.setCapacity(m_respuesta.capacity());
    m_lector->Transmit();
    m_respuesta.assign(m_lector->recepcion.bytes());
    // Status bytes are taken only when the response has at least two bytes.
    if (m_respuesta.size() >= 2) {
        m_sw1 = m_respuesta.SW1();
        m_sw2 = m_respuesta.SW2();
    }
}

void TAPDUDemoCard::TimerTick()
{
    if (!m_seleccionado)
        return;
    // While an operation holds the card object's lock on another thread, the tick is skipped
    // instead of waiting; on the thread that already holds it, the recursive lock is simply taken
    // again.
    if (m_cerrojo && !m_cerrojo->tryLock())
        return;
    struct Soltar {
        QRecursiveMutex *m;
        ~Soltar() { if (m) m->unlock(); }
    } soltar{m_cerrojo};
    // The timer stops during the refresh. The guards restart it and release the lock on every way
    // out, an exception included.
    m_timer.stop();
    struct Reanudar {
        QTimer &t;
        ~Reanudar() { t.start(); }
    } reanudar{m_timer};
    RefreshState();
}

void TAPDUDemoCard::RefreshState()
{
    if (!m_lector)
        return;
    const TReaderStates antes = m_lector->estado();
    refrescar();
    const TReaderStates ahora = m_lector->estado();
    // Any difference in the state set raises OnReaderStateChange; after that, only states new
    // since the last poll decide the card events.
    if (!(ahora == antes))
        emit OnReaderStateChange();
    const TReaderStates nuevos = ahora.minus(antes);
    if (nuevos.contains(rsCardPresent)) {
        emit OnCardSwallowed();
        // With AutoReset, a newly present card is reset, which connects it, unless OnAutoReset is
        // set and returns false.
        if (AutoReset && (!OnAutoReset || OnAutoReset()))
            ResetCard();
    }
    if (nuevos.contains(rsEmpty)) {
        // A newly empty reader is disconnected with DispositionOnReset only under AutoReset;
        // OnCardAbsent is raised either way.
        if (AutoReset) {
            DisconnectCard(DispositionOnReset);
            refrescar();
        }
        emit OnCardAbsent();
    }
}
