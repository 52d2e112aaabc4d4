#include "MenuPrincipal.h"

#include "EscritorioPrincipal.h"
#include "LanguageFile.h"
#include "MessageBox.h"
#include "Navegacion.h"
#include "Paths.h"
#include "RegistroAcciones.h"
#include "UXPMenu.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QUrl>

namespace {

QString L(const char *s)
{
    return QString::fromLatin1(s);
}

QAction *accion(QMenu *menu, const char *nombre)
{
    QAction *a = menu->addAction(QString());
    a->setObjectName(L(nombre));
    return a;
}

// The program folder's help: a help.chm where one is laid, else the page of ours beside the
// program. The operator is told when neither opens.
void abrir_ayuda(QWidget *ventana, const LanguageFile &t)
{
    for (const char *nombre : {"help.chm", "help/help.html"}) {
        const QString fichero = Paths::resolve(QLatin1String(nombre));
        if (QFileInfo(fichero).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(fichero)))
            return;
    }
    MessageBox::show(ventana, t.text(L("Atencion")), t.text(L("NoAbreAyuda")).arg(Paths::resolve(L("help/help.html"))),
                     MessageBox::Icon::Error);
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
    static const char *paginas[] = {"Equipos", "Supervision", "Administracion", "Informes"};
    for (int i = 0; i < 4; ++i)
        connect(accion(ir, paginas[i]), &QAction::triggered, this,
                [&navegacion, i] { navegacion.ir_a(static_cast<Pagina>(i)); });
    QMenu *ayuda = barra->addMenu(QString());
    ayuda->setObjectName(L("Ayuda"));
    connect(accion(ayuda, "AyudaDeControl"), &QAction::triggered, this,
            [this] { abrir_ayuda(&m_ventana, m_traductor); });
    // The about box opens once it is registered.
    QAction *acercaDe = accion(ayuda, "AcercaDe");
    connect(acercaDe, &QAction::triggered, this, [this] { m_registro.ejecutar(L("AcercaDeClick")); });
    for (QMenu *m : {archivo, ver, ir, ayuda})
        connect(m, &QMenu::aboutToShow, this, &TMenuPrincipal::JvMainMenuClick);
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
    if (auto *acercaDe = m_ventana.menuBar()->findChild<QAction *>(L("AcercaDe")))
        acercaDe->setEnabled(m_registro.registrada(L("AcercaDeClick")));
}

void TMenuPrincipal::aplicar_textos()
{
    for (QMenu *m : m_ventana.menuBar()->findChildren<QMenu *>())
        m->setTitle(m_traductor.text(m->objectName()));
    for (QAction *a : m_ventana.menuBar()->findChildren<QAction *>()) {
        if (!a->objectName().isEmpty())
            a->setText(m_traductor.text(a->objectName()));
    }
}
