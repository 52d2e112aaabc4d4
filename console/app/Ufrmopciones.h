#pragma once

#include "AjustesOpciones.h"
#include "CorreoAvisos.h"
#include "LanguageFile.h"
#include "Recibos.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QButtonGroup;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class Report;
class TDatos;
class TIconosEstado;
class TListasCuentas;
class TDerechos;
class TFrmenvio;
class TFrmSMTP;

// The settings dialog: one entry of the parameters view per opening, on a working copy that OK
// and Apply write back; the home of the e-mail notices for the whole run.
class Tfrmopciones : public QDialog
{
    Q_OBJECT
public:
    Tfrmopciones(TDatos &datos, TDerechos &derechos, QWidget *parent = nullptr);
    ~Tfrmopciones() override;

    // Entries 0 to 8; false (with the refusal box when the operator has a row) when refused.
    bool comprobar_permiso_opciones(int entrada);
    // Checks the right, shows the entry's page and loads it; false when refused.
    bool preparar(int entrada, const QIcon &icono = {}, const QString &titulo = {});
    // preparar, then modal.
    void abrir(int entrada, const QIcon &icono = {}, const QString &titulo = {});

    void FormShow();
    // Saves the shown entry; false when a check refused it (the message was shown).
    bool guardar_opciones();
    void btnOKClick();
    void BtnaplicarClick();
    void btnCancelarClick();
    void ProbarClick();
    void BtnConfigClick();

    TAvisosCorreo &avisos() { return *m_avisos; }

    // Receipts on the receipt printer (the entry equal to impresoratick among the printers
    // installed at loading), under the header and footer of the settings. No choice: the box
    // "conf_imp"; a failure: its box, over caja. True when printed.
    bool imprimir_ticket_cuenta(const QString &login, const QString &password, const QString &credito,
                                QWidget *caja);
    // The account, date, time, concept, balance before, movement and balance after.
    bool imprimir_ticket_movimiento(const QStringList &campos, QWidget *caja);
    // The logged-in operator (TFrmAcceso.Usuario).
    std::function<QString()> operador;
    TAjustesOpciones &ajustes() { return m_ajustes; }
    TEfectosOpciones efectos;
    // The test's status window pauses (1500 ms; tests shorten them).
    int pausa_ms = 1500;

    EntradaOpciones entrada() const { return m_entrada; }
    bool pagina_correo() const;
    QStackedWidget *Pages1 = nullptr;
    QStackedWidget *Pages2 = nullptr;

    // Page 0
    QComboBox *siLangCombo = nullptr;
    QLineEdit *DBEdit3 = nullptr;
    QComboBox *DBComboBox1 = nullptr;
    QComboBox *ComboAlto = nullptr;
    QComboBox *ComboFont = nullptr;
    QComboBox *ComboSize = nullptr;
    QCheckBox *chk_apertura_pre = nullptr;
    QCheckBox *chk_apertura_solo_pre = nullptr;
    QComboBox *Cmb_apertura_modo = nullptr;
    QLabel *Label31 = nullptr;
    QLineEdit *dbedit_apertura_tiempo = nullptr;
    // Page 0: pictures of states 2 to 7 (ImageDesactivado .. ImageUsoLibre) and their buttons
    std::array<QLabel *, 6> imagenes{};
    std::array<QPushButton *, 6> botones_icono{};
    QPushButton *Restore = nullptr;
    // The dialog's sources of slots 0 to 7 ("file,index"; empty: built in) and pictures.
    QStringList iconos_fichero;
    std::array<QIcon, 8> iconos_dialogo;
    // The main window's state pictures, which page 0 edits (none in tests that do not ask).
    TIconosEstado *iconos_estado = nullptr;
    // The grid takes a row height and redraws its pictures (wired by the main window).
    std::function<void(int)> aplicar_rejilla;
    void ButtonIconoClick(int slot);
    void RestoreClick();
    // Page 1
    QCheckBox *op2_1 = nullptr;
    QComboBox *cmbdigitos = nullptr;
    QButtonGroup *op2_2 = nullptr;
    QLineEdit *Edit_pass = nullptr;
    QCheckBox *op2_6 = nullptr;
    QCheckBox *chk_ini_tiempo = nullptr;
    QComboBox *cmb_ini_time = nullptr;
    QCheckBox *chk_ini_copias = nullptr;
    QComboBox *cmb_ini_copias = nullptr;
    QCheckBox *chk_ini_pausar_imp = nullptr;
    QComboBox *cmb_ini_esquema = nullptr;
    QComboBox *cmb_ini_control = nullptr;
    QComboBox *cmb_ini_level = nullptr;
    QSpinBox *SpinCad_Cue = nullptr;
    QComboBox *CmbCadCue = nullptr;
    // Pages 2 to 5 and 7: lists whose rows are written at once
    TListasCuentas *listas = nullptr;   // the main window's limits and schedules
    QTreeWidget *PTListView_P5 = nullptr;
    QTreeWidget *PTListView_P6 = nullptr;
    QLabel *lbl_des = nullptr;
    QTreeWidget *DBGridbonos = nullptr;
    QTreeWidget *DBGridCopias = nullptr;
    QTreeWidget *DBGrid_Imp = nullptr;
    QPushButton *ModPrinter = nullptr;
    QPushButton *BtnResumen = nullptr;
    void cargar_esquemas();
    void cargar_limites();
    void cargar_bonos();
    void cargar_copias();
    void cargar_impresoras();
    void Btn5_1Click();
    void Btn5_2Click();
    void Btn5_3Click();
    void Btn4_1Click();
    void Btn4_2Click();
    void Btn4_3Click();
    void PTListView_P6Change();
    void Btn6_1Click();
    void Btn6_2Click();
    void Btn6_3Click();
    void Btn3_1Click();
    void Btn3_2Click();
    void Btn3_3Click();
    void AddPrinterClick();
    void ModPrinterClick();
    void DelPrinterClick();
    void BtnResumenClick();
    static int minutos_de(double horas, double minutos);
    // The printers offered by the picker and its preset (the installed ones by default).
    std::function<QStringList()> impresoras_instaladas;
    std::function<QString()> impresora_predeterminada;
    // Page 6
    QComboBox *cbPrinters = nullptr;
    QPlainTextEdit *DBRichEdit3 = nullptr;
    QPlainTextEdit *DBRichEdit4 = nullptr;
    QList<QLineEdit *> codigos;   // Edit1..Edit15
    // Page 7
    QCheckBox *chk_act_imp = nullptr;
    // Mail pages
    QLineEdit *DBEditSmtp = nullptr;
    QLineEdit *DBEditPort = nullptr;
    QLineEdit *DBEditDe = nullptr;
    QLineEdit *DBEditTo1 = nullptr;
    QLineEdit *DBEditTo2 = nullptr;
    QCheckBox *DBCheckBox1 = nullptr;
    QCheckBox *DBCheckBox2 = nullptr;
    QCheckBox *DBCheckBox3 = nullptr;
    QCheckBox *DBCheckBox4 = nullptr;
    QCheckBox *DBCheckBox6 = nullptr;
    QComboBox *cmbfrecuencia = nullptr;
    QCheckBox *chk_autentif = nullptr;
    QPushButton *BtnConfig = nullptr;
    QPushButton *Probar = nullptr;
    QPointer<TFrmenvio> frmenvio;   // the status window of the test running now

