// The files the console reads at start, as an installation or a hand leaves them: no setup.ini,
// a password store written before its key moved to setup.ini, a malformed key, a Config.ini of
// the Windows console (Windows-1252, CR LF), a database name leading out of the database folder,
// sizes beyond the screen, a large Config.ini. Each from the program entry, as a start goes.
#include "BoxRecorder.h"
#include "LoginAdmin.h"
#include "ModalAnswer.h"
#include "ProgramFolderFixture.h"

#include "BlowfishCbc.h"
#include "Database.h"
#include "FrmPasswordU.h"
#include "IniFile.h"
#include "Paths.h"
#include "ProgramEntry.h"
#include "TextosConsola.h"
#include "UAcceso.h"
#include "UMain.h"
#include "Ufichpass.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString kClave = QStringLiteral("buena");

QByteArray contenido(const QString &fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

bool escribir(const QString &fichero, const QByteArray &bytes)
{
    QFile f(fichero);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

unsigned modo(const QString &fichero)
{
    struct stat st {};
    return ::stat(QFile::encodeName(fichero).constData(), &st) == 0 ? st.st_mode & 0777 : 07777;
}

// A file left as a file of long ago, so that the process may keep its copy.
void envejecer(const QString &fichero)
{
    const timespec antes[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(fichero).constData(), antes, 0);
}

// A store as the versions before setup.ini's key wrote it.
QByteArray almacenAnterior(const QByteArray &pass)
{
    QByteArray plano(Ufichpass::kRecordSize, '\0');
    plano.replace(0, 9, "MNHVISTA8");
    plano[9] = 0x02;
    plano.replace(10, pass.size(), pass);
    plano[10 + pass.size()] = 0x02;
    return BlowfishCbc::encrypt(QByteArray::fromHex("4d3e8a17c2905bf6"), QByteArray::fromHex("a1b2c3d4e5f60718"), plano);
}

} // namespace

class TestFicherosArranque : public QObject
{
    Q_OBJECT

    BoxRecorder grabadora;
    QList<MessageBox::Shown> &cajas = grabadora.boxes;

    // Runs the console from its entry until its login window has opened the database (or given
    // up on it); ver sees the window then, and it is cancelled.
    void correr(const std::function<void(TFrmAcceso *)> &ver)
    {
        ProgramEntry entry;
        QVERIFY(entry.start());
        auto *sondeo = new QTimer(entry.main());
        sondeo->setInterval(10);
        connect(sondeo, &QTimer::timeout, sondeo, [sondeo, ver] {
            auto *acceso = qobject_cast<TFrmAcceso *>(QApplication::activeModalWidget());
            if (!acceso)
                return;
            QWidget *panel = acceso->panelVisible();
            if (panel != acceso->Panel3 && panel != acceso->Panelerror_0
                && !(panel == acceso->Panel2 && acceso->OPListView->count() > 0))
                return;
            sondeo->stop();
            ver(acceso);
            acceso->reject();
        });
        sondeo->start();
        QCOMPARE(runUntilQuit(), 0);
    }

private slots:
    void initTestCase() { qputenv("MENHIRVISTA_PORT", "0"); }
    void init() { cajas.clear(); }

    void claveDelAlmacen_data()
    {
        QTest::addColumn<QString>("caso");
        for (const char *caso : {"orden de arranque", "consola sola", "almacen anterior", "clave mal formada"})
            QTest::newRow(caso) << QString::fromUtf8(caso);
    }

    // A first start without setup.ini gets a random key of its own in an owner-only setup.ini,
    // and the run command's database is keyed with a random password the store holds; a store of
    // the versions before keeps opening; a malformed key is told by name and not used.
    void claveDelAlmacen()
    {
        QFETCH(QString, caso);
        ProgramFolderFixture carpeta;
        const QString bd = carpeta.databaseFolder() + QStringLiteral("/Orvel.mdb");
        QString pass;
        if (caso == QLatin1String("orden de arranque")) {
            // As scripts/run.sh lays it down.
            QProcess mkdb;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MENHIRVISTA_DIR"), carpeta.path());
            mkdb.setProcessEnvironment(env);
            mkdb.start(QStringLiteral(MV_MKDB_EXE), {QStringLiteral("--store"), bd});
            mkdb.write("admin\n");
            mkdb.closeWriteChannel();
            QVERIFY(mkdb.waitForFinished(60000));
            QVERIFY2(mkdb.exitCode() == 0, mkdb.readAllStandardError().constData());
            pass = leer_pass_bd();
            QCOMPARE(pass.size(), 32);
            Database keyed;
            QCOMPARE(keyed.open(bd, QString()), Database::OpenResult::PasswordRefused);
        } else if (caso == QLatin1String("consola sola")) {
            carpeta.makeDatabase();
        } else {
            carpeta.makeDatabase(QStringLiteral("Orvel.mdb"), kClave);
            QVERIFY(escribir(Ufichpass::storePath(), almacenAnterior(kClave.toLatin1())));
            if (caso == QLatin1String("clave mal formada"))
                QVERIFY(escribir(Paths::setupIni(), "[Almacen]\nClave=4d3e8a17c2905bf\n"));
        }
        const QByteArray almacen = contenido(Ufichpass::storePath());
        // Only the malformed key brings the password prompt (any other would hold the start up).
        int preguntas = 0;
        if (caso == QLatin1String("clave mal formada")) {
            answerNextModal<TFrmPassword>([&](TFrmPassword *prompt) {
                ++preguntas;
                prompt->Edit2->setText(kClave);
                prompt->findChild<QPushButton *>(QStringLiteral("Aceptar"))->click();
            });
        }
        QString visto;
        correr([&](TFrmAcceso *acceso) { visto = acceso->panelVisible()->objectName(); });
        QCOMPARE(visto, QStringLiteral("Panel2"));

        const IniFile setup(Paths::setupIni());
        const QString clave = setup.readString(QStringLiteral("Almacen"), QStringLiteral("Clave"));
        if (caso == QLatin1String("clave mal formada")) {
            // Told at start with the file and the key; the prompt opens the database; the store
            // is not written under any other key.
            QCOMPARE(preguntas, 1);
            QVERIFY(cajas.size() >= 1);
            QVERIFY2(cajas[0].text.contains(Paths::setupIni()) && cajas[0].text.contains(QStringLiteral("Clave")),
                     qPrintable(cajas[0].text));
            QCOMPARE(contenido(Ufichpass::storePath()), almacen);
            return;
        }
        QCOMPARE(preguntas, 0);
        QVERIFY2(cajas.isEmpty(), qPrintable(cajas.value(0).text));
        if (caso == QLatin1String("almacen anterior")) {
            QVERIFY(!setup.valueExists(QStringLiteral("Almacen"), QStringLiteral("Clave")));
            QCOMPARE(contenido(Ufichpass::storePath()), almacen);
            return;
        }
        QCOMPARE(modo(Paths::setupIni()), 0600u);
        QCOMPARE(clave.size(), 16);
        QVERIFY(clave != QLatin1String("4d3e8a17c2905bf6"));
        QCOMPARE(setup.readString(QStringLiteral("Almacen"), QStringLiteral("Vector")).size(), 16);
        if (caso == QLatin1String("orden de arranque")) {
            QCOMPARE(modo(Ufichpass::storePath()), 0600u);
            QCOMPARE(modo(bd), 0600u);
            QCOMPARE(leer_pass_bd(), pass);
        }
    }

    void nombreFueraDeLaCarpeta_data()
    {
        QTest::addColumn<QString>("id");
        for (const char *id : {"../fuera.mdb", "..\\fuera.mdb", "../fuera", "sub/../../fuera.mdb"})
            QTest::newRow(id) << QString::fromLatin1(id);
        QTest::newRow("absoluto") << QStringLiteral("/ABS/fuera.mdb");
    }

    // [Empresa] ID naming a file outside the database folder: refused with a box naming the
    // value, the file neither opened nor changed, and the database choice offered.
    void nombreFueraDeLaCarpeta()
    {
        QFETCH(QString, id);
        ProgramFolderFixture carpeta;
        const QString fuera = carpeta.path() + QStringLiteral("/fuera.mdb");
        QVERIFY(QDir().mkpath(carpeta.databaseFolder() + QStringLiteral("/sub")));
        id.replace(QStringLiteral("/ABS"), carpeta.path());
        QString error;
        QVERIFY2(Database::create(fuera, QString(), &error), qPrintable(error));
        QVERIFY(QFile::setPermissions(fuera, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray antes = contenido(fuera);
        QVERIFY(escribir(Paths::configIni(), "[Empresa]\nID=" + id.toUtf8() + "\n"));
        QString visto;
        correr([&](TFrmAcceso *acceso) { visto = acceso->panelVisible()->objectName(); });
        QCOMPARE(visto, QStringLiteral("Panelerror_0"));
        QCOMPARE(cajas.size(), 1);
        QVERIFY2(cajas[0].text.contains(id), qPrintable(cajas[0].text));
        QCOMPARE(modo(fuera), 0644u);
        QCOMPARE(contenido(fuera), antes);
    }

    // A Config.ini of the Windows console names its database in Windows-1252: it is opened by
    // that name, and a whole run with its close (which writes the desktop to Config.ini)
    // leaves every line it did not write byte for byte as it was.
    void configIniDeWindows1252()
    {
        ProgramFolderFixture carpeta;
        carpeta.makeDatabase(QStringLiteral("Año2008.mdb"));
        const QByteArray ajenas = "; Configuraci\xF3n de la sala\r\n"
                                  "[Empresa]\r\n"
                                  "ID=A\xF1o2008.mdb\r\n"
                                  "[OCULARO]\r\n"
                                  "12=se\xF1\x61l\x80\r\n";
        QVERIFY(escribir(Paths::configIni(), ajenas));
        ProgramEntry entry;
        TFrmMain *main = cargar_consola(entry);
        QVERIFY(main);
        QVERIFY2(cajas.isEmpty(), qPrintable(cajas.value(0).text));
        main->close();
        QTRY_VERIFY(!main->isVisible());
        const QByteArray despues = contenido(Paths::configIni());
        QVERIFY2(despues.startsWith(ajenas), despues.left(200).constData());
        QVERIFY(despues.contains("[FrmMain]\r\n"));
        QVERIFY(!despues.contains("\xEF\xBF\xBD"));
    }

    // A window and a font beyond the screen are brought onto it: the window inside the screen,
    // the font at 72 points.
    void geometriaYFuenteAcotadas()
    {
        ProgramFolderFixture carpeta;
        carpeta.makeDatabase();
        QVERIFY(escribir(Paths::configIni(), "[Color]\nSize=100000\n"
                                             "[FrmMain]\nMaximized=0\nLeft=5000\nTop=-4000\nWidth=3000\nHeight=2500\n"));
        ProgramEntry entry;
        TFrmMain *main = cargar_consola(entry);
        QVERIFY(main);
        const QRect pantalla = main->screen()->availableGeometry();
        const QString donde = QStringLiteral("%1,%2 %3x%4 on %5x%6").arg(main->x()).arg(main->y())
                                  .arg(main->width()).arg(main->height()).arg(pantalla.width()).arg(pantalla.height());
        QVERIFY2(pantalla.contains(main->geometry().topLeft()), qPrintable(donde));
        QVERIFY2(main->width() < 3000 && main->height() < 2500, qPrintable(donde));
        QCOMPARE(main->font().pointSize(), 72);
        main->close();
    }

    // A start, through the login and the loading, reads each INI file once while it stays as
    // it was on disk: a Config.ini of some megabytes costs one reading, not hundreds.
    void unArranqueLeeCadaFicheroUnaVez()
    {
        ProgramFolderFixture carpeta;
        carpeta.makeDatabase();
        QByteArray config = "[Empresa]\nID=Orvel.mdb\n[FrmMain]\nMaximized=1\n[JvStatusBar]\nVisible=1\n";
        for (int i = 0; i < 20000; ++i)
            config += "[Relleno" + QByteArray::number(i) + "]\nClave=valor de relleno " + QByteArray::number(i) + "\n";
        QVERIFY(escribir(Paths::configIni(), config));
        QVERIFY(escribir(Paths::setupIni(), "[Almacen]\nClave=0011223344556677\nVector=8899aabbccddeeff\n"));
        QDirIterator todos(carpeta.path(), QDir::Files, QDirIterator::Subdirectories);
        while (todos.hasNext())
            envejecer(todos.next());
        const quint64 antes = IniFile::parseCount();
        ProgramEntry entry;
        TFrmMain *main = cargar_consola(entry);
        QVERIFY(main);
        const quint64 lecturas = IniFile::parseCount() - antes;
        QVERIFY2(lecturas <= 6, qPrintable(QString::number(lecturas)));
        main->close();
    }
};

QTEST_MAIN(TestFicherosArranque)
#include "test_ficheros_arranque.moc"
