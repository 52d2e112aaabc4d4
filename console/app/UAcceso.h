#pragma once

#include "Database.h"
#include "LanguageFile.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenuBar;
class QToolButton;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDatos;
class TFrmprogress;

// The login window: opens the working database at start (recovering from a missing file,
// sending an older database to the upgrade, asking for a refused password), then logs an
// operator in. Shown again later for an operator change.
class TFrmAcceso : public QDialog
{
    Q_OBJECT
public:
    TFrmAcceso(TDatos &datos, QString *pass_bd, QWidget *parent = nullptr);

    // Anterior: a database of the older engine, which only the upgrade can take.
    enum class Apertura { Abierta, Anterior, Fallida, Terminar };
    Apertura abrir_base_datos(const QString &nombre);

    // The start: opens the database named in Config.ini and shows the panel that follows.
    void iniciar();
    // Fills the operator list and shows the login panel.
    void mostrar_login();

    QString Usuario() const { return m_usuario; }
    QString fichero_bd;
    bool modo_cambio_operador = false;

    // The program must end (Cancel in the password prompt).
    bool terminar() const { return m_terminar; }

    // Panels, one visible at a time.
    QWidget *Panel1 = nullptr;         // database tools (operator ADMIN)
    QWidget *Panel2 = nullptr;         // login
    QWidget *Panel3 = nullptr;         // upgrade
    QWidget *Panelerror_0 = nullptr;   // missing database
    QWidget *panelVisible() const;

    QListWidget *ListView = nullptr;
    QListWidget *OPListView = nullptr;
    QLineEdit *Editpass = nullptr;
    QLabel *lblmdb = nullptr;
    QLabel *lblruta = nullptr;
    QButtonGroup *Opciones = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *Btnsig = nullptr;
    QPushButton *BtnAc = nullptr;
    QPushButton *BtnSig1 = nullptr;
    QPushButton *Btnerror1 = nullptr;

    QMenuBar *menu = nullptr;          // attached only while the tools panel shows
    QToolButton *Image2 = nullptr;
    QLabel *lblsize = nullptr;         // size of the file chosen in the tools list

    void btnOKClick();
    void BtnsigClick();
    void Btnerror1Click();

    // Database maintenance (tools panel and its menu, upgrade panel).
    void SeleccionarOtraBD();
    void Actualizardesde40proClick();
    void CompactarReparar();
    void Replica();
    void Image2Click();
    void BtnAcClick();
    void BtnSig1Click();
    QString detectar_version_bd();
    bool compactar_fichero_bd(const QString &passOrigen, const QString &passDestino, const QString &nombre);
    bool compactar_con_jet(const QString &origen, const QString &destino, const QString &passOrigen,
                           const QString &passDestino);
    QTreeWidget *progresoActualizacion() const { return m_progreso; }

    // The please-wait window over the slow tools (the main window's; one of its own when none
    // is given).
    void poner_progreso(TFrmprogress *progreso) { m_ventanaProgreso = progreso; }
    TFrmprogress *progreso();

    // Refused while the database is being opened.
    void reject() override;

signals:
    void operadorCambiado();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *crearPanelHerramientas();
    QWidget *crearPanelLogin();
    QWidget *crearPanelActualizar();
    QWidget *crearPanelError();
    QPushButton *botonCancelar(QWidget *parent);
    void aplicarIdioma();
    void mostrarPanel(QWidget *panel);
    Database::OpenResult conectar(const QString &nombre);
    void decidir_tras_abrir();
    bool poner_al_dia();
    void mostrar_error(const QString &nombre);
    void mostrar_actualizacion(const QString &nombre, bool desdeHerramientas);
    void mostrar_herramientas();
    void filtrarHerramientas(const QString &nombre);
    void abrir_elegida(const QString &nombre);
    QString texto(const char *key) const;
    QMenuBar *crearMenu();
    // The selected row of the tools list (the only one when there is one); nullptr when none.
    QListWidgetItem *fila_herramientas();
    // The selected file of the tools list; empty when none.
    QString elegida_herramientas();
    // A file picked in the database folder; none when the picker was cancelled.
    std::optional<QString> elegir_de_carpeta();
    // A database picked from carpeta and copied into the database folder: its name there; empty
    // when none was picked or it could not be copied (said so).
    QString importar_bd(const QString &carpeta);
    // The database to open from now on; false, with the error panel shown, when it is not there.
    bool poner_fichero_bd(const QString &nombre);
    // Opens nombre from the tools: true when it opened; an older database goes to the upgrade
    // panel instead.
    bool abrir_desde_herramientas(const QString &nombre);
    void refrescar_tamano();
    // A line of the upgrade tree (under padre, or at the top), its whole text also as its tip.
    QTreeWidgetItem *linea_actualizacion(QTreeWidgetItem *padre, const QString &texto);

    TDatos &m_datos;
    QString *m_pass_bd;
    LanguageFile m_texts;
    QString m_usuario;
    bool m_terminar = false;
    bool m_abriendo = false;
    bool m_actualizarDesdeHerramientas = false;
    bool m_bdPresente = false;   // the database of the error panel is there but did not open
    QStackedWidget *m_paneles = nullptr;
    QTreeWidget *m_progreso = nullptr;
    QLabel *m_tituloLogin = nullptr;
    QLabel *m_etiquetaPass = nullptr;
    QLabel *m_tituloHerramientas = nullptr;
    QLabel *m_tituloActualizar = nullptr;
    QLabel *m_tituloError = nullptr;
    QString m_nombreActualizar;   // the file on the upgrade panel
    TFrmprogress *m_ventanaProgreso = nullptr;
};
