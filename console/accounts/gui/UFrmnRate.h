#pragma once

#include "LanguageFile.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QTimeEdit;
class TFranjasEsquema;

// One band of a schedule: a new band's end (editable), or an existing band's start and end
// shown with its access to change.
class TFrmnRate : public QDialog
{
    Q_OBJECT
public:
    // franjas and dia: where a new end must not be taken yet.
    TFrmnRate(TFranjasEsquema &franjas, int dia, QWidget *parent = nullptr);

    void mostrar_nueva();
    void mostrar_existente(int inicio, int fin, int acceso);

    QLabel *Label_Fin;
    QLabel *Label_From;
    QLabel *Label_To;
    QTimeEdit *DateTimePicker1;
    QTimeEdit *DateTimePicker2;
    QComboBox *cmb_options;

    // Seconds of the day of DateTimePicker2.
    int fin() const;
    void BtnAceptarClick();

private:
    TFranjasEsquema &m_franjas;
    int m_dia;
    LanguageFile m_traductor;
};
