#pragma once

#include "LanguageFile.h"

#include <QDialog>
#include <QObject>

#include <functional>

class Database;
class QLineEdit;
class QListWidget;
class QPushButton;
class TContenido;
class TRegistroAcciones;

// The operator dialog: name, password twice and the rights list.
class TFrmmenus : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmmenus(Database &db, QWidget *parent = nullptr);

    QLineEdit *EditOperador;
    QLineEdit *EditPass1;
    QLineEdit *EditPass2;
    QListWidget *ListView;
    QPushButton *Btn_sel;
    QPushButton *ButtonBorrar;
    QPushButton *btnOK;
    QPushButton *btnCancelar;

    // The 39 rights items, ticked as given (none: all unticked).
    void poner_derechos(const QList<bool> &derechos);
    // ADMIN's list: one item, no check boxes, the tick buttons off.
    void poner_admin();
    QList<bool> derechos() const;

    void btnOKClick();
    void Btn_selClick();
    void ButtonBorrarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Database &m_db;
    LanguageFile m_traductor;
};

// The operators view's actions: add, edit and delete an operator, for ADMIN only.
class TAccionesOperadores : public QObject
{
    Q_OBJECT
public:
    // usuario: the name the operator logged in with; traductor: the main window's texts.
    TAccionesOperadores(Database &db, TContenido &contenido, const LanguageFile &traductor,
                        std::function<QString()> usuario, QWidget *ventana);

    void registrar(TRegistroAcciones &registro);

    void nuevo_operador();
    void editar_permisos_operador();
    void eliminar_operador();

private:
    bool es_admin();
    qint64 seleccionado() const;
    void refrescar();
    void enfocar();

    Database &m_db;
    TContenido &m_contenido;
    const LanguageFile &m_traductor;
    std::function<QString()> m_usuario;
    QWidget *m_ventana;
};
