#pragma once

#include "LanguageFile.h"

#include <QDialog>

class QLabel;

// The about box: the start picture, the program's labels and its version in the caption. A
// click on the picture or Escape closes it.
class TFrmAcercade : public QDialog
{
    Q_OBJECT
public:
    // texto_version: the main window's version text; fuente: the main window's font.
    TFrmAcercade(const QString &texto_version, const QFont &fuente, QWidget *parent = nullptr);

    QLabel *Image = nullptr;
    QLabel *lbl_info = nullptr;
    QLabel *lbl_version = nullptr;
    QLabel *lbl_program = nullptr;
    QLabel *lbl_comp = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    LanguageFile m_traductor;
    QString m_texto_version;
};
