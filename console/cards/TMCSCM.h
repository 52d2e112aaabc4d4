#pragma once

#include "UPCSC.h"

#include <winscard.h>

#include <QTimer>

#include <memory>

class NamedLibrary;

// The card object over the memory-card library of SCM Microsystems readers (libmcscm.so in the
// program folder). It polls the card's presence every millisecond on the window thread,
// skipping a tick while an operation holds the lock. Without the library, or without any of its
// nine functions, every selection fails. A refused code comes back from the library as the
// card's status word (63 Cx, 69 83), which tells the tries left.
class TMCSCM : public TSmartCard
{
    Q_OBJECT
public:
    explicit TMCSCM(QObject *parent = nullptr);
    ~TMCSCM() override;

    void seleccionar_lector(int ranura, uint8_t id, int numero) override;
    void detectar_tarjeta(int ranura) override;
    void conectar_tarjeta(int ranura) override;
    void desconectar_tarjeta(int ranura) override;
    void leer_dato(int ranura, TDatoSC &dato) override;
    void presentar_clave(int ranura, const QString &codigo) override;
    void escribir_dato(int ranura, const TDatoSC &dato) override;
    void destruir_tarjeta() override;
    void cancelar() override;

    bool biblioteca_cargada() const;
    uint8_t tipo_tarjeta = 0;
    bool tarjeta_presente = false;

protected:
    bool hay_tarjeta() override { return tarjeta_presente; }

private:
    struct Funciones;
    void sondear();
    // Lets go of the connected card, if any: the library's answer (0 without a card).
    int32_t soltar_tarjeta(uint32_t disposicion);

    std::unique_ptr<Funciones> m_f;
    std::atomic<SCARDCONTEXT> contexto_scard{0};
    uintptr_t contexto_mcard = 0;
    uintptr_t tarjeta_mcard = 0;
    QTimer sondeo;
    uint32_t estado_previo = 16;
    QString nombre_lector;
    bool lector_ok = false;
    bool conectada = false;
    TComandoSC comando{};
    QByteArray bufer = QByteArray(256, '\0');
    uint32_t longitud_bufer = 0;
};
