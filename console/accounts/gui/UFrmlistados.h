#pragma once

#include "InformesActividad.h"
#include "LanguageFile.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class Report;
class ReportViewer;
class TDatos;
class TFrmprogress;
class TPBReorderListBox;

// The reports dialog: six reports, an option page each, a preview inside the dialog, printing
// and the template designer.
class TFrmlistados : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmlistados(TDatos &datos, QWidget *parent = nullptr);
    ~TFrmlistados() override;

    // The operator's login name as typed; the report rights match it with its letter case.
    QString operador;

    // The data files of this dialog's activity-log reports (removed when it closes).
    QStringList ficheros_datos() const { return m_ficheros; }
    Report *informe() const { return m_informe.get(); }
    ReportViewer *viewer() const { return m_viewer; }

    // Fills Tab2CmbPuestos; selects the item of position indice (0 to 5, else 0).
    void preparar(const QStringList &puestos, int indice);

    void mostrar_pagina();
    bool comprobar_permiso_informe(int codigo);
    // The kind of the active option page (0: none).
    int tipo_activo() const;

public slots:
    void PTImageComboChange();
    void Tab2OpcionesClick();
    void Tab5OpcionesClick();
    void BtnPreviewClick();
    void BtnPrintClick();
    void ViewerPageChange();

protected:
    void done(int result) override;

private:
    void crear_controles();
    QWidget *pagina(const QString &nombre);
    QDateEdit *fecha(const QString &nombre);
    QWidget *radios(const QString &nombre, const QStringList &textos, QButtonGroup **grupo);
    QString L(const char *clave) const;
    // The report of a kind, laid out when paginar; nullptr with the error, or stopped or
    // refused (callar: no box). anterior, the report it replaces, is freed on the way.
    std::unique_ptr<Report> construir(int tipo, bool paginar, std::unique_ptr<Report> anterior, QString *error,
                                      bool *callar);
    TFrmprogress *progreso();
    void disenar();
    void aplicar_zoom_texto();
    void ir_a_pagina_texto();
    void ocupado(bool si);

    TDatos &m_datos;
    LanguageFile m_traductor;
    std::unique_ptr<Report> m_informe;
    QStringList m_ficheros;
    bool m_cerrando = false;   // the report is being freed as the dialog closes

    QComboBox *PTImageCombo = nullptr;
    QStackedWidget *m_paginas = nullptr;
    QDateEdit *Tab2DateTime1 = nullptr, *Tab2DateTime2 = nullptr;
    QButtonGroup *Tab2Opciones = nullptr;
    QComboBox *Tab2CmbPuestos = nullptr;
    QButtonGroup *Tab3Opciones = nullptr;
    TPBReorderListBox *PBReorderListBox = nullptr;
    QDateEdit *Tab5DateTime1 = nullptr, *Tab5DateTime2 = nullptr;
    QButtonGroup *Tab5Opciones = nullptr;
    QComboBox *Tab5CmbCuentas = nullptr;
    QComboBox *Tab5cmbMovimientos = nullptr;
    QLabel *Label45 = nullptr;
    QDateEdit *Tab11DateTime1 = nullptr, *Tab11DateTime2 = nullptr;
    QButtonGroup *Tab11Opciones = nullptr;
    QDateEdit *Tab12DateTime1 = nullptr, *Tab12DateTime2 = nullptr;
    QComboBox *Tab12CmbOrden = nullptr;
    QPushButton *BtnPreview = nullptr, *BtnTemplate = nullptr, *BtnPrint = nullptr, *BtnSalir = nullptr;
    ReportViewer *m_viewer = nullptr;
    QLineEdit *mskPreviewPercentage = nullptr, *mskPreviewPage = nullptr;
    QToolButton *spbPreviewWhole = nullptr;
    QToolButton *BtnFirst = nullptr, *BtnPrevious = nullptr, *BtnNext = nullptr, *BtnLast = nullptr;
};

// The main window's opener: the dialog over the list position chosen (-1: none), modal.
void mostrar_listados(TDatos &datos, const QString &operador, int indice, QWidget *parent);
