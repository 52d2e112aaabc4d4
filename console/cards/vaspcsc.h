#pragma once

// The console's PC/SC component set: a resource-manager context, the readers it lists and one
// card behind a selected reader, over pcsc-lite. Failures are raised as ESCardError.

#include <winscard.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

class QRecursiveMutex;

enum TReaderState {
    rsNoReader, rsIgnore, rsUnaware, rsReaderUnknown, rsUnavailable, rsEmpty, rsCardPresent,
    rsExclusive, rsShared, rsUnpowered, rsMute
};

class TReaderStates
{
public:
    bool contains(TReaderState s) const { return m_bits & (1u << s); }
    void insert(TReaderState s) { m_bits |= 1u << s; }
    bool operator==(const TReaderStates &o) const { return m_bits == o.m_bits; }
    // Set in this one and not in antes.
    TReaderStates minus(const TReaderStates &antes) const { TReaderStates r; r.m_bits = m_bits & ~antes.m_bits; return r; }
    // The first of the dominant order that the set holds (rsUnaware when none).
    TReaderState dominante() const;
    // From a PC/SC event state (its lower 16 bits; pcsc-lite keeps a counter above them).
    static TReaderStates desde_pcsc(DWORD estado);

private:
    uint32_t m_bits = 0;
};

enum TProtocol { prT0, prT1, prRaw, prUndefined, prDefault, prNone };
enum TShareMode { smShared, smExclusive, smDirect, smNone };
enum TDisposition { diLeave, diReset, diUnpower, diEject, diSwallow, diNone };
enum TDatabaseScope { dsUser, dsTerminal, dsSystem, dsNone };

// pcsc-lite refuses Windows' default and raw masks: default asks for T=0 or T=1, raw for RAW.
DWORD mascara_protocolo(TProtocol p);
TProtocol protocolo_activo(DWORD mascara);
DWORD modo_compartir_pcsc(TShareMode m);
DWORD disposicion_pcsc(TDisposition d);
DWORD ambito_pcsc(TDatabaseScope s);

// The set's own codes.
enum : LONG {
    SCARD_E_NO_READER_SPECIFIED = LONG(0x80101001),
    SCARD_E_SEND_BUFFER_TOO_SMALL = LONG(0x80101002),
    SCARD_E_READER_NOT_IN_GROUP = LONG(0x80101003),
    SCARD_E_NOT_CONNECTED = LONG(0x80101004),
    SCARD_E_ATTRIBUTE_TOO_LONG = LONG(0x80101005),
    SCARD_E_GROUP_UNKNOWN = LONG(0x80101006),
};

QString ErrorText(LONG codigo);

class ESCardError : public std::runtime_error
{
public:
    explicit ESCardError(LONG codigo);
    ESCardError(LONG codigo, const QString &operacion);   // codigo -1: the text alone
    LONG ErrorCode() const { return m_codigo; }
    QString mensaje() const { return m_mensaje; }

private:
    LONG m_codigo;
    QString m_mensaje;
};

