/*
 * Keeps Qt's own dialog texts in step with the active language. One translator, owned by the
 * application object, is loaded once. It is then installed or removed at start and again on each
 * change the language object signals.
 */
#include "TextosQt.h"

#include "LanguageFile.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace TextosQt {

namespace {

void aplicar(QTranslator &espanol, int idioma)
{
    // Removed before each decision, so after any change it is installed only while the language is
    // 1 and the load found a file; an empty translator is never installed.
    QCoreApplication::removeTranslator(&espanol);
    if (idioma == 1 && !espanol.isEmpty())
        QCoreApplication::installTranslator(&espanol);
}

} // namespace

void seguir_idioma(QCoreApplication &app)
{
    auto *espanol = new QTranslator(&app);
    // Without Qt's translations installed the dialogs stay in English.
    (void)espanol->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    aplicar(*espanol, ActiveLanguage::instance().value());
    // The translator is the connection's context, so the connection ends when the application
    // object deletes it.
    QObject::connect(&ActiveLanguage::instance(), &ActiveLanguage::changed, espanol,
                     [espanol](int idioma) { aplicar(*espanol, idioma); });
}

} // namespace TextosQt
