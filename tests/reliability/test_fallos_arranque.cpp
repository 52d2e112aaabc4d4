// Start-up faults along the console's whole road, from the program entry: a wrong database
// password, a short or foreign password store, a missing database, a Jet file, a read-only
// database folder; and a disk that fills up under a save. Each gives a clear message (the
// password prompt, the missing-database panel, the upgrade panel, a box naming the cause)
// and leaves every row of the database, the password store and the older file as they were.
//
// The read-only folder and the full disk need file systems of their own: as root the test
// mounts them (a read-only bind mount, a small tmpfs) under its temporary folder and unmounts
// them at the end; elsewhere the folder is made read-only by its mode, and the full disk is
// skipped (failed with CI=true).
#include "BoxRecorder.h"
#include "DiscoLleno.h"
#include "ProgramFolderFixture.h"
#include "ModalAnswer.h"

#include "Clock.h"
#include "ConsolaSala.h"
#include "FrmPasswordU.h"
#include "MessageBox.h"
#include "ProgramEntry.h"
#include "RegistroPuestos.h"
#include "Sala.h"
#include "Supervision.h"
#include "TextosConsola.h"
#include "UAcceso.h"
#include "UMain.h"
#include "URegistroActividad.h"
#include "Uclient.h"
#include "Ucuentas.h"
#include "Ufichpass.h"
#include "Umdatos.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QString kClave = QStringLiteral("buena");

bool en_ci()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

// Every row of every table, as one digest.
QByteArray huella_bd(const QString &clave)
{
    TDatos datos;
    if (datos.conectar(QStringLiteral("Orvel.mdb"), clave) != Database::OpenResult::Ok)
        return "cannot open: " + datos.ultimoError().toUtf8();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &tabla : datos.db().tables()) {
        Statement q = datos.db().query(QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(tabla));
        while (q.next()) {
            for (int i = 0; i < q.columnCount(); ++i)
                hash.addData(QByteArray(q.value(i).toString().toUtf8() + '\x1f'));
        }
        hash.addData(QByteArray(tabla.toUtf8() + '\x1e'));
    }
    return hash.result();
}

