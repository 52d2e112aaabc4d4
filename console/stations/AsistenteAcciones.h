#pragma once

#include "AccionesPuesto.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDatos;

// The preset way of opening a station, from the settings.
struct TOpcionesApertura {
    bool pre = false;        // Apertura_Pre: use the preset
    bool solo_pre = false;   // Apertura_Solo_Pre: offer only the preset way
    int modo = 0;            // Apertura_Modo: 0 counted, 1 prepaid
    qint32 tiempo = 0;       // Apertura_Tiempo: prepaid minutes

    // Reads the four columns of opciones (a missing value is 0).
    static TOpcionesApertura leer(TDatos &datos);
};

// The steps of the action wizard, without its window: what each key does, what the window
// shows at each step, and the apply operation run on the last confirmation.
class TAsistenteAcciones
{
public:
    using Modo = TAccionesPuesto::Accion;
    enum class Fin { Sigue, Aceptar, Cancelar };
    using Textos = std::function<QString(const QString &clave)>;
    using Permiso = std::function<bool(int operacion)>;

    // Minutes are bounded so that their seconds never pass the 500-hour cap.
    static constexpr qint32 kMaxMinutos = TAccionesPuesto::kMaxSegundos / 60;

    // The control a key of the keyboard acts as (its objectName), empty when none: the keypad
    // buttons, or "StringGrid" for the keys that move the grid's row.
    static QString control_de_tecla(int key);

    // A preset way other than 1 is counted; preset minutes are bounded like typed ones.
    // Without a rights check every switch-off option is refused.
    TAsistenteAcciones(TAccionesPuesto &acciones, Permiso permiso,
                       const TOpcionesApertura &apertura, Textos textos);

    // The action; set before the first step is shown.
    Modo modo = Modo::Abrir;
    // 0 first choice or confirmation, 1 station list, 2 minutes, 3 confirmation table, 4 result.
    int paso = 0;
    int opcion = 0;
    QString minutos;
    bool en_error = false;
    // The stations of the action; the action handler fills it.
    QList<TPuestoAccion> &puestos_accion;

    // What the window shows.
    QString mensaje;
    QString tiempo;                // the time display
    bool rejilla_visible = false;
    QList<QStringList> filas;      // grid rows; one or two columns
    int columnas = 1;
    int fila = 0;                  // the grid's current row

    void mostrar_inicio();
    void mostrar_error(int numero);
    // The grid's current row changed (mouse or arrow keys).
    void elegir_fila(int nueva);

    Fin Teclado_Num(int digito);
    // A symbol button by its name: "punto", "esc", "atras", "cero", "supr", "Intro".
    Fin Teclado_Simb(const QString &nombre);
    // A key of the keyboard, through the key table; the grid's keys are the window's.
    Fin tecla(int key);

private:
    Fin intro();
    void mostrar_lista();
    Fin pedir_minutos();
    void mostrar_confirmacion();
    void mostrar_resultado();
    void poner_lista();
    void poner_opciones(const QStringList &claves, int actual);
    QString segun_cuantos(const char *singular, const char *plural) const;
    QString texto(const QString &clave) const;
    QString texto(const char *clave) const;
    void mostrar_tiempo_de_entrada();

    TAccionesPuesto &m_acciones;
    Permiso m_permiso;
    TOpcionesApertura m_apertura;
    Textos m_textos;
};
