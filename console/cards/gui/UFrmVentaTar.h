#pragma once

#include "CuentaActual.h"
#include "LanguageFile.h"
#include "VentanaTarjeta.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>

class QPushButton;
class QThread;
class QTimer;
class QTreeWidget;
class QWidget;
class TDatos;

// The personal-card dialog: writes the accounts grid's current account onto a personal card
// (Panel_4) or reads a card and moves the grid to its account (Panel_3). The reader is probed
// when the dialog is created; each card procedure runs on the worker, and its lines, button
// changes and database reads are made here on the window thread, in order, while the worker
// waits. Closing while a procedure runs waits for it (serving its calls meanwhile).
class TFrmVentaTar : public QDialog, private TVentanaTarjeta
{
    Q_OBJECT
public:
    TFrmVentaTar(TDatos &datos, TCuentaActual cuenta, QWidget *parent = nullptr);
    ~TFrmVentaTar() override;

    const LanguageFile &traductor() const { return m_traductor; }
    // Adds a line given as a language key (as the opening action does).
    void anadir_texto(const QString &clave);
    QStringList lineas() const;
    // A procedure is running on the worker.
    bool trabajando() const;

    QTreeWidget *TreeViewprogreso = nullptr;
    QWidget *Panel_3 = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    QWidget *Panel_4 = nullptr;
    QPushButton *BtnGrabar_tar_per = nullptr;
    QPushButton *BtnCancel_tar_per = nullptr;
    QTimer *TimerTarjeta2 = nullptr;
    QTimer *TimerTarjeta3 = nullptr;
    QString login_leido;

    void done(int r) override;

signals:
    // A procedure ended (its last line is in).
    void procesoTerminado();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void TimerTarjeta2Timer();
    void TimerTarjeta3Timer();
    void BtnOKClick();
    void BtnGrabar_tar_perClick();
    void BtnSalirClick();
    void FormDestroy();

    void Proceso_LeerTarjeta_per();
    void Proceso_ComprobarTarjeta_per();
    void Proceso_Grabar_per();

    // Starts the worker on a procedure (one at a time).
    void iniciar(std::function<void()> proceso);
    void esperar_trabajo();
    // Runs f on the window thread; from the worker, waits until it ran.
    void en_ventana(const std::function<void()> &f);

    // TVentanaTarjeta
    void anadir_linea(const LineaTarjeta &linea) override;
    void limpiar_lineas() override;
    void habilitar_aceptar(bool si) override;
    void habilitar_grabar(bool si) override;
    void poner_login_leido(const QString &login) override;
    QString login_actual() override;
    std::optional<TFilaCuenta> leer_cuenta(const QString &login) override;
    void esperar(int ms) override;

    TDatos &m_datos;
    TCuentaActual m_cuenta;
    LanguageFile m_traductor;
    std::unique_ptr<QThread> auThread;
    std::atomic<bool> m_cerrando{false};
    bool m_mostrado = false;
};

// Opens the dialog as the account actions do: caption "consultar_per" / "grabar_per", the read
// or the write panel, the line "comprobar"; modal, freed when it closes. Returns exec()'s result.
int abrir_tarjeta_personal(TDatos &datos, TCuentaActual cuenta, bool grabar, QWidget *parent);