// The 26 entry points the set binds. pcsc-lite exports 16 of them (without Windows' "A");
// the others stay empty and their wrappers answer 0x80100005.
struct EnlacePCSC
{
    LONG (*SCardFreeMemory)(SCARDCONTEXT, LPCVOID) = nullptr;
    LONG (*SCardTransmit)(SCARDHANDLE, const SCARD_IO_REQUEST *, LPCBYTE, DWORD, SCARD_IO_REQUEST *, LPBYTE, LPDWORD) = nullptr;
    LONG (*SCardEstablishContext)(DWORD, LPCVOID, LPCVOID, LPSCARDCONTEXT) = nullptr;
    LONG (*SCardReleaseContext)(SCARDCONTEXT) = nullptr;
    LONG (*SCardCancel)(SCARDCONTEXT) = nullptr;
    LONG (*SCardListReadersA)(SCARDCONTEXT, LPCSTR, LPSTR, LPDWORD) = nullptr;
    LONG (*SCardListReaderGroupsA)(SCARDCONTEXT, LPSTR, LPDWORD) = nullptr;
    LONG (*SCardListCardsA)(SCARDCONTEXT, LPCBYTE, LPCVOID, DWORD, LPSTR, LPDWORD) = nullptr;
    LONG (*SCardIntroduceReaderA)(SCARDCONTEXT, LPCSTR, LPCSTR) = nullptr;
    LONG (*SCardAddReaderToGroupA)(SCARDCONTEXT, LPCSTR, LPCSTR) = nullptr;
    LONG (*SCardRemoveReaderFromGroupA)(SCARDCONTEXT, LPCSTR, LPCSTR) = nullptr;
    LONG (*SCardForgetReaderA)(SCARDCONTEXT, LPCSTR) = nullptr;
    LONG (*SCardConnectA)(SCARDCONTEXT, LPCSTR, DWORD, DWORD, LPSCARDHANDLE, LPDWORD) = nullptr;
    LONG (*SCardReconnect)(SCARDHANDLE, DWORD, DWORD, DWORD, LPDWORD) = nullptr;
    LONG (*SCardDisconnect)(SCARDHANDLE, DWORD) = nullptr;
    LONG (*SCardState)(SCARDHANDLE, LPDWORD, LPDWORD, LPBYTE, LPDWORD) = nullptr;
    LONG (*SCardBeginTransaction)(SCARDHANDLE) = nullptr;
    LONG (*SCardEndTransaction)(SCARDHANDLE, DWORD) = nullptr;
    LONG (*SCardIntroduceReaderGroupA)(SCARDCONTEXT, LPCSTR) = nullptr;
    LONG (*SCardForgetReaderGroupA)(SCARDCONTEXT, LPCSTR) = nullptr;
    LONG (*SCardIntroduceCardTypeA)(SCARDCONTEXT, LPCSTR, LPCVOID, LPCVOID, DWORD, LPCBYTE, LPCBYTE, DWORD) = nullptr;
    LONG (*SCardControl)(SCARDHANDLE, DWORD, LPCVOID, DWORD, LPVOID, DWORD, LPDWORD) = nullptr;
    LONG (*SCardGetStatusChangeA)(SCARDCONTEXT, DWORD, SCARD_READERSTATE *, DWORD) = nullptr;
    LONG (*SCardLocateCardsA)(SCARDCONTEXT, LPCSTR, SCARD_READERSTATE *, DWORD) = nullptr;
    LONG (*SCardGetAttrib)(SCARDHANDLE, DWORD, LPBYTE, LPDWORD) = nullptr;
    LONG (*SCardSetAttrib)(SCARDHANDLE, DWORD, LPCBYTE, DWORD) = nullptr;

    // The binding in use (tests may empty an entry).
    static EnlacePCSC &actual();
};

// Calls an entry point through the binding: 0x80100005 when it is missing.
template <typename F, typename... A>
LONG llamar_pcsc(F f, A... args)
{
    return f ? f(args...) : LONG(0x80100005);
}

// A growable byte buffer: the bytes in use (size) within a capacity.
class TBuffer
{
public:
    explicit TBuffer(int capacidad = 0) { setCapacity(capacidad); }
    int size() const { return m_size; }
    void setSize(int n);
    int capacity() const { return int(m_bytes.size()) - 1; }
    void setCapacity(int n);
    uint8_t byte(int i) const;
    void setByte(int i, uint8_t b);
    uint8_t *data() { return reinterpret_cast<uint8_t *>(m_bytes.data()); }
    const uint8_t *data() const { return reinterpret_cast<const uint8_t *>(m_bytes.constData()); }
    QByteArray bytes() const { return m_bytes.left(m_size); }
    void assign(const QByteArray &b);
    void clear() { setSize(0); }

private:
    QByteArray m_bytes = QByteArray(1, '\0');   // one zero byte follows the bytes in use
    int m_size = 0;
};

class TCommandAPDUBuffer : public TBuffer
{
public:
    TCommandAPDUBuffer() : TBuffer(261) { setSize(4); }
    void SetHeader(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2);
};

class TAnswerAPDUBuffer : public TBuffer
{
public:
    explicit TAnswerAPDUBuffer(int capacidad = 256) : TBuffer(capacidad) {}
    uint8_t SW1() const { return size() >= 2 ? byte(size() - 2) : 0; }
    uint8_t SW2() const { return size() >= 2 ? byte(size() - 1) : 0; }
};

// Each byte as two upper-case hexadecimal digits and a blank, the last included.
QString bytes_a_hex(const QByteArray &bytes);

class TAtr
{
public:
    void setBytes(const QByteArray &b) { m_bytes = b.left(32); }
    QByteArray bytes() const { return m_bytes; }
    QString Hex() const { return bytes_a_hex(m_bytes); }
    void setMask(const QByteArray &m) { m_mask = m.left(32); }
    QString MaskHex() const { return bytes_a_hex(m_mask); }

private:
    QByteArray m_bytes;
    QByteArray m_mask;
};

class TResourceManager;

class TSmartcardReader
{
public:
    explicit TSmartcardReader(TResourceManager *manager, const QString &nombre);
    ~TSmartcardReader();

    QString nombre() const { return m_nombre; }
    bool conectado() const { return m_handle != 0; }
    TProtocol protocolo() const { return protocolo_activo(m_protocolo); }
    TReaderStates estado() const { return m_estado; }
    TReaderStates estado_anterior() const { return m_anterior; }
    TReaderStates estado_nuevo() const { return m_nuevo; }
    const TAtr &atr() const { return m_atr; }
    void setUnaware();

