/*
 * Opens the platform file chooser unless a test has queued an answer, which is returned once
 * instead and then dropped.
 */
#include "FileDialog.h"

#include <QFileDialog>

#include <optional>

namespace {
std::optional<QString> nextFileName;
}

namespace FileDialog {

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter)
{
    if (nextFileName) {
        const QString answer = *nextFileName;
        // Cleared so that only the next chooser is answered.
        nextFileName.reset();
        return answer;
    }
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

void setNextFileName(const QString &path)
{
    nextFileName = path;
}

} // namespace FileDialog
