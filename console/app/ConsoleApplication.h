#pragma once

#include <QApplication>

// The console's application object. No exception crosses the event loop: one that reaches
// notify() is shown in the default error box and the loop goes on.
class ConsoleApplication : public QApplication
{
    Q_OBJECT
public:
    ConsoleApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
