#pragma once

#include <QObject>
#include <QPointer>

class QWidget;
class TConsolaSala;
class TDatos;
class TEscritorioPrincipal;
class TFrmColaMensajes;
class TFrmMonitor;
class TRegistroAcciones;
class TTecladoPrincipal;
class TVistaSupervision;
class TXPMenuItemPainter;

// The print monitor's and the conversations' windows in the main window (the program entry
// owns them): docked and painted when given, their logic and handlers given at loading, and
// the supervision's chat action.
class TVentanasCola : public QObject
{
    Q_OBJECT
public:
    TVentanasCola(QWidget &ventana, TRegistroAcciones &registro, TTecladoPrincipal &teclado);

    // Either may be nullptr.
    void poner(TFrmMonitor *monitor, TFrmColaMensajes *cola, TEscritorioPrincipal &escritorio,
               TXPMenuItemPainter *pintor);
    TFrmMonitor *monitor() const;
    TFrmColaMensajes *cola() const;

    // At loading: the print monitor's logic over the room and the chat over the supervision.
    void preparar(TConsolaSala &consola, TDatos &datos, TVistaSupervision &supervision);
    // The monitored printers changed.
    void recargar_impresoras();
    void cambiar_idioma(int idioma);

private:
    QWidget &m_ventana;
    TRegistroAcciones &m_registro;
    TTecladoPrincipal &m_teclado;
    QPointer<TFrmMonitor> m_frm_monitor;
    QPointer<TFrmColaMensajes> m_frm_cola;
    bool m_preparado = false;
};
