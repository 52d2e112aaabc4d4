#pragma once

#include "Catalogos.h"
#include "LanguageFile.h"

#include <QDialog>

class Database;
class QLineEdit;
class QSpinBox;

// The print-pack editor: it collects and checks one row of copias; the opener writes it.
class TFrmnCopias : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmnCopias(Database &db, QWidget *parent = nullptr);

    QLineEdit *EditCodigo;
    QLineEdit *EditDescripcion;
    QSpinBox *DBEditCopias;   // not checked

    void BtnAceptarClick();

private:
    Database &m_db;
    LanguageFile m_traductor;
};

// Opens the editor preset with copia (code and description editable for a new pack only);
// on OK copia holds what was typed.
bool editar_copia(QWidget *parent, Database &db, TCopia &copia, bool nuevo);
