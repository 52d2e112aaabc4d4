#pragma once

#include "LanguageFile.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// The swap of a station's use onto another: the targets in a list, the first free one selected
// (the first of all when none is free). With no target the caller shows "NoPuestos" instead.
class TFrmIntercPuestos : public QDialog
{
    Q_OBJECT
public:
    TFrmIntercPuestos(qint32 origen, const QList<qint32> &destinos, QWidget *parent = nullptr,
                      const QList<qint32> &libres = {});

    QLabel *lbl_msg = nullptr;
    QLabel *Image1 = nullptr;
    QComboBox *ComboBox2 = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    // The chosen target's number.
    qint32 destino() const;
    // The texts of this dialog's language file.
    static QString texto(const char *clave);
};
