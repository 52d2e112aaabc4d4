#pragma once

#include "Catalogos.h"
#include "LanguageFile.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;

// The time-limit editor: it collects and checks one row of limites; the opener writes it.
class Tfrmntarfija : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrmntarfija(QWidget *parent = nullptr);

    void poner(const TLimite &limite);
    TLimite leer() const;

    QLineEdit *Edit1;
    QTabWidget *PageControl;
    QWidget *TabGlobales;
    QWidget *TabDias;
    QSpinBox *Spin_h_m;
    QSpinBox *Spin_m_m;
    QSpinBox *Spin_h_s;
    QSpinBox *Spin_m_s;
    QCheckBox *Chk_lim_dia;
    QSpinBox *Spin_h_d[7];
    QSpinBox *Spin_m_d[7];

    void BtnAceptarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    LanguageFile m_traductor;
};

// Opens the editor preset with limite; on OK limite holds what was typed.
bool editar_limite(QWidget *parent, TLimite &limite);