QByteArray contenido(const QString &fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

bool escribir(const QString &fichero, const QByteArray &bytes)
{
    QFile f(fichero);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestFallosArranque : public QObject
{
    Q_OBJECT

    BoxRecorder grabadora;
    QList<MessageBox::Shown> &boxes = grabadora.boxes;


    // The login window has opened the database, or given up on it.
    static bool decidido(TFrmAcceso *acceso)
    {
        QWidget *panel = acceso->panelVisible();
        return panel == acceso->Panel3 || panel == acceso->Panelerror_0 ||
               (panel == acceso->Panel2 && acceso->OPListView->count() > 0);
    }

    // Runs the console from its entry until it ends. When the login window stays open, ver
    // sees it once it has opened the database or given up on it, and then it is cancelled.
    // The window is polled, never waited on: its own steps let events run, and a handler that
    // waited inside one of them would hold it up.
    void correr(const std::function<void(TFrmAcceso *)> &ver)
    {
        ProgramEntry entry;
        QVERIFY(entry.start());
        if (ver) {
            auto *sondeo = new QTimer(entry.main());
            sondeo->setInterval(10);
            connect(sondeo, &QTimer::timeout, sondeo, [sondeo, ver] {
                auto *acceso = qobject_cast<TFrmAcceso *>(QApplication::activeModalWidget());
                if (!acceso || !decidido(acceso))
                    return;
                sondeo->stop();
                ver(acceso);
                acceso->reject();
            });
            sondeo->start();
        }
        QCOMPARE(runUntilQuit(), 0);
        QVERIFY(!entry.main()->cargado());
    }

private slots:
    void initTestCase() { qputenv("MENHIRVISTA_PORT", "0"); }

    void init() { boxes.clear(); }

    void faultsOfTheStoreAndTheDatabaseFile_data()
    {
        QTest::addColumn<QString>("caso");
        for (const char *caso : {"wrong password", "short store", "foreign store", "empty store",
                                 "missing database", "jet file", "empty database file"})
            QTest::newRow(caso) << QString::fromLatin1(caso);
    }

    void faultsOfTheStoreAndTheDatabaseFile()
    {
        QFETCH(QString, caso);
        ProgramFolderFixture folder;
        const QString bd = folder.databaseFolder() + QStringLiteral("/Orvel.mdb");
        if (caso != QLatin1String("missing database"))
            folder.makeDatabase(QStringLiteral("Orvel.mdb"), kClave);
        if (caso == QLatin1String("jet file")) {
            QByteArray jet(4096, '\0');
            jet.replace(4, 15, "Standard Jet DB");
            QVERIFY(QFile::remove(bd) && escribir(bd, jet));
        } else if (caso == QLatin1String("empty database file")) {
            QVERIFY(QFile::remove(bd) && escribir(bd, {}));
        }
        QByteArray almacen;
        if (caso == QLatin1String("wrong password"))
            QVERIFY(guardar_pass_bd(QStringLiteral("mala")));
        else if (caso == QLatin1String("short store"))
            almacen = (guardar_pass_bd(kClave), contenido(Ufichpass::storePath()).left(100));
        else if (caso == QLatin1String("foreign store"))
            for (int i = 0; i < Ufichpass::kRecordSize; ++i)
                almacen.append(char(QRandomGenerator::global()->bounded(256)));
        if (!almacen.isEmpty() || caso == QLatin1String("empty store"))
            QVERIFY(escribir(Ufichpass::storePath(), almacen));
        // The store's faults and the wrong password bring the password prompt.
        const bool responder = caso == QLatin1String("wrong password");
        const bool cancelar = caso.endsWith(QLatin1String("store"));
        const QByteArray antesBd = responder || cancelar ? huella_bd(kClave) : QByteArray();
        const QByteArray antesFichero = contenido(bd);
        const QByteArray antesAlmacen = contenido(Ufichpass::storePath());

        int preguntas = 0;
        if (responder || cancelar) {
            answerNextModal<TFrmPassword>([&](TFrmPassword *prompt) {
                ++preguntas;
                if (!responder) {
                    prompt->reject();
                    return;
                }
                prompt->Edit2->setText(kClave);
                prompt->findChild<QPushButton *>(QStringLiteral("Aceptar"))->click();
            });
        }
        // Cancel in the prompt ends the program; any other case leaves the login window open.
        QString visto;
        QString texto;
        correr(cancelar ? std::function<void(TFrmAcceso *)>() : [&](TFrmAcceso *acceso) {
            QWidget *panel = acceso->panelVisible();
            visto = panel->objectName();
            texto = panel == acceso->Panelerror_0 ? acceso->lblruta->text()
                    : panel == acceso->Panel3    ? acceso->lblmdb->text()
                                                 : QString();
        });

        if (responder || cancelar) {
            QCOMPARE(preguntas, 1);
            if (responder) {
                QCOMPARE(visto, QStringLiteral("Panel2"));
                QCOMPARE(leer_pass_bd(), kClave);
            } else {
                QVERIFY(visto.isEmpty());
                QCOMPARE(contenido(Ufichpass::storePath()), antesAlmacen);
            }
            QVERIFY(boxes.isEmpty());
        } else if (caso == QLatin1String("missing database")) {
            QCOMPARE(visto, QStringLiteral("Panelerror_0"));
            QCOMPARE(texto, QStringLiteral("database/Orvel.mdb"));
            QVERIFY(!QFile::exists(bd));
        } else if (caso == QLatin1String("jet file")) {
            QCOMPARE(visto, QStringLiteral("Panel3"));
            QCOMPARE(texto, QStringLiteral("Orvel.mdb"));
        } else {
            // A file that is no database: its cause in a box, then the missing-database panel.
            QCOMPARE(visto, QStringLiteral("Panelerror_0"));
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first().text, texto_datos("NoEsBD"));
        }
        QCOMPARE(contenido(bd), antesFichero);
        if (!antesBd.isEmpty())
            QCOMPARE(huella_bd(kClave), antesBd);
    }

    void aReadOnlyDatabaseFolderIsRefusedWithItsCause()
    {
        ProgramFolderFixture folder;
        folder.makeDatabase(QStringLiteral("Orvel.mdb"), kClave);
        QVERIFY(guardar_pass_bd(kClave));
        const QString carpeta = folder.databaseFolder();
        const QString bd = carpeta + QStringLiteral("/Orvel.mdb");
        const QByteArray antes = contenido(bd);
        // As root (who may write anywhere) the folder is a read-only mount, and the file, kept
        // outside, a writable mount of its own on the file's name: only the folder is
        // read-only. Anyone else: the folder's mode.
        QTemporaryDir fuera;
        const QString bdFuera = ::geteuid() == 0 ? fuera.filePath(QStringLiteral("Orvel.mdb")) : bd;
        QString visto;
        {
            Montaje soloLectura;
            Montaje fichero;
            if (::geteuid() == 0) {
                QVERIFY(QFile::copy(bd, bdFuera));
                if (!soloLectura.enlazar(carpeta, carpeta, true) || !fichero.enlazar(bdFuera, bd, false)) {
                    if (en_ci())
                        QFAIL(qPrintable(QStringLiteral("cannot mount: ") + soloLectura.error() + fichero.error()));
                    QSKIP("cannot mount a read-only folder here");
                }
            } else {
                QVERIFY(QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            }
            QVERIFY(QFileInfo(bd).isWritable());
            correr([&](TFrmAcceso *acceso) { visto = acceso->panelVisible()->objectName(); });
            QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QCOMPARE(visto, QStringLiteral("Panelerror_0"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().text, texto_datos("CarpetaSoloLectura"));
        QCOMPARE(contenido(bdFuera), antes);
    }

    void aFullDiskDuringASaveLeavesNoHalfWrittenRow()
    {
        ProgramFolderFixture folder;
        Montaje tmpfs;
        if (!tmpfs.tmpfs(folder.databaseFolder(), "size=1m,mode=0700")) {
            if (en_ci())
                QFAIL(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + tmpfs.error()));
            QSKIP("cannot mount a small file system here (not root)");
        }
        folder.makeDatabase(QStringLiteral("Orvel.mdb"), kClave);
        ManualClock reloj(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        Clock::set(&reloj);
        TDatos datos;
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), kClave), Database::OpenResult::Ok);
        QVERIFY(datos.db().exec(QStringLiteral(
            "INSERT INTO cuentas (Login, Pass, Tipo, BonoTiempo) VALUES ('ana', 'uno', '2', 3600)")));
        QVERIFY(datos.db().begin());
        for (int n = 1; n <= 40; ++n)
            QVERIFY(datos.db().exec(QStringLiteral("INSERT INTO puestos (npuesto, ip) VALUES (?, ?)"),
                                    {n, QStringLiteral("10.0.0.%1").arg(n)}));
        QVERIFY(datos.db().commit());
        TConsolaSala consola(datos);
        TConsolaSala::Arranque arranque = TConsolaSala::Arranque::local();
        QString error;
        QVERIFY2(consola.arrancar(arranque, &error), qPrintable(error));
        TSala &sala = consola.sala();
        TRegistroPuestos &registro = consola.registro();
        TSupervision &supervision = consola.supervision();
        QStringList avisos;
        connect(&supervision, &TSupervision::error, [&](const QString &e) { avisos << e; });
        // Station 1 is used by ana; every station has time on its counter.
        {
            auto bloqueo = sala.lista_puestos.bloquear();
            for (TTareaCliente *p : bloqueo) {
                p->estado_puesto = PREPAGO;
                p->segundos_concedidos = 600 + p->num_puesto;
            }
            TTareaCliente *p = sala.lista_puestos.buscar(1);
            p->cuenta_sesion = QStringLiteral("ana");
            p->tipo_cuenta = QStringLiteral("2");
            p->credito_segundos = 3600;
            sala.agregar_cuenta_activa(p->cuenta_sesion);
        }
        supervision.TimerPuestosTimer();
        reloj.advance(100000);
        supervision.TimerPuestosTimer();
        QVERIFY(registro.guardar_puestos(&error));
        const QByteArray guardado = huella_bd(kClave);

        // Fill the disk to its last byte.
        QFile relleno(folder.databaseFolder() + QStringLiteral("/relleno"));
        QVERIFY(relleno.open(QIODevice::WriteOnly));
        llenar_disco(relleno);

        // The save: refused as a whole, with its cause.
        reloj.advance(60000);
        supervision.TimerPuestosTimer();
        error.clear();
        QVERIFY(!registro.guardar_puestos(&error));
        QVERIFY2(error.endsWith(texto_datos("DiscoLleno")), qPrintable(error));
        // The end of ana's use: nothing of it is written, the station keeps the use until
        // its charge can be written, and its log line is not written in part.
        {
            auto bloqueo = sala.lista_puestos.bloquear();
            sala.lista_puestos.buscar(1)->estado_puesto = LIBRE;
        }
        reloj.advance(1000);
        supervision.TimerPuestosTimer();
        {
            auto bloqueo = sala.lista_puestos.bloquear();
            QCOMPARE(sala.lista_puestos.buscar(1)->cuenta_sesion, QStringLiteral("ana"));
        }
        QVERIFY(sala.cuenta_activa(QStringLiteral("ana")));
        QVERIFY(!avisos.isEmpty());
        QVERIFY2(avisos.join(QLatin1Char('\n')).contains(texto_datos("DiscoLleno")), qPrintable(avisos.join(QLatin1Char('\n'))));
        datos.desconectar();
        QCOMPARE(huella_bd(kClave), guardado);

        // Room again: the charge is written once, the save goes through, the file is whole.
        relleno.close();
        QVERIFY(relleno.remove());
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), kClave), Database::OpenResult::Ok);
        reloj.advance(1000);
        supervision.TimerPuestosTimer();
        QCOMPARE(supervision.cargos_pendientes(), 0);
        QVERIFY2(registro.guardar_puestos(&error), qPrintable(error));
        QCOMPARE(datos.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(datos.db().scalar(QStringLiteral("SELECT count(*) FROM movcuentas")).toInt(), 1);
        const int usados = datos.db().scalar(QStringLiteral("SELECT SALDOTI_MOV_BONO FROM movcuentas")).toInt();
        QCOMPARE(usados, 160);
        QCOMPARE(datos.db().scalar(QStringLiteral("SELECT BonoTiempo FROM cuentas")).toInt(), 3600 - usados);
        QCOMPARE(datos.db().scalar(QStringLiteral("SELECT count(*) FROM puestos WHERE tiempo = seg_prepago - 162")).toInt(), 39);
        QStringList lineas;
        const QString log = RegistroActividad::fichero_del_dia(reloj.today());
        if (QFile::exists(log))
            QVERIFY2(RegistroActividad::leer_registro(log, &lineas, &error), qPrintable(error));
        datos.desconectar();
        Clock::set(nullptr);
    }
};

QTEST_MAIN(TestFallosArranque)
#include "test_fallos_arranque.moc"
