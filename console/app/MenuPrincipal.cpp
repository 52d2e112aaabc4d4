/*
 * Builds the main window's menu bar and opens the console help. Menus and items are created with
 * empty texts and a language key as object name, and aplicar_textos later turns each key into a
 * title or item text. Opening any menu runs JvMainMenuClick, and so does the build itself; it
 * refreshes the about item from the action registry. TAyudaConsola tries help.chm, then
 * help/help.html through xdg-open, then its own dialog, moving on at each failure, and it keeps at
 * most one running opener and one dialog.
 */
#include "MenuPrincipal.h"
#include "Latin1.h"

#include "EscritorioPrincipal.h"
#include "LanguageFile.h"
#include "MessageBox.h"
#include "Navegacion.h"
#include "Paths.h"
#include "RegistroAcciones.h"
#include "UXPMenu.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// An item with no text yet: its object name is the language key that aplicar_textos looks up and
// that JvMainMenuClick uses to find the about item.
QAction *accion(QMenu *menu, const char *nombre)
{
    QAction *a = menu->addAction(QString());
    a->setObjectName(L(nombre));
    return a;
}

} // namespace

TMenuPrincipal::TMenuPrincipal(QMainWindow &ventana, const LanguageFile &traductor, TRegistroAcciones &registro,
                               TNavegacion &navegacion, TEscritorioPrincipal &escritorio)
    : QObject(&ventana), m_ventana(ventana), m_traductor(traductor), m_registro(registro)
{
    QMenuBar *barra = m_ventana.menuBar();
    QMenu *archivo = barra->addMenu(QString());
    archivo->setObjectName(L("Archivo"));
    connect(accion(archivo, "Salir"), &QAction::triggered, &m_ventana, &QWidget::close);
    QMenu *ver = barra->addMenu(QString());
    ver->setObjectName(L("Ver"));
    escritorio.crear_ver(ver);
    QMenu *ir = barra->addMenu(QString());
    ir->setObjectName(L("Ir"));
    // Index i is cast to Pagina, so these keys must stay in the order of the Pagina values and of
    // the navigation pane's pages.
    static const char *paginas[] = {"Equipos", "Supervision", "Administracion", "Informes"};
    for (int i = 0; i < 4; ++i)
        connect(accion(ir, paginas[i]), &QAction::triggered, this,
                [&navegacion, i] { navegacion.ir_a(static_cast<Pagina>(i)); });
    QMenu *ayuda = barra->addMenu(QString());
    ayuda->setObjectName(L("Ayuda"));
    m_ayuda = new TAyudaConsola(m_ventana, m_traductor);
    connect(accion(ayuda, "AyudaDeControl"), &QAction::triggered, m_ayuda, &TAyudaConsola::abrir);
    // The about box opens once it is registered.
    QAction *acercaDe = accion(ayuda, "AcercaDe");
    connect(acercaDe, &QAction::triggered, this, [this] { m_registro.ejecutar(L("AcercaDeClick")); });
    // aboutToShow runs before each menu appears, so the about item's state is current whenever a
    // menu is seen.
    for (QMenu *m : {archivo, ver, ir, ayuda})
        connect(m, &QMenu::aboutToShow, this, &TMenuPrincipal::JvMainMenuClick);
    // Sets the about item's state before any menu opens; if the action is not registered yet, the
    // item starts disabled.
    JvMainMenuClick();
    barra->setObjectName(L("JvMainMenu"));
    m_pintor = new TXPMenuItemPainter(&m_ventana);
    m_pintor->aplicar(barra);
}

void TMenuPrincipal::JvMainMenuClick()
{
    // Opening a menu takes the focus from the active control.
    if (QWidget *foco = QApplication::focusWidget(); foco && m_ventana.isAncestorOf(foco))
        foco->clearFocus();
    // findChild searches recursively, so it reaches the item through its menu, which is a child of
    // the bar.
    if (auto *acercaDe = m_ventana.menuBar()->findChild<QAction *>(L("AcercaDe")))
        acercaDe->setEnabled(m_registro.registrada(L("AcercaDeClick")));
}

void TMenuPrincipal::aplicar_textos()
{
    for (QMenu *m : m_ventana.menuBar()->findChildren<QMenu *>())
        m->setTitle(m_traductor.text(m->objectName()));
    for (QAction *a : m_ventana.menuBar()->findChildren<QAction *>()) {
        // Items without an object name, such as each menu's own action, keep their text.
        if (!a->objectName().isEmpty())
            a->setText(m_traductor.text(a->objectName()));
    }
}

