#pragma once

#include "Franjas.h"
#include "LanguageFile.h"

#include <QDialog>

class Database;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTreeWidget;

// The access schedule editor: the schedule's name and its bands per weekday. Every band
// change is written at once, whatever the editor's result.
class TFrmRates : public QDialog
{
    Q_OBJECT
public:
    TFrmRates(Database &db, qint64 id_esq, QWidget *parent = nullptr);

    QLineEdit *Edit_esquema;
    QTabBar *TabDays;
    QTreeWidget *PTListView_P8;
    QPushButton *BtnAnadir;
    QPushButton *BtnModificar;
    QPushButton *BtnBorrar;
    QPushButton *BtnCopiar;
    QPushButton *BtnPegar;

    int dia() const;
    void mostrar_franjas_dia();
    void anadir();
    void modificar();
    void borrar();
    void copiar();
    void pegar();
    void BtnAceptarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    qint64 seleccionada() const;
    void hecho(bool ok);

    TFranjasEsquema m_franjas;
    LanguageFile m_traductor;
};

// Opens the editor on schedule id_esq with nombre preset; on OK nombre holds the name typed.
bool editar_esquema(QWidget *parent, Database &db, qint64 id_esq, QString &nombre);
