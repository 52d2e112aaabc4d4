#pragma once

#include "BusquedaCuentas.h"
#include "LanguageFile.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TModeloCuentas;
class TRejillaCuentas;

// The account search: filters the accounts grid's rows while the operator types; the account
// chosen in its grid becomes the current one.
class TFrmbusqcue : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmbusqcue(TModeloCuentas &cuentas, QWidget *parent = nullptr);

    QComboBox *cmb_1;
    QComboBox *cmb_2;
    QLineEdit *Editfiltro;
    QTableView *DBGridCuentas;
    QPushButton *BtnAceptar;
    QPushButton *BtnCancelar;

    void EditfiltroChange();
    // The login of the search grid's current row; empty when it shows none.
    QString login_actual() const;
    TFiltroCuentas &filtro() { return m_filtro; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void showEvent(QShowEvent *event) override;

private:
    TFiltroCuentas m_filtro;
    LanguageFile m_traductor;
};

// Opens the search over the grid's rows; the grid then goes to the account chosen (OK) or
// back to the one that was current (Cancel).
void buscar_cuenta(QWidget *parent, TRejillaCuentas &rejilla);
