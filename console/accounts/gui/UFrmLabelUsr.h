#pragma once

#include "LanguageFile.h"
#include "Report.h"

#include <QDialog>

#include <memory>

class QComboBox;
class TDatos;

// Self-adhesive labels for a range of accounts from the template labels.rtm, and the
// designer on that template. The labels' texts are not data fields: each agreed label name is
// filled from the current account row while the report runs.
class TFrmLabelUsr : public QDialog
{
    Q_OBJECT
public:
    // rows: the opener's accounts query; columna: its sort column ("LOGIN" or "NOMBRE"),
    // which both range choices list.
    TFrmLabelUsr(std::shared_ptr<QueryPipeline> filas, const QString &columna, QWidget *parent = nullptr);
    ~TFrmLabelUsr() override;

    // The agreed label names and the columns they show.
    static const QList<std::pair<QString, QString>> &etiquetas();

    QComboBox *DBLookupComboBox1;
    QComboBox *DBLookupComboBox2;

    // The labels report of the chosen range, laid out; nullptr with error.
    std::unique_ptr<Report> construir_informe(QString *error);
    void BtnPreviewClick();
    void BtnDisenarClick();

private:
    std::shared_ptr<QueryPipeline> m_filas;
    QString m_columna;
    LanguageFile m_traductor;
    std::unique_ptr<Report> m_informe;
};

// The labels opener's part after its right: the accounts query (by login or by name) and the
// dialog, modal.
void mostrar_etiquetas(TDatos &datos, bool por_nombre, QWidget *parent);
