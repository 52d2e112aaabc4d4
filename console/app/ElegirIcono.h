#pragma once

#include "LanguageFile.h"

#include <QDialog>

class QLineEdit;
class QListWidget;

// The icon chooser: a picture file and one of its images.
class TFrmElegirIcono : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmElegirIcono(QWidget *parent = nullptr);

    QLineEdit *EditFichero;
    QListWidget *ListaIconos;

    // Shows the images of the file (the index preset when it has one).
    void poner(const QString &fichero, int indice = 0);
    QString fichero() const;
    int indice() const;

private:
    void examinar();
    LanguageFile m_traductor;
    QString m_listado;   // the file whose images are listed
};
