/*
 * Shared base of the card objects, with the PC/SC message table, the card log and a reader probe.
 * TSmartCard keeps per-slot reader settings and a status (estado), and it builds each card's
 * commands from templates. Its helpers lector_seleccionado, tarjeta_detectada and
 * con_tarjeta_conectada chain the subclass's steps, and each step locks m_cerrojo again on the
 * same thread, so the lock must allow re-entry. TVASPCSC carries out the steps over a PC/SC
 * component, turning its exceptions into log lines and status codes. The insert and remove
 * callbacks alternate, so each event is watched only after the opposite one has happened.
 */
#include "UPCSC.h"

#include "NombresLector.h"
#include "Paths.h"
#include "vaspcsc.h"

#include <QFile>
#include <QMutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Entry i carries code i in its last field, so a status code doubles as the index.
const std::array<TMensajePCSC, 21> MensajesPCSC = {{
    {QStringLiteral("PCSC Lector Seleccionado"), 0, 0},
    {QStringLiteral("PCSC Lector Ya Seleccionado"), 0, 1},
    {QStringLiteral("PCSC Lector No Encontrado"), 0, 2},
    {QStringLiteral("PCSC Lector Configurado"), 0, 3},
    {QStringLiteral("PCSC Bloque Configurado"), 0, 4},
    {QStringLiteral("PCSC Tarjeta Presente"), 0, 5},
    {QStringLiteral("PCSC Tarjeta No Presente"), 0, 6},
    {QStringLiteral("PCSC Tarjeta No Identificada"), 0, 7},
    {QStringLiteral("PCSC Tarjeta Reiniciada"), 0, 8},
    {QStringLiteral("PCSC Tarjeta Conectada"), 0, 9},
    {QStringLiteral("PCSC Tarjeta No Conectada"), 0, 10},
    {QStringLiteral("PCSC Tarjeta Desconectada"), 0, 11},
    {QStringLiteral("PCSC Tarjeta No Desconectada"), 0, 12},
    {QStringLiteral("PCSC Tarjeta Leída"), 0, 13},
    {QStringLiteral("PCSC Tarjeta No Leída"), 0, 14},
    {QStringLiteral("PCSC Clave Correcta"), 0, 15},
    {QStringLiteral("PCSC Clave Incorrecta"), 0, 16},
    {QStringLiteral("PCSC Tarjeta Escrita"), 0, 17},
    {QStringLiteral("PCSC Tarjeta No Escrita"), 0, 18},
    {QStringLiteral("PCSC Dato Inválido"), 0, 19},
    {QStringLiteral("PCSC Dato Truncado"), 0, 20},
}};

// A code outside 0..20 gives a default message.
TMensajePCSC buscar_mensaje(int codigo)
{
    return codigo >= 0 && codigo < int(MensajesPCSC.size()) ? MensajesPCSC[size_t(codigo)] : TMensajePCSC{};
}

// ---------------------------------------------------------------------------------------------
// Card log

std::atomic<bool> registro_activo{false};
TSmartCard *tarjeta_sc = nullptr;

