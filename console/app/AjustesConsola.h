#pragma once

#include <QObject>

#include <functional>

class QMainWindow;
class QTimer;
class TBarraEstado;
class TConsolaSala;
class TContenido;
class TDatos;
class TDerechos;
class TFrmAcceso;
class TIconosEstado;
class TRegistroAcciones;
class Tfrmopciones;
class TVistaSupervision;

// The settings dialog of the loaded console: made at loading with what its pages change in
// the window (the grid, the language, the font, the ping period, the print monitor's
// printers), opened from the parameters view, and the home of the e-mail notices, whose
// failures status panel 3 tells.
class TAjustesConsola : public QObject
{
    Q_OBJECT
public:
    struct Entorno {
        QMainWindow *ventana = nullptr;       // the dialog's owner; the font it sets
        TDatos *datos = nullptr;
        TDerechos *derechos = nullptr;
        TConsolaSala *consola = nullptr;
        TVistaSupervision *supervision = nullptr;
        TIconosEstado *iconos_estado = nullptr;
        TContenido *contenido = nullptr;      // the parameters view
        TBarraEstado *barra = nullptr;
        TFrmAcceso *acceso = nullptr;         // a change of operator is told by mail; may be nullptr
        std::function<QString()> operador;
        std::function<void()> recargar_monitor;
        std::function<void(int)> cambiar_idioma;
        std::function<void()> aplicar_fuente; // the window's bars and panes after a new font
    };

    TAjustesConsola(Entorno entorno, TRegistroAcciones &registro);

    Tfrmopciones *opciones() const { return frmopciones; }
    // The page the parameters view's selected entry names.
    void mostrar_opciones();

private:
    void preparar_avisos();
    void poner_fuente(const QString &nombre, int tam);

    Entorno m_e;
    Tfrmopciones *frmopciones = nullptr;
    QTimer *TimerMail = nullptr;
    // The text of the failed e-mail notice that status panel 3 shows (empty: none).
    QString m_aviso_fallido;
};
