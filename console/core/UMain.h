#pragma once

#include "LanguageFile.h"

#include <QIcon>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <memory>

class QLabel;
class TDatos;
class TFrmAcceso;
class TRegistroPuestos;
class TSala;
class TServidorPuestos;
class TAccionesPuesto;
class TCuentas;
class TDerechos;
class TSupervision;

// The main window: the road along which the console comes up (creation, first showing with
// the operator login, the one-shot loading step) and goes down (the close handler).
class TFrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // Set by the program entry before the first showing.
    void setDatos(TDatos *datos) { m_datos = datos; }
    void setAcceso(TFrmAcceso *acceso) { FrmAcceso = acceso; }

    LanguageFile traductor;
    QString texto_version;
    QString pass_bd;
    std::array<QIcon, 11> iconos_estado;
    std::array<QString, 11> iconos_estado_fichero;

    QTimer *TimerLoad = nullptr;
    QTimer *TimerPuestos = nullptr;
    QTimer *TimerAutoGuardar = nullptr;
    TFrmAcceso *FrmAcceso = nullptr;

    void poner_textos_estado(const QString &t0, const QString &t1, const QString &t2,
                             const QString &t3, int numero);
    QString textoPanelEstado(int panel) const;

    bool cargado() const { return m_cargado; }

    // The room: station list and logins in use (exists once loading ran), the registry and
    // the server socket the stations connect to.
    std::unique_ptr<TSala> sala;
    std::unique_ptr<TRegistroPuestos> registro_puestos;
    std::unique_ptr<TServidorPuestos> SS;
    std::unique_ptr<TCuentas> cuentas;
    std::unique_ptr<TSupervision> supervision;
    std::unique_ptr<TAccionesPuesto> acciones;
    std::unique_ptr<TDerechos> derechos;

    // Rights checks: false when refused (the operator has been told, unless no operator row
    // exists, which is refused silently).
    bool comprobar_permiso_cuentas(uint operacion);
    bool comprobar_permiso_puestos();
    bool comprobar_permiso_grupos();
    bool comprobar_permiso_accion(int operacion);

    void TimerAutoGuardarTimer();

    void FormShow();
    void TimerLoadTimer();

signals:
    // The loading step ended; ok is false when one of its steps failed.
    void cargaTerminada(bool ok);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormClose();
    void restaurar_ventana();
    void guardar_ventana();
    bool cargar(QString *error);
    void mostrar_error_unico(const QString &error);
    bool comprobar_permiso(const QString &columna);

    TDatos *m_datos = nullptr;
    std::array<QLabel *, 4> m_panelesEstado{};
    bool m_mostrada = false;
    bool m_cargado = false;
    bool m_cerrada = false;
    QString m_ultimoErrorGuardado;
};
