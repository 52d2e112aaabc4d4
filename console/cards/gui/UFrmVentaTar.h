#pragma once

#include "CuentaActual.h"
#include "LanguageFile.h"
#include "VentanaTarjeta.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTimer;
class TProcesosC3;
class TProcesosTarjeta;
class TTrabajoTarjeta;
class QTreeWidget;
class QWidget;
class TDatos;

// The personal-card dialog: writes the accounts grid's current account onto a personal card
// (Panel_4) or reads a card and moves the grid to its account (Panel_3). The reader is probed
// when the dialog is created; each card procedure runs on the worker, and its lines, button
// changes and database reads are made here on the window thread, in order, while the worker
// waits. Closing while a procedure runs cancels it: the dialog closes within a moment even when
// the card never answers (the worker is then let go with its card object).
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

    // The procedure over the card object, run on the worker (the object given up when the
    // worker is let go is the one it started with).
    using ProcesoTarjeta = void (TProcesosTarjeta::*)();
    std::function<void(TVentanaTarjeta &)> con_tarjeta(ProcesoTarjeta proceso) const;
    // Starts the procedure over C3LTC32 or over the card object, whichever drives the reader;
    // false when neither does.
    using ProcesoC3 = void (TProcesosC3::*)();
    bool iniciar_proceso(ProcesoC3 c3, ProcesoTarjeta tarjeta);

    // Starts the worker on a procedure (one at a time).
    void iniciar(std::function<void(TVentanaTarjeta &)> proceso);
    // Stops a running procedure; what it holds is let go when the card does not answer.
    void detener_trabajo();

    // TVentanaTarjeta, on the window thread (the worker reaches it through auThread)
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
    TTrabajoTarjeta *auThread = nullptr;
    bool m_cerrando = false;
    bool m_mostrado = false;
};

// Opens the dialog as the account actions do: caption "consultar_per" / "grabar_per", the read
// or the write panel, the line "comprobar"; modal, freed when it closes. Returns exec()'s result.
int abrir_tarjeta_personal(TDatos &datos, TCuentaActual cuenta, bool grabar, QWidget *parent);
