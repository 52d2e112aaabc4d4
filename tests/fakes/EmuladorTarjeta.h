#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// A 256-byte memory card with a 3-byte programmable code, spoken to by vpcd (the virtual
// reader of pcscd) over TCP: frames of a 2-byte big-endian length and the bytes. One-byte
// frames are power off (00), power on (01), reset (02) and ATR request (04); longer ones are
// APDUs. The card is in the reader while the connection is open. Runs on a thread of its own,
// so the test's thread may block in PC/SC calls meanwhile.
class EmuladorTarjeta
{
public:
    static constexpr uint16_t PuertoVpcd = 35963;   // reader slot 0; slot 1 is the next port

    EmuladorTarjeta();
    ~EmuladorTarjeta();
    EmuladorTarjeta(const EmuladorTarjeta &) = delete;
    EmuladorTarjeta &operator=(const EmuladorTarjeta &) = delete;

    // A personal card of this system: supplier's mark and issue marker, then the account.
    // tipo '1' makes a prepaid credit card.
    static QByteArray tarjeta_personal(const QByteArray &login, const QByteArray &pass, const QByteArray &nombre,
                                       char tipo = '0', const QByteArray &marca = "MVOR08", char emision = 'M');
    static QByteArray atr_personal();

    void setMemoria(const QByteArray &bytes);   // 256 bytes
    QByteArray memoria() const;
    void setClave(const QByteArray &clave);     // 3 bytes; 5E 2C 9A unless set
    void setAtr(const QByteArray &atr);
    int intentos() const;
    void setIntentos(int n);                    // tries left for the code (3 at first)

    // Faults.
    void setRespuestaCorta(int bytes);          // reads give at most this many bytes (-1: off)
    void setLecturaRechazada(bool si);          // reads answer 69 86
    void setLentitud(uint8_t ins, int ms);      // answers to this INS wait ms (or until soltar())
    void retener(uint8_t ins);                  // answers to this INS never come until soltar() or retirar()
    void soltar();
    // The connection drops at the n-th APDU with this INS from now on, before the card acts on
    // it (ins or n 0: off).
    void setRetirarEn(uint8_t ins, int n = 1);
    // The reader powers off a card that gets no command for more than ms (0: never), and the
    // card forgets the code it accepted. Time is the card's own clock, which only avanzar()
    // moves, so that a test decides how long the console waited between two commands.
    void setCaducidadClave(int ms);
    void avanzar(int ms);

    // Puts the card into the reader (connects to vpcd); false when vpcd does not answer.
    bool insertar(uint16_t puerto = PuertoVpcd);
    void retirar();
    bool insertada() const;

    // Every APDU received, in order; and the writes that the card accepted.
    QList<QByteArray> registro() const;
    QList<QByteArray> escrituras_aceptadas() const;
    void limpiar_registro();
    // APDUs with this INS in the log.
    int contar(uint8_t ins) const;

private:
    void bucle(int fd);
    QByteArray responder(const QByteArray &apdu, bool *retirar);

    mutable std::mutex m_mutex;
    std::condition_variable m_soltar;
    bool m_suelto = false;
    QByteArray m_memoria;
    QByteArray m_clave;
    QByteArray m_atr;
    int m_intentos = 3;
    bool m_verificada = false;
    int m_corta = -1;
    bool m_lecturaRechazada = false;
    uint8_t m_insLenta = 0;
    int m_lentitudMs = 0;
    uint8_t m_insRetirar = 0;
    int m_retirarCuenta = 0;
    int m_caducidadMs = 0;
    qint64 m_relojMs = 0;
    qint64 m_ultimaOrdenMs = 0;
    QList<QByteArray> m_registro;
    QList<QByteArray> m_escrituras;

    int m_fd = -1;
    bool m_insertada = false;
    std::thread m_hilo;
};
