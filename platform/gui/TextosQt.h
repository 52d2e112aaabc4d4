#pragma once

class QCoreApplication;

// Qt's own dialogs and buttons (the file, font and print dialogs) follow the active language:
// language 1 is Spanish; the others keep Qt's own English texts.
namespace TextosQt {

// Applies the active language now and at each change; called once by the application object.
void seguir_idioma(QCoreApplication &app);

} // namespace TextosQt
