#pragma once

#include "LanguageFile.h"
#include "TrabajoWol.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDatos;
class TFrmnpuestos;

// Wake-on-LAN (one station, a group or all) and MAC discovery (one station or the listed
// ones). The rows are read here before the worker starts; its results are written here.
class TFrmWol : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmWol(TDatos &datos, QWidget *parent = nullptr);
    ~TFrmWol() override;

    // The station's npuesto for a one-station run, 0 for several.
    qint32 registro = 0;
    // Wake the stations of grupo (0: all) rather than the one of registro.
    bool todos = false;
    qint64 grupo = 0;
    TTrabajoWol::Modo modo = TTrabajoWol::Modo::Descubrir;
    // Discovery of several: the stations of the content list, in its order.
    QList<qint32> numeros;
    // The open station editor, whose MAC parts a one-station discovery fills.
    QPointer<TFrmnpuestos> editor;
    ConsultaMac consulta;

    QLabel *lbl_one = nullptr;
    QLabel *lbl_all = nullptr;
    QLabel *lbl_wol_one = nullptr;
    QLabel *lbl_wol = nullptr;
    QTreeWidget *TreeView = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    void BtnOKClick();
    void BtnCancelClick();
    TTrabajoWol &trabajo() { return m_trabajo; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void resultado(int indice, qint32 npuesto, const QString &mac, bool enviado);
    void fin();
    QString texto(const char *clave) const { return m_texts.text(QLatin1String(clave)); }

    TDatos &m_datos;
    LanguageFile m_texts;
    TTrabajoWol m_trabajo;
    QTreeWidgetItem *m_arriba = nullptr;
};
