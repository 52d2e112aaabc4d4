#pragma once

#include <QString>

class QWidget;

// File choosers go through here, so that tests can answer them.
namespace FileDialog {

// The chosen file's full path, or an empty text on Cancel.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder,
                        const QString &filter);

// Test seam: the next chooser returns this at once (an empty text answers Cancel).
void setNextFileName(const QString &path);

} // namespace FileDialog
