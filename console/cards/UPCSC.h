#pragma once

#include "LectoresSC.h"

#include <winscard.h>

#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class TAPDUDemoCard;

// The status every card operation leaves in its card object.
struct TMensajePCSC
{
    QString texto;
    uint8_t lector = 0;
    uint8_t codigo = 0;
};

enum CodigoPCSC : uint8_t {
    LectorSeleccionado = 0, LectorYaSeleccionado, LectorNoEncontrado, LectorConfigurado, BloqueConfigurado,
    TarjetaPresente, TarjetaNoPresente, TarjetaNoIdentificada, TarjetaReiniciada, TarjetaConectada,
    TarjetaNoConectada, TarjetaDesconectada, TarjetaNoDesconectada, TarjetaLeida, TarjetaNoLeida, ClaveCorrecta,
    ClaveIncorrecta, TarjetaEscrita, TarjetaNoEscrita, DatoInvalido, DatoTruncado
};

extern const std::array<TMensajePCSC, 21> MensajesPCSC;
TMensajePCSC buscar_mensaje(int codigo);

// The card log pcsc.log in the program folder: opened afresh by the first card object of a run
// once registro_activo is set, then kept to the end of the run.
extern std::atomic<bool> registro_activo;
void registrar_error_pcsc(const QString &operacion, const QString &mensaje);
// The open log's path (empty when none is open).
QString ruta_registro_pcsc();

class TSmartCard;
// The personal-card dialog's card object (none without a dialog or a card-object reader).
extern TSmartCard *tarjeta_sc;

// The reader catalogue id of the attached reader (0 when none is recognised).
uint8_t detectar_lector();

struct TRanuraSC
{
    uint8_t id_lector = 0;
    int numero = 0;
    uint8_t modo = 0;   // 1: detection does not reset, the card is connected for each command
};

// The card object of the personal-card dialog: every operation reports through estado, never
// by raising. Each performs the step before it in select -> detect -> connect and stops with
// that step's status when it fails; read, present and write then disconnect and keep their own
// status. Operations run on the dialog's worker; the object's timers on the window thread are
// kept away from a running operation by cerrojo().
class TSmartCard : public QObject
{
    Q_OBJECT
public:
    explicit TSmartCard(QObject *parent = nullptr);
    ~TSmartCard() override;

    std::array<TRanuraSC, 2> ranuras{};
    uint8_t id_tarjeta = 0;
    TDatoSC clave;
    std::atomic<uint8_t> estado_tarjeta{0};   // 0 idle, 1 card inserted, 2 card removed
    TMensajePCSC estado;
    std::function<void()> al_insertar;
    std::function<void()> al_retirar;
    // The tries the card said it has left when it last refused the code (0: locked; -1: it did
    // not say, or the code was not refused).
    int intentos_clave = -1;

    virtual void seleccionar_lector(int ranura, uint8_t id, int numero) = 0;
    virtual void detectar_tarjeta(int ranura) = 0;
    virtual void conectar_tarjeta(int ranura) = 0;
    virtual void desconectar_tarjeta(int ranura) = 0;
    virtual void leer_dato(int ranura, TDatoSC &dato) = 0;
    virtual void presentar_clave(int ranura, const QString &codigo) = 0;
    virtual void escribir_dato(int ranura, const TDatoSC &dato) = 0;
    // Releases what the object holds; the owner then frees it.
    virtual void destruir_tarjeta() = 0;
    virtual void vigilar_insercion();
    virtual void olvidar_insercion();
    virtual void vigilar_retirada();
    virtual void olvidar_retirada();
    void configurar_lector(int ranura, uint8_t modo);
    // From any thread, while an operation may be running: ends what the object waits for in the
    // resource manager (SCardCancel). A command already on its way to the card is not stopped.
    virtual void cancelar() {}

    QRecursiveMutex &cerrojo() { return m_cerrojo; }

protected:
    void poner_estado(int codigo, int ranura);
    int codigo() const { return estado.codigo; }
    // The command of a template completed from the field; false when the field does not fit.
    static bool construir_comando(const TComandoSC &plantilla, const TDatoSC &dato, TComandoSC &comando);
    // clave from a code given as hexadecimal text; false when malformed.
    bool formar_clave(const QString &codigo);
    // What the card answered to the code: clave_aceptada and intentos_clave.
    void anotar_clave(bool aceptada, uint8_t sw1, uint8_t sw2);
    void insertada();
    void retirada();
    virtual bool hay_tarjeta() = 0;

    // The step before an operation, taken again under the operation's lock.
    // The slot's reader selected again; true when it is (newly or already) selected.
    bool lector_seleccionado(int ranura);
    // The card detected again; true when a known card is present.
    bool tarjeta_detectada(int ranura);
    // Runs orden on the card connected in ranura and leaves the status orden returns once the card
    // is disconnected again; leaves the connection's status when the card does not connect.
    void con_tarjeta_conectada(int ranura, const std::function<int()> &orden);
    // The end of a reader selection: the reader kept for the slot and the card's state and code
    // forgotten, or the slot left without a reader.
    void lector_elegido(int ranura, uint8_t id, int numero);
    void sin_lector(int ranura);
    // What the card returned for a read (n bytes), put into dato: TarjetaLeida, or DatoTruncado
    // when it returned another length than the one asked for.
    static int guardar_lectura(TDatoSC &dato, const char *leidos, qint64 n);

    // The card took the code last presented. A card left idle is powered off by its reader and
    // forgets the code, so each write shows it the accepted code again first, in the same
    // connection. A refused code is never shown again by a write (it would use up the card's
    // tries): writes are refused until presentar_clave is accepted.
    bool clave_aceptada = false;
    QRecursiveMutex m_cerrojo;
};

// The card object over the PC/SC component set.
class TVASPCSC : public TSmartCard
{
    Q_OBJECT
public:
    explicit TVASPCSC(QObject *parent = nullptr);
    ~TVASPCSC() override;

    TAPDUDemoCard *componente() const { return m_componente.get(); }
    uint8_t modo_compartir;
    uint8_t protocolo;
    int tam_respuesta = 256;

    void seleccionar_lector(int ranura, uint8_t id, int numero) override;
    void detectar_tarjeta(int ranura) override;
    void conectar_tarjeta(int ranura) override;
    void desconectar_tarjeta(int ranura) override;
    void leer_dato(int ranura, TDatoSC &dato) override;
    void presentar_clave(int ranura, const QString &codigo) override;
    void escribir_dato(int ranura, const TDatoSC &dato) override;
    void destruir_tarjeta() override;
    void cancelar() override;

protected:
    bool hay_tarjeta() override;

private:
    // Sends the built command; false when an error was logged under operacion.
    bool transmitir(const TComandoSC &c, const QByteArray &datos, bool conDatos, const QString &operacion);

    std::unique_ptr<TAPDUDemoCard> m_componente;
    std::atomic<SCARDCONTEXT> m_contexto{0};   // the component's, for cancelar()
};