TAyudaConsola::TAyudaConsola(QWidget &ventana, const LanguageFile &traductor)
    : QObject(&ventana), m_ventana(ventana), m_traductor(traductor)
{
}

TAyudaConsola::~TAyudaConsola()
{
    // The desktop's opener may run as long as the browser it started: both are left running.
    if (m_escritorio && m_escritorio->state() != QProcess::NotRunning) {
        // Cut from this object's handlers, which would otherwise run on an object being destroyed.
        m_escritorio->disconnect(this);
        // Without a parent, deleting this object does not delete the QProcess, whose destructor
        // would end the opener.
        m_escritorio->setParent(nullptr);
    }
}

void TAyudaConsola::abrir()
{
    const QString chm = Paths::resolve(L("help.chm"));
    // The .chm comes first; when it is absent or the desktop cannot open it, the HTML page is
    // tried.
    if (QFileInfo(chm).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(chm)))
        return;
    const QString pagina = Paths::resolve(L("help/help.html"));
    if (!QFileInfo(pagina).isFile()) {
        // The message carries the path of the page that was looked for.
        MessageBox::show(&m_ventana, m_traductor.text(L("Atencion")), m_traductor.text(L("NoAbreAyuda")).arg(pagina),
                         MessageBox::Icon::Error);
        return;
    }
    // While the own window is open, it is raised again instead of starting a browser.
    if (m_propia) {
        mostrar_propia(pagina);
        return;
    }
    // The desktop's opener says whether it found a program for the page only when it ends.
    const QString abridor = QStandardPaths::findExecutable(L("xdg-open"));
    if (abridor.isEmpty()) {
        mostrar_propia(pagina);
        return;
    }
    // A click while an earlier opener still runs starts no second one; m_escritorio is a QPointer
    // and turns null once the process is deleted.
    if (m_escritorio && m_escritorio->state() != QProcess::NotRunning)
        return;
    auto *proceso = new QProcess(this);
    m_escritorio = proceso;
    proceso->setProgram(abridor);
    proceso->setArguments({QUrl::fromLocalFile(pagina).toString()});
    // The opener's output is thrown away.
    proceso->setStandardOutputFile(QProcess::nullDevice());
    proceso->setStandardErrorFile(QProcess::nullDevice());
    connect(proceso, &QProcess::finished, this, [this, proceso, pagina](int codigo, QProcess::ExitStatus estado) {
        proceso->deleteLater();
        // A crash or a nonzero exit means no program showed the page, so the own window takes
        // over.
        if (estado != QProcess::NormalExit || codigo != 0)
            mostrar_propia(pagina);
    });
    connect(proceso, &QProcess::errorOccurred, this, [this, proceso, pagina](QProcess::ProcessError error) {
        // Only a failure to start is handled here; a crash is left to the finished handler.
        if (error != QProcess::FailedToStart)
            return;
        proceso->deleteLater();
        mostrar_propia(pagina);
    });
    proceso->start();
}

QDialog *TAyudaConsola::ventana_propia() const
{
    return m_propia;
}

void TAyudaConsola::mostrar_propia(const QString &pagina)
{
    if (!m_propia) {
        auto *d = new QDialog(&m_ventana);
        d->setObjectName(L("VentanaAyuda"));
        // Deleted when closed, so m_propia turns null and the next request builds the window anew
        // with the current language's texts.
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setFont(m_ventana.font());
        d->setWindowTitle(m_traductor.text(L("TituloAyuda")));
        auto *visor = new QTextBrowser(d);
        visor->setObjectName(L("VisorAyuda"));
        // Links to other sites go to the desktop; the page's own anchors stay here.
        visor->setOpenExternalLinks(true);
        visor->setSource(QUrl::fromLocalFile(pagina));
        auto *cerrar = new QPushButton(m_traductor.text(L("CerrarAyuda")), d);
        cerrar->setObjectName(L("CerrarAyuda"));
        connect(cerrar, &QPushButton::clicked, d, &QDialog::close);
        auto *botones = new QHBoxLayout;
        botones->addStretch();
        botones->addWidget(cerrar);
        auto *capa = new QVBoxLayout(d);
        capa->addWidget(visor, 1);
        capa->addLayout(botones);
        d->resize(720, 560);
        m_propia = d;
    }
    m_propia->show();
    m_propia->raise();
    m_propia->activateWindow();
}
