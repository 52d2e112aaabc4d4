/*
 * Builds the personal-card dialog and runs its card procedures. On creation it probes the attached
 * reader and either makes a card object (PC/SC or MCSCM) kept in the global tarjeta_sc, or marks
 * the reader as driven through C3LTC32. abrir_tarjeta_personal shows the read or the write panel
 * before exec(). On first show, that panel's one-second timer starts the matching procedure on the
 * worker auThread, and the write button starts another one. The worker calls back into the
 * TVentanaTarjeta methods here; once m_cerrando is set they change nothing and no procedure
 * starts, and the card object is released only after the worker is cancelled.
 */
#include "UFrmVentaTar.h"

#include "EnExcepcion.h"
#include "ProcesosC3.h"
#include "ProcesosTarjeta.h"
#include "TMCSCM.h"
#include "TrabajoTarjeta.h"
#include "UPCSC.h"
#include "Umdatos.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

// Both panels start hidden and the OK and write buttons disabled: the caller shows one panel, and
// only habilitar_aceptar and habilitar_grabar enable the buttons. FormCreate runs last, once the
// worker exists.
TFrmVentaTar::TFrmVentaTar(TDatos &datos, TCuentaActual cuenta, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_datos(datos), m_cuenta(std::move(cuenta)), m_traductor(QStringLiteral("FrmVentaTar"))
{
    setObjectName(QStringLiteral("FrmVentaTar"));
    setModal(true);
    setFixedSize(337, 251);

    TreeViewprogreso = new QTreeWidget(this);
    TreeViewprogreso->setObjectName(QStringLiteral("TreeViewprogreso"));
    TreeViewprogreso->setHeaderHidden(true);
    TreeViewprogreso->setRootIsDecorated(false);
    TreeViewprogreso->setSelectionMode(QAbstractItemView::NoSelection);
    TreeViewprogreso->setFocusPolicy(Qt::NoFocus);

    // Captions come from the language file by key; setAutoDefault(false) keeps a focused button
    // from becoming the dialog's default button.
    const auto boton = [this](QWidget *panel, const char *nombre, const char *clave) {
        auto *b = new QPushButton(m_traductor.text(QString::fromLatin1(clave)), panel);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setAutoDefault(false);
        return b;
    };
    Panel_3 = new QWidget(this);
    Panel_3->setObjectName(QStringLiteral("Panel_3"));
    BtnOK = boton(Panel_3, "BtnOK", "BtnOK");
    BtnCancel = boton(Panel_3, "BtnCancel", "BtnCancel");
    auto *fila3 = new QHBoxLayout(Panel_3);
    fila3->addStretch();
    fila3->addWidget(BtnOK);
    fila3->addWidget(BtnCancel);

    Panel_4 = new QWidget(this);
    Panel_4->setObjectName(QStringLiteral("Panel_4"));
    BtnGrabar_tar_per = boton(Panel_4, "BtnGrabar_tar_per", "BtnGrabar_tar_per");
    // The write panel's cancel button shares BtnCancel's caption key but is wired straight to
    // reject.
    BtnCancel_tar_per = boton(Panel_4, "BtnCancel_tar_per", "BtnCancel");
    auto *fila4 = new QHBoxLayout(Panel_4);
    fila4->addStretch();
    fila4->addWidget(BtnGrabar_tar_per);
    fila4->addWidget(BtnCancel_tar_per);

    auto *columna = new QVBoxLayout(this);
    columna->addWidget(TreeViewprogreso);
    columna->addWidget(Panel_3);
    columna->addWidget(Panel_4);
    BtnOK->setEnabled(false);
    BtnGrabar_tar_per->setEnabled(false);
    Panel_3->hide();
    Panel_4->hide();

    // Single-shot, one second: each timer starts its procedure once after the dialog is shown.
    TimerTarjeta2 = new QTimer(this);
    TimerTarjeta3 = new QTimer(this);
    for (QTimer *t : {TimerTarjeta2, TimerTarjeta3}) {
        t->setInterval(1000);
        t->setSingleShot(true);
    }
    connect(TimerTarjeta2, &QTimer::timeout, this, &TFrmVentaTar::TimerTarjeta2Timer);
    connect(TimerTarjeta3, &QTimer::timeout, this, &TFrmVentaTar::TimerTarjeta3Timer);
    connect(BtnOK, &QPushButton::clicked, this, &TFrmVentaTar::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmVentaTar::BtnSalirClick);
    connect(BtnGrabar_tar_per, &QPushButton::clicked, this, &TFrmVentaTar::BtnGrabar_tar_perClick);
    connect(BtnCancel_tar_per, &QPushButton::clicked, this, &QDialog::reject);

    // The worker runs one procedure at a time and reaches the dialog's TVentanaTarjeta methods
    // through this object; its terminado signal is relayed as procesoTerminado.
    auThread = new TTrabajoTarjeta(*this, this);
    connect(auThread, &TTrabajoTarjeta::terminado, this, &TFrmVentaTar::procesoTerminado);

    FormCreate();
}

TFrmVentaTar::~TFrmVentaTar()
{
    FormDestroy();
}

void TFrmVentaTar::FormCreate()
{
    via_c3ltc32 = false;
    // registro_activo is set before any card object exists, because the first card object of the
    // run is the one that opens pcsc.log.
    ExcepcionesTarjeta::instalar();
    registro_activo = true;
    // The catalogue entry of the detected reader chooses the driver; any other access kind leaves
    // neither a card object nor C3LTC32, so every procedure start then shows notarjeta.
    switch (Lectores[detectar_lector()].acceso) {
    case AccesoPCSC:
        tarjeta_sc = new TVASPCSC();
        break;
    case AccesoMCSCM:
        tarjeta_sc = new TMCSCM();
        break;
    case AccesoC3LTC32:
        via_c3ltc32 = true;
        break;
    default:
        break;
    }
    if (tarjeta_sc) {
        // Slot 0 gets reader id 1, number 0, in mode 1 (detection does not reset, the card is
        // connected for each command), and insertion and removal watching is switched off.
        tarjeta_sc->seleccionar_lector(0, 1, 0);
        tarjeta_sc->configurar_lector(0, 1);
        tarjeta_sc->olvidar_insercion();
        tarjeta_sc->olvidar_retirada();
    }
}

void TFrmVentaTar::FormDestroy()
{
    // m_cerrando is set first so callbacks arriving during cancellation change nothing; the card
    // object is destroyed only after the worker is stopped, and the global is cleared so no later
    // start sees a freed object.
    m_cerrando = true;
    detener_trabajo();
    if (tarjeta_sc) {
        tarjeta_sc->destruir_tarjeta();
        delete tarjeta_sc;
        tarjeta_sc = nullptr;
    }
}

void TFrmVentaTar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show centres the dialog over its parent and starts a timer; any later show
    // does nothing.
    if (!m_mostrado) {
        m_mostrado = true;
        if (parentWidget())
            move(parentWidget()->geometry().center() - rect().center());
        FormShow();
    }
}

