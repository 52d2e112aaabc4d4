#include "UMain.h"

#include "AccionesPuesto.h"
#include "PanelAcciones.h"
#include "RejillaSupervision.h"
#include "VistaPuestos.h"
#include "VistaContenido.h"
#include "Derechos.h"
#include "IniFile.h"
#include "LoginPuesto.h"
#include "MessageBox.h"
#include "Paths.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "ServidorPuestos.h"
#include "Supervision.h"
#include "Ucuentas.h"
#include "UAcceso.h"
#include "Uclient.h"
#include "Umdatos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kMainSection = QStringLiteral("FrmMain");

QFont fontFromConfig(const IniFile &config)
{
    const QString family = config.readString(QStringLiteral("Color"), QStringLiteral("Font"),
                                             QStringLiteral("Tahoma"));
    const int size = config.readInteger(QStringLiteral("Color"), QStringLiteral("Size"), 8);
    QFont font = QApplication::font();
    // A font that is not installed falls back to the system's.
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        font.setFamily(family);
    if (size > 0)
        font.setPointSize(size);
    return font;
}

} // namespace

TFrmMain::TFrmMain(QWidget *parent)
    : QMainWindow(parent), traductor(QStringLiteral("FrmMain"))
{
    setObjectName(QStringLiteral("FrmMain"));

    const IniFile config(Paths::configIni());
    ActiveLanguage::instance().set(
        config.readInteger(QStringLiteral("SiLang"), QStringLiteral("Language"), 1));
    setFont(fontFromConfig(config));

    texto_version = QApplication::applicationName();
    setWindowTitle(texto_version);

    TimerLoad = new QTimer(this);
    TimerLoad->setObjectName(QStringLiteral("TimerLoad"));
    TimerLoad->setInterval(100);
    TimerLoad->setSingleShot(true);
    connect(TimerLoad, &QTimer::timeout, this, &TFrmMain::TimerLoadTimer);
    TimerPuestos = new QTimer(this);
    TimerPuestos->setObjectName(QStringLiteral("TimerPuestos"));
    TimerPuestos->setInterval(1000);
    TimerAutoGuardar = new QTimer(this);
    TimerAutoGuardar->setObjectName(QStringLiteral("TimerAutoGuardar"));
    TimerAutoGuardar->setInterval(60000);
    connect(TimerAutoGuardar, &QTimer::timeout, this, &TFrmMain::TimerAutoGuardarTimer);

    for (size_t i = 0; i < m_panelesEstado.size(); ++i) {
        m_panelesEstado[i] = new QLabel(this);
        m_panelesEstado[i]->setObjectName(QStringLiteral("JvStatusBarPanel%1").arg(i));
        statusBar()->addWidget(m_panelesEstado[i], i == 3 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("JvStatusBar"));
    setMinimumSize(640, 480);
    crear_interfaz();
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_mostrada)
        return;
    m_mostrada = true;
    // The login runs once the window is on screen, outside the show event.
    QTimer::singleShot(0, this, &TFrmMain::FormShow);
}

void TFrmMain::FormShow()
{
    if (!FrmAcceso || FrmAcceso->exec() != QDialog::Accepted) {
        hide();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    restaurar_ventana();
    poner_textos_estado(traductor.text(QStringLiteral("Operador")) + QLatin1Char(' ') +
                            FrmAcceso->Usuario(),
                        QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), -1);
    setUpdatesEnabled(true);
    TimerLoad->start();
}

void TFrmMain::TimerLoadTimer()
{
    if (m_cargado)
        return;
    TimerLoad->stop();
    setUpdatesEnabled(false);
    QString error;
    const bool ok = cargar(&error);
    // The update lock is released on every path, and a failure is shown.
    setUpdatesEnabled(true);
    m_cargado = ok;
    if (!ok)
        MessageBox::show(this, traductor.text(QStringLiteral("Atencion")), error,
                         MessageBox::Icon::Error);
    emit cargaTerminada(ok);
}

