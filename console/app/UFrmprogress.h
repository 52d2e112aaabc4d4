#pragma once

#include "LanguageFile.h"

#include <QWidget>

class QLabel;
class QProgressBar;

// The please-wait window of slow work: two notices and a bar (0 to 100 unless the caller
// sets another maximum). It lives as long as the main window and follows its language.
class TFrmprogress : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmprogress(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QProgressBar *ProgressBar = nullptr;

    void aplicar_textos();

private:
    LanguageFile m_traductor;
};