void TFrmVentaTar::FormShow()
{
    // The panel that abrir_tarjeta_personal showed picks the procedure: Panel_3 the read, Panel_4
    // the check before a write.
    if (Panel_3->isVisibleTo(this))
        TimerTarjeta2->start();
    if (Panel_4->isVisibleTo(this))
        TimerTarjeta3->start();
}

void TFrmVentaTar::TimerTarjeta2Timer()
{
    // When neither C3LTC32 nor a card object drives the reader, the line notarjeta is shown
    // instead.
    TimerTarjeta2->stop();
    if (!iniciar_proceso(&TProcesosC3::consultar_tar_per, &TProcesosTarjeta::Proceso_LeerTarjeta_per))
        anadir_texto(QStringLiteral("notarjeta"));
}

void TFrmVentaTar::TimerTarjeta3Timer()
{
    TimerTarjeta3->stop();
    if (!iniciar_proceso(&TProcesosC3::comprobar_tar_per, &TProcesosTarjeta::Proceso_ComprobarTarjeta_per))
        anadir_texto(QStringLiteral("notarjeta"));
}

void TFrmVentaTar::BtnGrabar_tar_perClick()
{
    // Disabled before starting so a second click cannot start another write; only habilitar_grabar
    // enables it again.
    BtnGrabar_tar_per->setEnabled(false);
    iniciar_proceso(&TProcesosC3::grabar_tar_per, &TProcesosTarjeta::Proceso_Grabar_per);
}

void TFrmVentaTar::BtnOKClick()
{
    // localizar moves the accounts grid to the login the read left in login_leido; without that
    // callback, or when it finds nothing, the dialog stays open and shows noexiste.
    if (m_cuenta.localizar && m_cuenta.localizar(login_leido))
        accept();
    else
        anadir_texto(QStringLiteral("noexiste"));
}

void TFrmVentaTar::BtnSalirClick()
{
    // Closing cancels a running procedure.
    reject();
}

