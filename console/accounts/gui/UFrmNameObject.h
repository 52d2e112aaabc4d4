#pragma once

#include "LanguageFile.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

// The naming dialog the designers show when a component is dropped on a template, so that it
// gets one of the agreed names: the caller fills cmbopciones and Edit1; on OK the component
// takes Edit1's text.
class TFrmNameObject : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmNameObject(QWidget *parent = nullptr);

    QComboBox *cmbopciones;
    QLineEdit *Edit1;

    // Offers the names not yet borne (compared in upper case), the first preset; with none
    // left the list is disabled and the generated name stays.
    void ofrecer(const QStringList &nombres, const QStringList &colocados, const QString &generado);

private:
    LanguageFile m_traductor;
};

// The create-component hook of a designer: for a label, the naming dialog over the agreed
// names; any other kind keeps its generated name.
QString nombrar_componente(QWidget *parent, const QString &tipo, const QString &generado,
                           const QStringList &nombres, const QStringList &colocados);
