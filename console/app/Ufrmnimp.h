#pragma once

#include "LanguageFile.h"

#include <QDialog>

class Database;
class QComboBox;

// The picker of a monitored printer: a new one from the installed printers, or the name of
// the row being modified, shown and not editable.
class Tfrmnimp : public QDialog
{
    Q_OBJECT
public:
    Tfrmnimp(Database &db, QWidget *parent = nullptr);

    QComboBox *cbPrinters;

    // Installed printers, the default one selected, the combo enabled.
    void nueva(const QStringList &instaladas, const QString &predeterminada);
    // Only the row's name, selected and disabled.
    void existente(const QString &nombre);

    void BtnOKClick();

private:
    Database &m_db;
    LanguageFile m_traductor;
};
