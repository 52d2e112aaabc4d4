/*
 * Shows modal message boxes, or hands each one to a test's answerer instead. While an answerer is
 * set, show() returns its answer without building a box. Otherwise it turns the text's line breaks
 * into plain newlines, maps the icon and relabels the standard buttons the box holds from the
 * MessageBox language file. It then returns the button pressed.
 */
#include "MessageBox.h"

#include "LanguageFile.h"

#include <QAbstractButton>

namespace {
MessageBox::Answerer answerer;

QMessageBox::Icon toQt(MessageBox::Icon icon)
{
    switch (icon) {
    case MessageBox::Icon::Information: return QMessageBox::Information;
    case MessageBox::Icon::Warning: return QMessageBox::Warning;
    case MessageBox::Icon::Error: return QMessageBox::Critical;
    case MessageBox::Icon::Question: return QMessageBox::Question;
    // None, and any value outside the enum, falls through to no icon.
    case MessageBox::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

namespace MessageBox {

QMessageBox::StandardButton show(QWidget *parent, const QString &caption, const QString &text,
                                 Icon icon, QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton)
{
    if (answerer)
        return answerer(Shown{caption, text, icon});
    // Texts keep the console's CR line breaks; the box shows them as lines.
    QString shown = text;
    // CRLF pairs are replaced first; otherwise each pair would become two line breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(toQt(icon), caption, shown, buttons, parent);
    // Names and logins are shown as typed, never as markup.
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const LanguageFile textos(QStringLiteral("MessageBox"));
    const std::pair<QMessageBox::StandardButton, const char *> rotulos[] = {
        {QMessageBox::Yes, "Si"}, {QMessageBox::No, "No"}, {QMessageBox::Ok, "Aceptar"},
        {QMessageBox::Cancel, "Cancelar"}};
    // Buttons the box was not given return null and keep Qt's label.
    for (const auto &[boton, clave] : rotulos) {
        if (QAbstractButton *b = box.button(boton))
            b->setText(textos.text(QLatin1String(clave)));
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void setAnswerer(Answerer a)
{
    answerer = std::move(a);
}

} // namespace MessageBox
