#include "ProgramEntry.h"

#include "ConsoleApplication.h"
#include "IniFile.h"
#include "LanguageFile.h"
#include "MessageBox.h"
#include "Paths.h"
#include "SecretFile.h"
#include "TextosConsola.h"
#include "UAcceso.h"
#include "UColaMensajes.h"
#include "UMain.h"
#include "UMonitor.h"
#include "USplash.h"
#include "Ufichpass.h"
#include "Umdatos.h"

#include <cstdio>

namespace {

// Another console holds the lock: the operator is told where it runs, in the console's
// language (on the terminal too, when there is one).
void avisar_ya_en_marcha(const SingleInstance::Holder &h)
{
    const IniFile config(Paths::configIni());
    ActiveLanguage::instance().set(config.readInteger(QStringLiteral("SiLang"), QStringLiteral("Language"), 1));
    QString texto;
    if (h.pid <= 0)
        texto = texto_principal("YaEnMarchaSinDatos");
    else if (h.display.isEmpty())
        texto = texto_principal("YaEnMarchaSinPantalla").arg(h.host).arg(h.pid);
    else
        texto = texto_principal("YaEnMarcha").arg(h.host).arg(h.pid).arg(h.display);
    std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
    MessageBox::show(nullptr, texto_principal("Atencion"), texto, MessageBox::Icon::Warning);
}

} // namespace

ProgramEntry::ProgramEntry() : m_instance(QStringLiteral("Menhirvista")) {}

ProgramEntry::~ProgramEntry()
{
    // The monitor's logic refers to the main window's room: the windows go first.
    delete m_monitor;
    delete m_cola;
    delete m_main;
}

bool ProgramEntry::start()
{
    if (!m_instance.acquire()) {
        avisar_ya_en_marcha(m_instance.holder());
        return false;
    }
    m_main = new TFrmMain;
    QPointer<TFrmSplash> splash = new TFrmSplash;
    splash->show();
    splash->repaint();
    // A file of secrets left open to others that cannot be closed to them is told once, after
    // the step that found it.
    QObject::connect(&SecretFile::instance(), &SecretFile::notProtected, m_main,
                     [main = m_main.data()](const QString &path, const QString &reason) {
                         MessageBox::show(main, texto_datos("Atencion"),
                                          texto_datos("FicheroNoProtegido").arg(path, reason),
                                          MessageBox::Icon::Warning);
                     },
                     Qt::QueuedConnection);
    // A first start makes the store's key; a malformed key is told and not used: the database
    // then asks for its password, and the store is not written until the key is mended.
    QString errorAlmacen;
    if (preparar_almacen(&errorAlmacen))
        m_main->pass_bd() = leer_pass_bd();
    else
        MessageBox::show(m_main, texto_datos("Atencion"), errorAlmacen, MessageBox::Icon::Error);
    m_datos = std::make_unique<TDatos>();
    m_main->setDatos(m_datos.get());
    // The print monitor and the conversations exist before the login.
    m_monitor = new TFrmMonitor(m_main->registro_acciones());
    m_cola = new TFrmColaMensajes;
    m_main->poner_ventanas_cola(m_monitor, m_cola);
    // They live no longer than the room they show.
    QObject::connect(m_main, &QObject::destroyed, [monitor = m_monitor, cola = m_cola] {
        delete monitor;
        delete cola;
    });
    auto *acceso = new TFrmAcceso(*m_datos, &m_main->pass_bd(), m_main);
    acceso->poner_progreso(m_main->progreso());
    m_main->setAcceso(acceso);
    // The login window's creation ends the splash.
    if (splash)
        splash->close();
    m_main->show();
    return true;
}

int runConsole(int &argc, char **argv)
{
    ConsoleApplication app(argc, argv);
    ProgramEntry entry;
    if (!entry.start())
        return 1;
    return app.exec();
}
