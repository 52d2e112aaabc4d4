#pragma once

#include "LanguageFile.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The database password prompt, shown when the database refuses the stored password.
// On OK the typed text is in *pass_bd.
class TFrmPassword : public QDialog
{
    Q_OBJECT
public:
    TFrmPassword(QString *pass_bd, const QFont &font, QWidget *parent = nullptr);

    QLineEdit *Edit2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void aplicarIdioma();
    void AceptarClick();

    QString *m_pass_bd;
    LanguageFile m_texts;
    QLabel *m_label1 = nullptr;
    QLabel *m_label2 = nullptr;
    QPushButton *m_aceptar = nullptr;
    QPushButton *m_cancelar = nullptr;
};
