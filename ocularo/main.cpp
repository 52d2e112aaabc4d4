#include "UFrmMain.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char **argv)
{
    // The station's words are counted as the program got them; the toolkit sees none of them.
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    char programName[] = "Ocularo";
    char *toolkitArgv[] = {argc > 0 ? argv[0] : programName, nullptr};
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, toolkitArgv);

    QPointer<TFrmMainOcularo> window = new TFrmMainOcularo(words);
    if (window->ending()) {
        delete window;
        return 0;
    }
    window->show();
    const int result = app.exec();
    delete window;   // freed on closing, unless the loop ended first
    return result;
}