    void UpdateState();
    void Connect(TShareMode modo, TProtocol protocolo);
    void Reconnect(TShareMode modo, TProtocol protocolo, TDisposition inicio);
    void Disconnect(TDisposition disposicion);
    // Sends the send buffer; the receive buffer takes the answer.
    void Transmit();
    TBuffer envio{261};
    TBuffer recepcion{258};

private:
    TResourceManager *m_manager;
    QString m_nombre;
    QByteArray m_nombre8;
    SCARDHANDLE m_handle = 0;
    DWORD m_protocolo = 0;
    TShareMode m_modo = smNone;
    SCARD_READERSTATE m_registro{};
    TReaderStates m_estado, m_anterior, m_nuevo;
    TAtr m_atr;
};

class TResourceManager : public QObject
{
    Q_OBJECT
public:
    explicit TResourceManager(QObject *parent = nullptr);
    ~TResourceManager() override;

    SCARDCONTEXT contexto() const { return m_contexto; }
    TDatabaseScope Scope() const { return m_scope; }
    void setScope(TDatabaseScope scope);
    bool FriendlyConnect = true;
    bool WatchSelectedReaders = false;

    // Lists the readers again; the sorted list is rebuilt when it changed.
    void ListReaders();
    QStringList Readers() const { return m_lectores; }
    QStringList SelectedReaders() const { return m_seleccionados; }
    void SelectReaderName(const QString &nombre);
    QStringList ReaderGroups() const { return m_grupos; }
    // The reader object of a listed name (made on first demand); an unlisted one raises 0x80100009.
    TSmartcardReader *reader(const QString &nombre);

signals:
    void OnConnected();
    void OnNotConnected();
    void OnDisconnected();
    void OnSelectedStateChange();

private:
    void liberar();

    SCARDCONTEXT m_contexto = 0;
    TDatabaseScope m_scope = dsNone;
    QByteArray m_multicadena;
    QStringList m_lectores;
    QStringList m_seleccionados;
    QStringList m_grupos;
    std::map<QString, std::unique_ptr<TSmartcardReader>> m_objetos;
};

class TAPDUDemoCard : public QObject
{
    Q_OBJECT
public:
    explicit TAPDUDemoCard(QObject *owner = nullptr);
    ~TAPDUDemoCard() override;

    TResourceManager *manager() const { return m_manager.get(); }
    void SelectFirstReader();
    void SelectReader(const QString &nombre);
    QString ReaderName() const { return m_nombre; }
    TSmartcardReader *reader() const { return m_lector; }
    bool CardPresent() const;
    QString AtrHex() const { return m_atr.Hex(); }

    void ResetCard();
    void ConnectCard(TShareMode modo, TProtocol protocolo);
    void DisconnectCard(TDisposition disposicion);
    bool Connected() const { return m_conectada; }

    void SetHeader(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2) { m_comando.SetHeader(cla, ins, p1, p2); }
    TCommandAPDUBuffer &comando() { return m_comando; }
    TAnswerAPDUBuffer &respuesta() { return m_respuesta; }
    void Transmit();
    uint8_t SW1() const { return m_sw1; }
    uint8_t SW2() const { return m_sw2; }
    int SW() const { return m_sw1 * 256 + m_sw2; }

    // The timer's tick: skipped while the lock is held elsewhere (a card operation running).
    void setCerrojo(QRecursiveMutex *cerrojo) { m_cerrojo = cerrojo; }
    void RefreshState();

    bool AutoReset = true;
    TProtocol ProtocolOnReset = prDefault;
    TShareMode ShareModeOnReset = smExclusive;
    TDisposition DispositionOnReset = diReset;
    TDisposition DispositionOnAutoDisconnect = diLeave;
    // Asked before an automatic reset; false declines it.
    std::function<bool()> OnAutoReset;

signals:
    void OnCardSwallowed();
    void OnCardAbsent();
    void OnConnected();
    void OnNotConnected();
    void OnDisconnected();
    void OnBeginTransaction();
    void OnEndTransaction();
    void OnReaderNameChange();
    void OnReaderStateChange();

private:
    void refrescar();
    void TimerTick();

    std::unique_ptr<TResourceManager> m_manager;
    QString m_nombre;
    TSmartcardReader *m_lector = nullptr;
    bool m_seleccionado = false;
    bool m_conectada = false;
    TAtr m_atr;
    TCommandAPDUBuffer m_comando;
    TAnswerAPDUBuffer m_respuesta{256};
    uint8_t m_sw1 = 0, m_sw2 = 0;
    int m_transacciones = 0;
    QTimer m_timer;
    QRecursiveMutex *m_cerrojo = nullptr;
};
