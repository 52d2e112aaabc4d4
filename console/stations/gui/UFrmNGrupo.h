#pragma once

#include "LanguageFile.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TAdministracionPuestos;

// A group's name: a new group (id_grupo 0) or a rename. OK with the same name closes as
// Cancel; a name another group has is refused.
class TFrmNGrupo : public QDialog
{
    Q_OBJECT
public:
    TFrmNGrupo(TAdministracionPuestos &admin, const QString &caption, QWidget *parent = nullptr);

    qint64 id_grupo = 0;
    QString nombre_anterior;
    QLineEdit *EditNombre = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    void BtnOKClick();

private:
    TAdministracionPuestos &m_admin;
    LanguageFile m_texts;
};