std::function<void(TVentanaTarjeta &)> TFrmVentaTar::con_tarjeta(ProcesoTarjeta proceso) const
{
    // The pointer's value is captured at start, so clearing tarjeta_sc later does not change which
    // object the running procedure uses.
    return [tarjeta = tarjeta_sc, proceso](TVentanaTarjeta &v) {
        TProcesosTarjeta procesos(v, *tarjeta);
        (procesos.*proceso)();
    };
}

bool TFrmVentaTar::iniciar_proceso(ProcesoC3 c3, ProcesoTarjeta tarjeta)
{
    // C3LTC32 takes precedence and needs no card object.
    if (via_c3ltc32)
        iniciar([c3](TVentanaTarjeta &v) { (TProcesosC3(v).*c3)(); });
    else if (tarjeta_sc)
        iniciar(con_tarjeta(tarjeta));
    else
        return false;
    return true;
}

void TFrmVentaTar::iniciar(std::function<void(TVentanaTarjeta &)> proceso)
{
    // Once closing has begun, no new procedure starts, so a timer or click already queued is
    // ignored.
    if (m_cerrando)
        return;
    auThread->iniciar(std::move(proceso));
}

bool TFrmVentaTar::trabajando() const
{
    return auThread->trabajando();
}

void TFrmVentaTar::detener_trabajo()
{
    auThread->cancelar(tarjeta_sc);
}

void TFrmVentaTar::done(int r)
{
    // Runs once, so a second close returns at once. The timers stop so a pending one cannot start
    // a procedure, and the worker is cancelled before QDialog::done ends exec().
    if (m_cerrando)
        return;
    m_cerrando = true;
    TimerTarjeta2->stop();
    TimerTarjeta3->stop();
    detener_trabajo();
    QDialog::done(r);
}

void TFrmVentaTar::anadir_texto(const QString &clave)
{
    anadir_linea({ParteLinea{clave, true}});
}

QStringList TFrmVentaTar::lineas() const
{
    QStringList l;
    for (int i = 0; i < TreeViewprogreso->topLevelItemCount(); ++i)
        l << TreeViewprogreso->topLevelItem(i)->text(0);
    return l;
}

void TFrmVentaTar::anadir_linea(const LineaTarjeta &linea)
{
    // Nothing is added to a dialog that is closing.
    if (m_cerrando)
        return;
    QString texto;
    // Key parts go through the language file and literal parts are taken as they are:
    // {K("comprobar"), T(" 1")} becomes the translation of comprobar followed by " 1".
    for (const ParteLinea &p : linea)
        texto += p.clave ? m_traductor.text(p.texto) : p.texto;
    TreeViewprogreso->addTopLevelItem(new QTreeWidgetItem(QStringList{texto}));
    // repaint paints the new line at once rather than at the next pass of the event loop.
    TreeViewprogreso->repaint();
}

void TFrmVentaTar::limpiar_lineas()
{
    if (!m_cerrando)
        TreeViewprogreso->clear();
}

void TFrmVentaTar::habilitar_aceptar(bool si)
{
    if (!m_cerrando)
        BtnOK->setEnabled(si);
}

void TFrmVentaTar::habilitar_grabar(bool si)
{
    if (!m_cerrando)
        BtnGrabar_tar_per->setEnabled(si);
}

void TFrmVentaTar::poner_login_leido(const QString &login)
{
    login_leido = login;
}

QString TFrmVentaTar::login_actual()
{
    // Without a login callback, the current login is empty.
    return m_cuenta.login ? m_cuenta.login() : QString();
}

std::optional<TFilaCuenta> TFrmVentaTar::leer_cuenta(const QString &login)
{
    return leer_fila_cuenta(m_datos, login);
}

void TFrmVentaTar::esperar(int)
{
    // The worker waits on its own side of the window, never here.
}

int abrir_tarjeta_personal(TDatos &datos, TCuentaActual cuenta, bool grabar, QWidget *parent)
{
    // The dialog is freed right after exec() returns, whatever the result, and r is passed back to
    // the caller.
    auto *dialogo = new TFrmVentaTar(datos, std::move(cuenta), parent);
    dialogo->setWindowTitle(dialogo->traductor().text(grabar ? QStringLiteral("grabar_per") : QStringLiteral("consultar_per")));
    dialogo->TreeViewprogreso->clear();
    (grabar ? dialogo->Panel_4 : dialogo->Panel_3)->show();
    dialogo->anadir_texto(QStringLiteral("comprobar"));
    const int r = dialogo->exec();
    delete dialogo;
    return r;
}