namespace {
// The mutex guards every field. abierto_en_la_ejecucion limits opening to once per process, and
// contador numbers lines from 0.
struct RegistroPCSC
{
    QMutex mutex;
    QFile fichero;
    QString ruta;
    bool abierto_en_la_ejecucion = false;
    qint64 contador = 0;
};

RegistroPCSC &registro()
{
    // Created on first use; initialising a function-local static is thread-safe.
    static RegistroPCSC r;
    return r;
}

void abrir_registro()
{
    RegistroPCSC &r = registro();
    QMutexLocker l(&r.mutex);
    // The flag is set before the open, so a failed open is not retried during this run.
    if (!registro_activo || r.abierto_en_la_ejecucion)
        return;
    r.abierto_en_la_ejecucion = true;
    r.contador = 0;
    // Readable by its owner only, also when an earlier run left it with wider permissions.
    const QString ruta = Paths::programFolder() + QStringLiteral("/pcsc.log");
    // O_TRUNC starts each run with an empty log, and O_NOFOLLOW refuses a symbolic link at the
    // path. The 0600 mode applies only when the file is created, hence the fchmod.
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    // With AutoCloseHandle the QFile owns the descriptor once opened. On either failure the
    // descriptor is closed here and logging stays off for the run.
    if (::fchmod(fd, 0600) != 0 || !r.fichero.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    r.ruta = ruta;
}
} // namespace

void registrar_error_pcsc(const QString &operacion, const QString &mensaje)
{
    RegistroPCSC &r = registro();
    QMutexLocker l(&r.mutex);
    if (!registro_activo || !r.fichero.isOpen())
        return;
    // For example "Lectura Tarjeta 3: <message>" for the fourth line written.
    const QString linea = operacion + QLatin1Char(' ') + QString::number(r.contador) + QStringLiteral(": ") + mensaje +
                          QLatin1Char('\n');
    r.fichero.write(linea.toUtf8());
    // Flushed after each line, so the log is complete up to the last error even if the process
    // ends abruptly.
    r.fichero.flush();
    ++r.contador;
}

QString ruta_registro_pcsc()
{
    RegistroPCSC &r = registro();
    QMutexLocker l(&r.mutex);
    // Empty while no log is open.
    return r.fichero.isOpen() ? r.ruta : QString();
}

// ---------------------------------------------------------------------------------------------
// Reader probe

uint8_t detectar_lector()
{
    // Uses a context of its own, released before returning, and returns 0 when none can be
    // established.
    EnlacePCSC &e = EnlacePCSC::actual();
    SCARDCONTEXT c = 0;
    if (llamar_pcsc(e.SCardEstablishContext, DWORD(SCARD_SCOPE_USER), LPCVOID(nullptr), LPCVOID(nullptr), &c) !=
        SCARD_S_SUCCESS)
        return 0;
    uint8_t id = 0;
    DWORD n = 0;
    if (llamar_pcsc(e.SCardListReadersA, c, LPCSTR(nullptr), LPSTR(nullptr), &n) == SCARD_S_SUCCESS && n > 0) {
        QByteArray lista(int(n), '\0');
        if (llamar_pcsc(e.SCardListReadersA, c, LPCSTR(nullptr), lista.data(), &n) == SCARD_S_SUCCESS) {
            // constData stops at the first '\0', so only the first reader listed is used.
            const QString primero = QString::fromLocal8Bit(lista.constData());
            id = buscar_lector(NombresLector::nombre_catalogo(primero), 6);
        }
    }
    llamar_pcsc(e.SCardReleaseContext, c);
    return id;
}

// ---------------------------------------------------------------------------------------------
// TSmartCard

TSmartCard::TSmartCard(QObject *parent) : QObject(parent)
{
    // Every card object tries, but abrir_registro opens the file at most once per run.
    abrir_registro();
}

TSmartCard::~TSmartCard() = default;

void TSmartCard::poner_estado(int codigo, int ranura)
{
    estado = buscar_mensaje(codigo);
    // The slot number is stored with the message, so the status says which slot it concerns.
    estado.lector = uint8_t(ranura);
}

void TSmartCard::configurar_lector(int ranura, uint8_t modo)
{
    QMutexLocker l(&m_cerrojo);
    if (lector_seleccionado(ranura)) {
        ranuras[size_t(ranura)].modo = modo;
        poner_estado(LectorConfigurado, ranura);
    }
}

bool TSmartCard::lector_seleccionado(int ranura)
{
    // Re-runs the selection with the slot's stored id and numero; a first selection and an
    // unchanged one both count.
    seleccionar_lector(ranura, ranuras[size_t(ranura)].id_lector, ranuras[size_t(ranura)].numero);
    return codigo() == LectorSeleccionado || codigo() == LectorYaSeleccionado;
}

bool TSmartCard::tarjeta_detectada(int ranura)
{
    detectar_tarjeta(ranura);
    return codigo() == TarjetaPresente;
}

void TSmartCard::con_tarjeta_conectada(int ranura, const std::function<int()> &orden)
{
    // The lock is held across connect, orden and disconnect, so polling and other operations
    // cannot interleave. If the connection fails, orden never runs and the connect status stands.
    QMutexLocker l(&m_cerrojo);
    conectar_tarjeta(ranura);
    if (codigo() != TarjetaConectada)
        return;
    const int resultado = orden();
    desconectar_tarjeta(ranura);
    // Replaces the disconnect status with orden's result, so the caller sees how the operation
    // itself ended.
    poner_estado(resultado, ranura);
}

void TSmartCard::lector_elegido(int ranura, uint8_t id, int numero)
{
    ranuras[size_t(ranura)].id_lector = id;
    ranuras[size_t(ranura)].numero = numero;
    // A new reader forgets any accepted code and the card's insert/remove state.
    clave_aceptada = false;
    estado_tarjeta = 0;
    poner_estado(LectorSeleccionado, ranura);
}

void TSmartCard::sin_lector(int ranura)
{
    ranuras[size_t(ranura)].id_lector = 0;
    ranuras[size_t(ranura)].numero = 0;
    poner_estado(LectorNoEncontrado, ranura);
}

// Copies min(n, longitud) bytes and grows datos to at least longitud with zeros. With longitud 8
// and n 5, five bytes are copied, bytes 5 to 7 keep what was there, and the result is
// DatoTruncado, as it also is for n 10.
int TSmartCard::guardar_lectura(TDatoSC &dato, const char *leidos, qint64 n)
{
    const qint64 copiar = qMin(n, qint64(dato.longitud));
    dato.datos.resize(qMax<qsizetype>(dato.datos.size(), dato.longitud), '\0');
    for (qint64 i = 0; i < copiar; ++i)
        dato.datos[i] = leidos[i];
    return n == dato.longitud ? TarjetaLeida : DatoTruncado;
}

// Template byte 5 holds flags choosing which of P1 (byte 2), P2 (byte 3) and length (byte 4) come
// from dato, and byte 7 flags the zone in byte 6. Unflagged fields must match dato exactly. With
// only FlagP2 set and template P1 0, a dato with p1 1 is rejected, while dato p1 0 with direccion
// 0x10 sets byte 3 to 0x10.
bool TSmartCard::construir_comando(const TComandoSC &plantilla, const TDatoSC &dato, TComandoSC &comando)
{
    comando = plantilla;
    const uint8_t f = plantilla[5];
    if (f & FlagP1)
        comando[2] = dato.p1;
    else if (plantilla[2] != dato.p1)
        return false;
    if (f & FlagP2)
        comando[3] = dato.direccion;
    else if (plantilla[3] != dato.direccion)
        return false;
    if (f & FlagLongitud)
        comando[4] = dato.longitud;
    else if (plantilla[4] != dato.longitud)
        return false;
    if (plantilla[7] & FlagZona)
        comando[6] = dato.zona;
    else if (plantilla[6] != dato.zona)
        return false;
    // dato must hold at least the command's length in bytes, which the writers rely on when
    // copying.
    return dato.datos.size() >= comando[4];
}

bool TSmartCard::formar_clave(const QString &codigo)
{
    // P1 and P2 come from the verify template, so construir_comando accepts them for that same
    // template.
    const TComandoSC &v = Tarjetas[id_tarjeta].cmd_verificar;
    clave.p1 = v[2];
    clave.direccion = v[3];
    clave.zona = 0;
    // Two text characters per byte: "A1B2C3" gives length 3, capped at 255.
    clave.longitud = uint8_t(qMin<qsizetype>(codigo.size() / 2, 255));
    clave.datos.clear();
    return hex_a_bytes(clave.datos, clave.longitud - 1, codigo);
}

void TSmartCard::anotar_clave(bool aceptada, uint8_t sw1, uint8_t sw2)
{
    clave_aceptada = aceptada;
    // -1 while a code is accepted; otherwise the remaining tries are worked out from the status
    // bytes.
    intentos_clave = aceptada ? -1 : intentos_restantes(sw1, sw2);
}

void TSmartCard::vigilar_insercion()
{
    al_insertar = [this] { insertada(); };
}

void TSmartCard::olvidar_insercion()
{
    al_insertar = nullptr;
}

void TSmartCard::vigilar_retirada()
{
    al_retirar = [this] { retirada(); };
}

void TSmartCard::olvidar_retirada()
{
    al_retirar = nullptr;
}

// Both callbacks are cleared first. estado_tarjeta moves from 2 to 1 only if a card really is
// there, and any other value, such as 0 after a selection, stays. Then removal is watched.
void TSmartCard::insertada()
{
    olvidar_insercion();
    olvidar_retirada();
    if (hay_tarjeta()) {
        uint8_t esperado = 2;
        estado_tarjeta.compare_exchange_strong(esperado, 1);
    }
    vigilar_retirada();
}

// Mirror of insertada: moves 1 to 2 only when the card is really gone, then watches for insertion.
void TSmartCard::retirada()
{
    olvidar_insercion();
    olvidar_retirada();
    if (!hay_tarjeta()) {
        uint8_t esperado = 1;
        estado_tarjeta.compare_exchange_strong(esperado, 2);
    }
    vigilar_insercion();
}

// ---------------------------------------------------------------------------------------------
// TVASPCSC

namespace {
// Uses the PC/SC error's own message when there is one, and the standard what() text otherwise.
QString texto_error(const std::exception &e)
{
    if (const auto *s = dynamic_cast<const ESCardError *>(&e))
        return s->mensaje();
    return QString::fromLocal8Bit(e.what());
}
} // namespace

TVASPCSC::TVASPCSC(QObject *parent)
    : TSmartCard(parent), modo_compartir(smExclusive), protocolo(prDefault),
      m_componente(std::make_unique<TAPDUDemoCard>())
{
    // The component shares this object's lock, so its work and the base class's steps exclude each
    // other.
    m_componente->setCerrojo(&m_cerrojo);
    // Kept apart so cancelar can reach the context without locking.
    m_contexto = m_componente->manager()->contexto();
    connect(m_componente.get(), &TAPDUDemoCard::OnCardSwallowed, this, [this] {
        if (al_insertar)
            al_insertar();
    });
    connect(m_componente.get(), &TAPDUDemoCard::OnCardAbsent, this, [this] {
        if (al_retirar)
            al_retirar();
    });
}

TVASPCSC::~TVASPCSC()
{
    destruir_tarjeta();
}

bool TVASPCSC::hay_tarjeta()
{
    return m_componente && m_componente->CardPresent();
}

void TVASPCSC::seleccionar_lector(int ranura, uint8_t id, int numero)
{
    QMutexLocker l(&m_cerrojo);
    TAPDUDemoCard &c = *m_componente;
    // The name in use before this call, compared below to see whether anything changes.
    const QString anterior = c.ReaderName();
    const bool automatico = id == 1;
    if (automatico) {
        id = 0;
        try {
            // The automatic path lets the component choose and open the first reader, so it is not
            // selected again below.
            c.SelectFirstReader();
            if (c.reader())
                id = buscar_lector(NombresLector::nombre_catalogo(c.ReaderName()), 6);
        } catch (const std::exception &e) {
            registrar_error_pcsc(QStringLiteral("Selección Lector AUTO"), texto_error(e));
            id = 0;
        }
    }
    QStringList listados;
    try {
        c.manager()->ListReaders();
        listados = c.manager()->Readers();
    } catch (const std::exception &) {
    }
    const QString completo = NombresLector::nombre_listado(listados, Lectores[id].nombre, numero);
    if (id != 0 && completo == anterior) {
        poner_estado(LectorYaSeleccionado, ranura);
        return;
    }
    bool encontrado = id != 0;
    if (encontrado && !automatico) {
        try {
            c.SelectReader(completo);
        } catch (const std::exception &e) {
            registrar_error_pcsc(QStringLiteral("Selección Lector"), texto_error(e));
            encontrado = false;
        }
    }
    // The settings are reset only for a reader the component actually holds.
    if (encontrado && c.reader()) {
        modo_compartir = smExclusive;
        protocolo = prDefault;
        tam_respuesta = 256;
        lector_elegido(ranura, id, numero);
    } else {
        try {
            // Clears any selection, ignoring errors, so a failed choice leaves no reader open.
            c.SelectReader(QString());
        } catch (const std::exception &) {
        }
        sin_lector(ranura);
    }
}

void TVASPCSC::detectar_tarjeta(int ranura)
{
    QMutexLocker l(&m_cerrojo);
    if (!lector_seleccionado(ranura))
        return;
    bool presente = m_componente->CardPresent();
    // Mode 0 resets the card on each detection; a failed reset is treated as an absent card.
    if (presente && ranuras[size_t(ranura)].modo == 0) {
        try {
            m_componente->ResetCard();
        } catch (const std::exception &e) {
            registrar_error_pcsc(QStringLiteral("Reinicio Tarjeta"), texto_error(e));
            presente = false;
        }
    }
    if (!presente) {
        poner_estado(TarjetaNoPresente, ranura);
        return;
    }
    id_tarjeta = buscar_tarjeta(m_componente->AtrHex(), 1);
    poner_estado(id_tarjeta ? TarjetaPresente : TarjetaNoIdentificada, ranura);
}

void TVASPCSC::conectar_tarjeta(int ranura)
{
    QMutexLocker l(&m_cerrojo);
    if (!tarjeta_detectada(ranura))
        return;
    // Only mode 1 connects here; in other modes Connected() reports the component's existing
    // state.
    if (ranuras[size_t(ranura)].modo == 1) {
        try {
            m_componente->ConnectCard(TShareMode(modo_compartir), TProtocol(protocolo));
        } catch (const std::exception &e) {
            registrar_error_pcsc(QStringLiteral("Conexión Tarjeta"), texto_error(e));
            poner_estado(TarjetaNoPresente, ranura);
            return;
        }
    }
    poner_estado(m_componente->Connected() ? TarjetaConectada : TarjetaNoConectada, ranura);
}

void TVASPCSC::desconectar_tarjeta(int ranura)
{
    QMutexLocker l(&m_cerrojo);
    if (!tarjeta_detectada(ranura))
        return;
    bool ok = true;
    try {
        // Mode 1 leaves the card as it is, and any other mode resets it on disconnect.
        m_componente->DisconnectCard(ranuras[size_t(ranura)].modo == 1 ? diLeave : diReset);
    } catch (const std::exception &e) {
        registrar_error_pcsc(QStringLiteral("Desconexión Tarjeta"), texto_error(e));
        ok = false;
    }
    poner_estado(ok && !m_componente->Connected() ? TarjetaDesconectada : TarjetaNoDesconectada, ranura);
}

// Bytes 0 to 3 become the header and byte 4 the length. When conDatos is set, c[4] bytes of datos
// follow. Any exception is logged under operacion and gives false.
bool TVASPCSC::transmitir(const TComandoSC &c, const QByteArray &datos, bool conDatos, const QString &operacion)
{
    try {
        TAPDUDemoCard &k = *m_componente;
        k.SetHeader(c[0], c[1], c[2], c[3]);
        k.comando().setSize(5);
        k.comando().setByte(4, c[4]);
        if (conDatos) {
            k.comando().setSize(5 + c[4]);
            for (int i = 0; i < c[4]; ++i)
                k.comando().setByte(5 + i, uint8_t(datos.at(i)));
        }
        k.respuesta().setCapacity(tam_respuesta);
        k.Transmit();
        return true;
    } catch (const std::exception &e) {
        registrar_error_pcsc(operacion, texto_error(e));
        return false;
    }
}

void TVASPCSC::leer_dato(int ranura, TDatoSC &dato)
{
    con_tarjeta_conectada(ranura, [&] {
        TComandoSC c;
        if (!construir_comando(Tarjetas[id_tarjeta].cmd_leer, dato, c))
            return int(DatoInvalido);
        if (!transmitir(c, {}, false, QStringLiteral("Lectura Tarjeta")))
            return int(TarjetaNoPresente);
        // Only status word 0x9000 counts as success.
        if (m_componente->SW() != 0x9000)
            return int(TarjetaNoLeida);
        const QByteArray r = m_componente->respuesta().bytes();
        // The last two response bytes are the status word, so they are left out of the data.
        return guardar_lectura(dato, r.constData(), r.size() - 2);
    });
}

void TVASPCSC::presentar_clave(int ranura, const QString &codigo_texto)
{
    con_tarjeta_conectada(ranura, [&] {
        anotar_clave(false, 0, 0);
        TComandoSC c;
        if (!formar_clave(codigo_texto) || !construir_comando(Tarjetas[id_tarjeta].cmd_verificar, clave, c))
            return int(ClaveIncorrecta);
        if (!transmitir(c, clave.datos, true, QStringLiteral("Presentación Clave")))
            return int(TarjetaNoPresente);
        const bool aceptada = m_componente->SW() == 0x9000;
        anotar_clave(aceptada, m_componente->SW1(), m_componente->SW2());
        return int(aceptada ? ClaveCorrecta : ClaveIncorrecta);
    });
}

void TVASPCSC::escribir_dato(int ranura, const TDatoSC &dato)
{
    con_tarjeta_conectada(ranura, [&] {
        if (!clave_aceptada)
            return int(ClaveIncorrecta);
        TComandoSC v;
        if (!construir_comando(Tarjetas[id_tarjeta].cmd_verificar, clave, v))
            return int(ClaveIncorrecta);
        // The stored code is presented again in this connection before the write command.
        if (!transmitir(v, clave.datos, true, QStringLiteral("Carga Clave")))
            return int(TarjetaNoPresente);
        const bool aceptada = m_componente->SW() == 0x9000;
        anotar_clave(aceptada, m_componente->SW1(), m_componente->SW2());
        if (!aceptada)
            return int(ClaveIncorrecta);
        TComandoSC c;
        if (!construir_comando(Tarjetas[id_tarjeta].cmd_escribir, dato, c))
            return int(DatoInvalido);
        if (!transmitir(c, dato.datos, true, QStringLiteral("Escritura Tarjeta")))
            return int(TarjetaNoPresente);
        return int(m_componente->SW() == 0x9000 ? TarjetaEscrita : TarjetaNoEscrita);
    });
}

void TVASPCSC::cancelar()
{
    if (const SCARDCONTEXT c = m_contexto)
        llamar_pcsc(EnlacePCSC::actual().SCardCancel, c);
}

void TVASPCSC::destruir_tarjeta()
{
    QMutexLocker l(&m_cerrojo);
    clave = TDatoSC();
    clave_aceptada = false;
    // Zeroed before the component goes, so a later cancelar does nothing.
    m_contexto = 0;
    m_componente.reset();
}
