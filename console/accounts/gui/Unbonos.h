#pragma once

#include "Catalogos.h"
#include "LanguageFile.h"
#include "Umdatos.h"

#include <QDialog>

class Database;
class QLineEdit;
class QSpinBox;

// The time-voucher editor: it collects and checks one row of bonos; the opener writes it.
class TFrmnbonos : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmnbonos(Database &db, QWidget *parent = nullptr);

    QLineEdit *EditCodigo;
    QLineEdit *EditDescripcion;
    QSpinBox *Spinhoras;
    QSpinBox *spinminutos;

    void BtnAceptarClick();

private:
    Database &m_db;
    LanguageFile m_traductor;
};

// Opens the editor preset with bono (code and description editable for a new voucher only);
// on OK bono holds the code, description and minutes typed.
bool editar_bono(QWidget *parent, Database &db, TBono &bono, bool nuevo);
