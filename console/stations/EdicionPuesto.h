#pragma once

#include <QList>
#include <QString>

#include <array>

class TConsolaSala;
class TDatos;

// What the station editor holds when OK is pressed.
struct EntradaPuesto {
    bool nuevo = true;
    // Addressed by host name (the content list's tag 501).
    bool modo_host = false;
    QString numero;
    std::array<QString, 4> ip;
    QString host;
    std::array<QString, 6> mac;
    bool libre = true;        // "Uso libre..."; false: users must identify themselves
    int nivel = 0;            // 0..4
    qint64 grupo = 0;         // Grupos.ID, 0 for none
    // Change mode: the row's ip, host and mac as they were.
    QString ip_guardada;
    QString host_guardado;
    QString mac_guardada;
};

// A station's stored row as the editor shows it.
struct PuestoGuardado {
    QString ip;
    std::array<QString, 4> ip_partes;   // ip1..ip4 as numbers, empty when not stored
    QString host;
    QString mac;
    bool libre = true;        // false when stored as "0": users must identify themselves
    qint64 nivel = 0;
    qint64 grupo = 0;
};

// A group the editor offers.
struct GrupoPuesto {
    qint64 id = 0;
    QString nombre;
};

// The field a fault puts the focus on.
enum class CampoPuesto { Ninguno, Numero, Ip, Host, Mac };

// The first fault of a validation: a language key of the editor's file, whether its box shows
// the error icon (else the exclamation mark), and the faulty field. Empty key: no fault.
struct FalloPuesto {
    QString clave;
    bool icono_error = false;
    CampoPuesto campo = CampoPuesto::Ninguno;
    bool ok() const { return clave.isEmpty(); }
};

// Validation and saving of the station editor, with no window. Duplicate checks ignore
// letter case and never find the station's own row.
class TEdicionPuesto
{
public:
    // Characters of puestos.host.
    static constexpr int kLargoHost = 16;

    TEdicionPuesto(TConsolaSala &consola, TDatos &datos) : m_consola(consola), m_datos(datos) {}

    // The groups by ID.
    QList<GrupoPuesto> grupos();
    // The row of station npuesto; false when there is none.
    bool leer(qint32 npuesto, PuestoGuardado *fila);

    // The checks of OK, in their order; the first fault.
    FalloPuesto validar(const EntradaPuesto &e);
    // The address checks of the MAC discovery button (its keys are spelled in lower case).
    FalloPuesto validar_direccion(const EntradaPuesto &e);

    // The IP parts as numbers joined by "." ("010" is 10); empty when a part is not a number.
    static QString ip_texto(const EntradaPuesto &e);
    // Upper-case pairs joined by "-"; empty when the first part is empty (no MAC).
    static QString mac_texto(const EntradaPuesto &e);

    // Writes the row, then rebuilds the station's record at the end of the list with the
    // timers stopped meanwhile. False with the reason when the row cannot be written.
    bool guardar(const EntradaPuesto &e, QString *error);

private:
    FalloPuesto direccion(const EntradaPuesto &e, bool minusculas);
    bool existe(const QString &sql, const QVariantList &params);

    TConsolaSala &m_consola;
    TDatos &m_datos;
};