bool TFrmMain::cargar(QString *error)
{
    if (!m_datos || !m_datos->abrir_tablas(error))
        return false;
    sala = std::make_unique<TSala>();
    connect(sala.get(), &TSala::error, this, &TFrmMain::mostrar_error_unico);
    sala->operador = FrmAcceso ? FrmAcceso->Usuario() : QString();
    sala->modo_host = m_datos->opcion(QStringLiteral("Host")).toInt() != 0;
    registro_puestos = std::make_unique<TRegistroPuestos>(*sala, *m_datos);
    if (!registro_puestos->cargar_puestos(false, error))
        return false;
    cuentas = std::make_unique<TCuentas>(*m_datos);
    supervision = std::make_unique<TSupervision>(*sala, *m_datos, *cuentas);
    connect(supervision.get(), &TSupervision::error, this, &TFrmMain::mostrar_error_unico);
    connect(TimerPuestos, &QTimer::timeout, supervision.get(), &TSupervision::TimerPuestosTimer);
    acciones = std::make_unique<TAccionesPuesto>(*sala, *supervision);
    login = std::make_unique<TLoginPuesto>(*sala, *m_datos);
    sala->manejador_login = login.get();
    connect(login.get(), &TLoginPuesto::error, this, &TFrmMain::mostrar_error_unico);
    preparar_navegacion();
    TSala::leer_intervalo_ping(*m_datos);
    sala->arrancar_puestos();
    TimerPuestos->start();
    TimerAutoGuardar->start();
    JvAcciones->tag = 1;
    SS = std::make_unique<TServidorPuestos>(*sala);
    // Tests run several consoles at once, each on a port of its own.
    const quint16 puerto = qEnvironmentVariableIsSet("MENHIRVISTA_PORT")
                               ? quint16(qEnvironmentVariableIntValue("MENHIRVISTA_PORT"))
                               : TServidorPuestos::kPuerto;
    if (!SS->activar(puerto, QHostAddress::Any, error))
        return false;
    JvNavegacionTreeView1Change();
    return true;
}

void TFrmMain::preparar_navegacion()
{
    JvContenidoListView->tag = -1;
    // The roots of the four trees, each with the language key of its text.
    const QList<QList<QString>> raices = {
        {QStringLiteral("TodosLosGrupos")},
        {QStringLiteral("TodosLosGrupos"), QStringLiteral("MovCuentas")},
        {QStringLiteral("Parametros"), QStringLiteral("Operadores"), QStringLiteral("Cuentas")},
        {QStringLiteral("TodosLosInformes")},
    };
    for (size_t i = 0; i < arboles.size(); ++i) {
        if (arboles[i]->topLevelItemCount() > 0)
            continue;
        for (const QString &clave : raices.at(qsizetype(i))) {
            auto *nodo = new QTreeWidgetItem(arboles[i], {traductor.text(clave)});
            nodo->setData(0, Qt::UserRole, 0);
            nodo->setData(0, Qt::UserRole + 1, clave);
        }
    }

    rejilla = std::make_unique<TRejillaSupervision>(sala->lista_puestos, m_datos, JvContenidoPanelStringGrid);
    rejilla->selecciones.append(TFilas_seleccionadas{0, {}});
    static_cast<QVBoxLayout *>(JvContenidoPanelStringGrid->layout())->insertWidget(0, rejilla->vista(), 1);
    if (auto *hueco = JvContenidoPanelStringGrid->layout()->itemAt(1); hueco && hueco->spacerItem()) {
        JvContenidoPanelStringGrid->layout()->removeItem(hueco);
        delete hueco;   // a removed item is the caller's
    }
    rejilla->vista()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rejilla->vista(), &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        JvContenidoPopupMenu->popup(rejilla->vista()->viewport()->mapToGlobal(p));
    });
    connect(rejilla.get(), &TRejillaSupervision::seleccion_cambiada, this, &TFrmMain::actualizar_acciones_supervision);
    supervision->fila_seleccionada = [this](int fila) { return rejilla->fila_seleccionada(fila); };
    connect(supervision.get(), &TSupervision::repintar_fila, rejilla.get(), &TRejillaSupervision::repintar_fila);
    connect(supervision.get(), &TSupervision::repintar_celda, rejilla.get(), &TRejillaSupervision::repintar_celda);
    connect(supervision.get(), &TSupervision::refrescar_acciones, this, &TFrmMain::actualizar_acciones_supervision);
    connect(acciones.get(), &TAccionesPuesto::repintar_fila, rejilla.get(), &TRejillaSupervision::repintar_fila);
    connect(acciones.get(), &TAccionesPuesto::refrescar_acciones, this, &TFrmMain::actualizar_acciones_supervision);
    connect(sala.get(), &TSala::repintar_puesto, rejilla.get(),
            [this](TTareaCliente *p) { rejilla->repintar_fila(p->posicion); });

    recargar_grupos_supervision();
    arboles[1]->setCurrentItem(arboles[1]->topLevelItem(0));
    tagArbol[1] = 1;
    connect(arboles[0], &QTreeWidget::currentItemChanged, this, [this] { JvNavegacionTreeView0Change(); });
    connect(arboles[1], &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *actual, QTreeWidgetItem *previo) {
        // Back from the movements to the stations: the bars are built again.
        if (previo && !previo->parent() && arboles[1]->indexOfTopLevelItem(previo) > 0 && actual &&
            (actual->parent() || arboles[1]->indexOfTopLevelItem(actual) == 0))
            tagArbol[1] = 1;
        JvNavegacionTreeView1Change();
    });
    connect(arboles[2], &QTreeWidget::currentItemChanged, this, [this] { JvNavegacionTreeView2Change(); });
    connect(arboles[3], &QTreeWidget::currentItemChanged, this, [this] { JvNavegacionTreeView3Change(); });
    JvNavegacion->setCurrentIndex(1);
    connect(JvNavegacion, &QToolBox::currentChanged, this, &TFrmMain::JvNavegacionChange);
}

