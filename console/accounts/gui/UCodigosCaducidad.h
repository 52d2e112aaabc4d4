#pragma once

#include "LanguageFile.h"

#include <QDialog>

#include <functional>

class Database;
class QCheckBox;
class QComboBox;
class QDateEdit;
class TDatos;

// The purge of idle accounts: those created, or last used, before the date chosen, unless
// one of them is in use on a station.
class TFrmCodigoscaducidad : public QDialog
{
    Q_OBJECT
public:
    // en_uso: whether a login is in use on a station; releer: the accounts grid read again.
    TFrmCodigoscaducidad(Database &db, std::function<bool(const QString &)> en_uso,
                         std::function<void()> releer, QWidget *parent = nullptr);

    QDateEdit *DateTimePicker1;
    QComboBox *CmbEliminar;
    QCheckBox *Check2;

    void BtnAceptarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Database &m_db;
    std::function<bool(const QString &)> m_en_uso;
    std::function<void()> m_releer;
    LanguageFile m_traductor;
};

// The opener: caption, date today minus dias_cad_cue, the two criteria with the one of
// cad_cue chosen (0 by creation, else by last use).
void eliminar_cuentas_caducadas(QWidget *parent, TDatos &datos, std::function<bool(const QString &)> en_uso,
                                std::function<void()> releer);
