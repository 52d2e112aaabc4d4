#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message box of the console goes through here, so that tests can see and answer them.
namespace MessageBox {

enum class Icon { None, Information, Warning, Error, Question };

// Shows a modal box and returns the button pressed. Its buttons are labelled in the active
// language and its text is shown as plain text.
QMessageBox::StandardButton show(QWidget *parent, const QString &caption, const QString &text,
                                 Icon icon,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// Test seam: while set, boxes are not shown; the answerer gets each one and returns the button.
struct Shown {
    QString caption;
    QString text;
    Icon icon;
};
using Answerer = std::function<QMessageBox::StandardButton(const Shown &)>;
void setAnswerer(Answerer answerer);   // an empty function restores real boxes

} // namespace MessageBox
