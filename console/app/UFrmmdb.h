#pragma once

#include "LanguageFile.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;

// The database picker: the "*.mdb" files of a folder; OK only with a file selected.
class TFrmmdb : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmmdb(QWidget *parent = nullptr);

    void poner_carpeta(const QString &carpeta);
    QString seleccionado() const;

    QListWidget *PTShellList = nullptr;
    QComboBox *carpetas = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

private:
    void BtnOKClick();

    LanguageFile m_texts;
};
