#pragma once

#include "LanguageFile.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The viewer password prompt. The caller reads `password` after an accepted exec().
class TFrmPass : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmPass(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *password = nullptr;
    QPushButton *Accept = nullptr;
    QPushButton *Cancel = nullptr;

public slots:
    void AcceptClick();
    void CancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();

    LanguageFile m_texts;
};
