// The compaction of a keyed database of 100,000 accounts (a quarter of them deleted again, as a
// season's turnover leaves them) started from the login window's tools menu, as the operator
// starts it: how long it takes, and the window thread's longest stall meanwhile, read by a
// timer of 5 ms on that thread.

#include "ProgramFolderFixture.h"

#include "Database.h"
#include "MessageBox.h"
#include "UAcceso.h"
#include "UFrmprogress.h"
#include "Ufichpass.h"
#include "Umdatos.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

QByteArray cargaMedia()
{
    // Empty when /proc/loadavg cannot be opened, so the printed load is then blank.
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform so the windows can be created without a display, unless the
    // caller already chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The first argument sets the number of accounts; a non-number parses as 0.
    const int cuentas = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    std::printf("load average: %s\n", cargaMedia().constData());

    ProgramFolderFixture carpeta;
    const QString clave = QStringLiteral("clave del banco");
    const QString ruta = carpeta.makeDatabase(QStringLiteral("Orvel.mdb"), clave);
    {
        Database db;
        if (db.open(ruta, clave) != Database::OpenResult::Ok) {
            std::fprintf(stderr, "cannot open the database\n");
            return 1;
        }
        Transaction unidad(db);
        // Inserts cuentas + cuentas/3 rows and then deletes every rowid divisible by 4; if rowids
        // run from 1, 100,000 accounts give 133,333 inserted, 33,333 deleted and 100,000 left.
        for (int i = 0; i < cuentas + cuentas / 3; ++i)
            db.exec(QStringLiteral("INSERT INTO cuentas (Login, Pass, Nombre, Observaciones) VALUES (?, ?, ?, ?)"),
                    {QStringLiteral("U%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("p%1").arg(i),
                     QStringLiteral("Cliente %1").arg(i), QString(40, QLatin1Char('o'))});
        db.exec(QStringLiteral("DELETE FROM cuentas WHERE rowid % 4 = 0"));
        // All inserts and the delete are committed together in one transaction.
        unidad.commit();
    }
    std::printf("accounts: %d, file: %lld KB\n", cuentas, QFileInfo(ruta).size() / 1024);
    guardar_pass_bd(clave);
    // Every message box shown is answered Yes, so a confirmation cannot stop the run.
    MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::Yes; });

    TDatos datos;
    QString pass = clave;
    TFrmAcceso acceso(datos, &pass);
    acceso.iniciar();
    // Logs in through the window as an operator would: first row, password admin, OK.
    acceso.OPListView->setCurrentRow(0);
    acceso.Editpass->setText(QStringLiteral("admin"));
    acceso.btnOK->click();
    QAction *compactar = acceso.menu->findChild<QAction *>(QStringLiteral("CompactarReparar"));
    TFrmprogress *ventana = acceso.progreso();

    QElapsedTimer reloj;
    qint64 ultimo = 0;
    qint64 peor = 0;
    qint64 fin = -1;
    int pasos = 0;
    int valor = -1;
    QTimer latido;
    // Ticks every 5 ms; a longer gap between two ticks is time the window thread could not run
    // events.
    latido.setInterval(5);
    QObject::connect(&latido, &QTimer::timeout, [&] {
        const qint64 ahora = reloj.nsecsElapsed();
        // Gaps stop counting once the end of the compaction has been seen.
        if (fin < 0)
            peor = std::max(peor, ahora - ultimo);
        ultimo = ahora;
        // A progress step is counted each time the bar shows a new value while the window is busy.
        if (ventana->ocupada() && ventana->ProgressBar->value() != valor) {
            valor = ventana->ProgressBar->value();
            ++pasos;
        }
        // The end is the first tick that finds the window idle after at least one step, so a tick
        // before the work starts does not end it.
        if (!ventana->ocupada() && pasos > 0 && fin < 0)
            fin = ahora;
    });
    latido.start();
    reloj.start();
    // The timer is stopped as soon as trigger returns, so only ticks handled while trigger
    // processes events are measured.
    compactar->trigger();
    latido.stop();
    std::printf("compaction: %.0f ms (%d progress steps shown), the window thread's longest stall "
                "meanwhile: %.1f ms\n",
                double(fin) / 1e6, pasos, double(peor) / 1e6);
    std::printf("file after: %lld KB\n", QFileInfo(ruta).size() / 1024);
    std::printf("load average: %s\n", cargaMedia().constData());
    // Clears the answerer set above.
    MessageBox::setAnswerer({});
    return 0;
}
