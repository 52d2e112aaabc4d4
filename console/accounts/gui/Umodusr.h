#pragma once

#include "LanguageFile.h"
#include "LineasPendientes.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class Report;
class ReportDesigner;
class TCuentas;
class TDatos;
class TEdicionCuenta;
class TUsosCuenta;
class TVentanaLineaNueva;
struct TDatosCuenta;

// The account editor: a new account, an existing one, or an account's read-only sheet.
class TFrmModusr : public QDialog
{
    Q_OBJECT
public:
    // sala: the logins in use (none in a console without stations).
    TFrmModusr(TDatos &datos, TCuentas &cuentas, TUsosCuenta *sala, QWidget *parent = nullptr);
    ~TFrmModusr() override;

    // The three openers' preparations. The rights of the operator come from derecho (a column
    // of operadores: granted or not, asked silently).
    void preparar_nueva();
    // False when the account is not there.
    bool preparar_modificacion(const QString &login, const std::function<bool(const QString &)> &derecho);
    bool preparar_ficha(const QString &login);

    // The top-ups of an existing account (the main window's, with their rights) and the
    // rights asked before a new account's pending lines.
    std::function<void()> credito_tiempo;
    std::function<void()> credito_copias;
    std::function<bool(uint)> permiso;
    // A right of the operator, asked silently: the season ticket carries the password only
    // with IMPLOGPAS, as every printed credential.
    std::function<bool(const QString &)> derecho;

    QTabWidget *PageControl;
    QWidget *TabGeneral;
    QTabWidget *PageControlGeneral;
    QWidget *TabGestion;
    QLineEdit *EDITCUENTA;
    QLineEdit *EditPass1;
    QLineEdit *Editpass2;
    QCheckBox *CheckBoxcamcon1;
    QCheckBox *Checkboxnocam1;
    QCheckBox *CheckBoxDesact1;
    QGroupBox *GroupFoto;
    QLabel *Img;
    QPushButton *btnadd;
    QPushButton *btnmod;
    QPushButton *btndel;
    QLineEdit *editnombre;
    QDateEdit *Datealta;
    QDateEdit *Dateultima;
    QDateEdit *Dateedad;
    QLabel *EditEdad;
    QLineEdit *Editdir;
    QLineEdit *Edittelf;
    QLineEdit *EditDNI;
    QLineEdit *EditCP;
    QLineEdit *EditProvincia;
    QLineEdit *Editlocalidad;
    QLineEdit *EditMail;
    QPushButton *btnemail;
    QPlainTextEdit *DBMemo;
    QCheckBox *chk_bloquear;
    QLineEdit *Edittiempo;
    QPushButton *btntiempo;
    QLabel *LabelLimites;
    QComboBox *cmb_limites;
    QLabel *LabelEsquema;
    QComboBox *cmb_esquema;
    QCheckBox *Chk_Impresiones;
    QLineEdit *EditCopias;
    QPushButton *BtnCopias;
    QCheckBox *chk_pausar_impresiones;
    QLabel *LabelLevel;
    QComboBox *cmb_level;
    QPushButton *Btndesign;
    QPushButton *Btnseason;
    QPushButton *BtnAceptar;
    QPushButton *BtnCancelar;

    QString login_inicial;
    QString ruta_foto;
    bool solo_lectura = false;
    bool es_nueva = false;
    bool es_modificacion = false;
    QList<elementot> lineas_tiempo;
    QList<elementoc> lineas_copias;
    // The season ticket of the last preview or design.
    std::unique_ptr<Report> informe_carnet;

    // The one season-ticket template of the console, in the reports folder.
    static QString plantilla_carnet();
    // The season ticket filled from the fields, laid out; nullptr with error.
    std::unique_ptr<Report> construir_carnet(QString *error);

    void BtnAceptarClick();
    void BtnCancelarClick();
    void CheckBoxcamcon1Click();
    void Checkboxnocam1Click();
    void chk_bloquearClick();
    void Chk_ImpresionesClick();
    void btntiempoClick();
    void BtnCopiasClick();
    void btnaddClick();
    void btnmodClick();
    void btndelClick();
    void btnemailClick();
    void DateedadChange();
    void BtnseasonClick();
    void BtndesignClick();
    // The designer's create-component hook: the name a new component takes.
    QString ppDesignerCreateComponent(ReportDesigner &designer, const QString &tipo, const QString &generado);
    void FormShow();
    void FormClose();

    QString t(const char *clave) const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void crear();
    void aplicar_textos();
    void llenar_elecciones();
    void sombrear(QWidget *w, bool activo);
    void cargar_foto(const QString &ruta);
    bool leer_cuenta(const QString &login, TDatosCuenta &c);
    void valores(TDatosCuenta &c) const;
    void aviso(const char *clave, bool advertencia = false);
    // The time or print credit button: an existing account's top-up runs (credito); true when a
    // new account's pending line is to be filled, which needs the sale's right (derecho).
    bool linea_pendiente(const std::function<void()> &credito, uint derecho);
    // A new account's pending line filled in its window over the editor; saldo: the pending
    // balance it shows first, campo: the editor's field that shows the balance after it.
    void abrir_linea(TVentanaLineaNueva &ventana, const QString &saldo, QLineEdit *campo);

    LanguageFile m_traductor;
    TDatos &m_datos;
    TCuentas &m_cuentas;
    TUsosCuenta *m_sala;
    std::unique_ptr<TEdicionCuenta> m_edicion;
    QList<QPair<QWidget *, const char *>> m_textos;
};
