#pragma once

#include <QDialog>

class QLabel;

// The notice shown for a moment after a successful compaction.
class TFrminfo : public QDialog
{
    Q_OBJECT
public:
    explicit TFrminfo(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;

    // Shows the notice without waiting, lets the events run for ms milliseconds and frees it.
    static void mostrar(QWidget *parent, int ms = 1500);
};