bool TFrmMain::comprobar_permiso(const QString &columna)
{
    if (!derechos && m_datos)
        derechos = std::make_unique<TDerechos>(*m_datos);
    if (!derechos)
        return false;
    derechos->setOperador(FrmAcceso ? FrmAcceso->Usuario() : QString());
    switch (derechos->consultar(columna)) {
    case TDerechos::Resultado::Concedido:
        return true;
    case TDerechos::Resultado::SinOperador:
        return false;
    case TDerechos::Resultado::Denegado:
        break;
    }
    MessageBox::show(this, traductor.text(QStringLiteral("Atencion")),
                     derechos->texto_rechazo(traductor.text(QStringLiteral("NoPermiso"))),
                     MessageBox::Icon::Warning);
    return false;
}

bool TFrmMain::comprobar_permiso_cuentas(uint operacion)
{
    return comprobar_permiso(TDerechos::columna_cuentas(operacion));
}

bool TFrmMain::comprobar_permiso_puestos()
{
    return comprobar_permiso(QStringLiteral("CONFPUE"));
}

bool TFrmMain::comprobar_permiso_grupos()
{
    return comprobar_permiso(QStringLiteral("GRUPOS"));
}

bool TFrmMain::comprobar_permiso_accion(int operacion)
{
    return comprobar_permiso(TDerechos::columna_accion(operacion));
}

void TFrmMain::TimerAutoGuardarTimer()
{
    QString error;
    if (registro_puestos && !registro_puestos->guardar_puestos(&error))
        mostrar_error_unico(error);
}

void TFrmMain::mostrar_error_unico(const QString &error)
{
    // Saves and charges keep trying; the same error is shown once, not every time.
    if (error == m_ultimoErrorGuardado)
        return;
    m_ultimoErrorGuardado = error;
    MessageBox::show(this, traductor.text(QStringLiteral("Atencion")), error, MessageBox::Icon::Error);
}

void TFrmMain::poner_textos_estado(const QString &t0, const QString &t1, const QString &t2,
                                   const QString &t3, int numero)
{
    const std::array<const QString *, 3> texts = {&t0, &t1, &t2};
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i]->isEmpty())
            m_panelesEstado[i]->setText(*texts[i]);
    }
    if (!t3.isEmpty()) {
        statusBar()->setProperty("tag", numero);
        m_panelesEstado[3]->setText(t3);
        statusBar()->update();
    }
}

QString TFrmMain::textoPanelEstado(int panel) const
{
    return m_panelesEstado.at(panel)->text();
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TFrmMain::FormClose()
{
    if (m_cerrada)
        return;
    m_cerrada = true;
    TimerAutoGuardar->stop();
    TimerPuestos->stop();
    if (registro_puestos) {
        QProgressDialog progreso(this);
        progreso.setCancelButton(nullptr);
        progreso.setMinimumDuration(0);
        QString error;
        const bool ok = registro_puestos->guardar_puestos_al_cerrar(&error, [&](int pos, int total) {
            progreso.setMaximum(total);
            progreso.setValue(pos);
        });
        if (!ok)
            mostrar_error_unico(error);
    }
    if (m_cargado)
        guardar_ventana();
    setAttribute(Qt::WA_DeleteOnClose);
}

void TFrmMain::restaurar_ventana()
{
    const IniFile config(Paths::configIni());
    if (!config.sectionExists(kMainSection))
        return;
    auto value = [&](const char *key, int def) {
        return config.readInteger(kMainSection, QLatin1String(key), def);
    };
    const QRect current = geometry();
    setGeometry(value("Left", current.x()), value("Top", current.y()),
                value("Width", current.width()), value("Height", current.height()));
    if (config.readBool(kMainSection, QStringLiteral("Maximized")))
        showMaximized();
}

void TFrmMain::guardar_ventana()
{
    IniFile config(Paths::configIni());
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    const bool ok = config.writeBool(kMainSection, QStringLiteral("Maximized"), isMaximized()) &&
                    config.writeBool(kMainSection, QStringLiteral("Visible"), true) &&
                    config.writeInteger(kMainSection, QStringLiteral("Left"), normal.x()) &&
                    config.writeInteger(kMainSection, QStringLiteral("Top"), normal.y()) &&
                    config.writeInteger(kMainSection, QStringLiteral("Width"), normal.width()) &&
                    config.writeInteger(kMainSection, QStringLiteral("Height"), normal.height()) &&
                    config.writeInteger(kMainSection, QStringLiteral("UndockWidth"), normal.width()) &&
                    config.writeInteger(kMainSection, QStringLiteral("UndockHeight"), normal.height()) &&
                    config.writeBool(kMainSection, QStringLiteral("Floating"), false);
    if (!ok)
        MessageBox::show(this, traductor.text(QStringLiteral("Atencion")),
                         traductor.text(QStringLiteral("NoGuardaEscritorio")).arg(config.path()),
                         MessageBox::Icon::Error);
}