    const LanguageFile &traductor() const { return m_traductor; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool imprimir_recibo(const std::function<TRecibos::Resultado(TRecibos &, QString *)> &imprimir, QWidget *caja);
    QStringList m_instaladas;   // the printers installed at loading
    QString t(const char *clave) const;
    // The main window's font (the application's without one).
    QFont fuente_principal() const;
    void construir();
    QWidget *construir_colores();
    void construir_listas();
    // The buttons of a list page (add, modify, delete), each named as its text's key; a double
    // click in the list modifies.
    using Accion = void (Tfrmopciones::*)();
    QList<QPushButton *> botones_lista(QTreeWidget *lista, const char *anadir, Accion al_anadir, const char *modificar,
                                       Accion al_modificar, const char *borrar, Accion al_borrar);
    void marcar_textos();
    void traducir();
    void construir_impresoras(QWidget *pagina);
    void cargar_pagina_listas();
    void aplicar_iconos();
    void op2_2Click();
    void chk_ini_copiasClick();
    void Cmb_apertura_modoChange();
    void chk_autentifClick();
    void llenar_combo(QComboBox *combo, EleccionInicial eleccion, const QString &valor);

    TDatos &m_datos;
    TDerechos &m_derechos;
    LanguageFile m_traductor;
    TAjustesOpciones m_ajustes;
    TCopiaOpciones m_copia;
    EntradaOpciones m_entrada = EntradaOpciones::Generales;
    std::unique_ptr<TAvisosCorreo> m_avisos;
    std::unique_ptr<Report> informe_resumen;
};

// The test notice's status window: what the worker reports (on a failure with why), until the
// operator closes it. Escape closes it at once; a later report is dropped.
class TFrmenvio : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmenvio(QWidget *parent = nullptr);
    void resultado(ResultadoEnvio r, const QString &destinatario, const QString &motivo, int pausa_ms);
    QString texto() const;
    QPushButton *cerrar = nullptr;
    const LanguageFile &traductor() const { return m_traductor; }

signals:
    void mostrado(const QString &texto);

private:
    void mostrar(const QString &texto);
    LanguageFile m_traductor;
    QLabel *m_texto = nullptr;
};

// The SMTP log-in of setup.ini.
class TFrmSMTP : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmSMTP(QWidget *parent = nullptr);
    QLineEdit *Edit_cuenta = nullptr;
    QLineEdit *Edit_pass = nullptr;
    void cargar();
    void BtnOKClick();

private:
    LanguageFile m_traductor;
};
