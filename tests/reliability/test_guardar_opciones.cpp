// "Aceptar" in the settings dialog when the page's INI file cannot be written: a file left
// read-only, a read-only mount, a full disk. The dialog stays open with one box naming the file
// and the cause, and nothing of the page is stored: not the row, not the file. Once the cause is
// gone the same "Aceptar" stores both and closes the dialog.
//
// The mounts are made in the test's own namespace (CTest runs it under unshare -rnm).
#include "BoxRecorder.h"
#include "ConnectedDatabase.h"
#include "DiscoLleno.h"
#include "EspacioPrivado.h"

#include "Derechos.h"
#include "IniFile.h"
#include "Paths.h"
#include "Ufrmopciones.h"

#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <optional>

#include <sys/stat.h>

class TestGuardarOpciones : public QObject
{
    Q_OBJECT

private slots:
    void ficheroQueNoSePuedeEscribir_data();
    void ficheroQueNoSePuedeEscribir();
};

namespace {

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

void TestGuardarOpciones::ficheroQueNoSePuedeEscribir_data()
{
    QTest::addColumn<int>("entrada");
    QTest::addColumn<QString>("causa");
    // The receipt page makes a read-only printer.ini writable first, as it always has.
    for (int entrada : {0, 8})
        QTest::addRow("entrada %d, solo lectura", entrada) << entrada << QStringLiteral("solo lectura");
    for (int entrada : {0, 6, 8})
        QTest::addRow("entrada %d, montaje de solo lectura", entrada) << entrada << QStringLiteral("montaje de solo lectura");
    // setup.ini is the one file outside the database's folder, which would fill with it.
    QTest::addRow("entrada 8, disco lleno") << 8 << QStringLiteral("disco lleno");
}

void TestGuardarOpciones::ficheroQueNoSePuedeEscribir()
{
    QFETCH(int, entrada);
    QFETCH(QString, causa);
    if (causa != QLatin1String("solo lectura"))
        MV_REQUIERE_ESPACIO_QT(preparar);

    ConnectedDatabase bd;
    std::optional<Montaje> disco;
    std::optional<Montaje> base;
    const QByteArray antesDir = qgetenv("MENHIRVISTA_DIR");
    const auto restaurar = qScopeGuard([&] { qputenv("MENHIRVISTA_DIR", antesDir); });
    if (causa == QLatin1String("disco lleno")) {
        // A program folder on a small file system of its own, the database folder seen in it.
        const QString programa = bd.folder.path() + QStringLiteral("/programa");
        QVERIFY(QDir().mkpath(programa));
        QVERIFY2(disco.emplace().tmpfs(programa, "size=256k,mode=0700"), qPrintable(disco->error()));
        QVERIFY(QDir().mkpath(programa + QStringLiteral("/database")));
        QVERIFY2(base.emplace().enlazar(bd.folder.databaseFolder(), programa + QStringLiteral("/database"), false),
                 qPrintable(base->error()));
        QVERIFY(QDir().mkpath(programa + QStringLiteral("/language")));
        const QDir lenguas(bd.folder.path() + QStringLiteral("/language"));
        for (const QString &f : lenguas.entryList(QDir::Files))
            QVERIFY(QFile::copy(lenguas.filePath(f), programa + QStringLiteral("/language/") + f));
        qputenv("MENHIRVISTA_DIR", QFile::encodeName(programa));
    }
    QVERIFY(bd.sql("INSERT INTO operadores (NOMBRE, PASS, CONFOP, CONFTIC, CONFLOGS) VALUES ('MARTA', 'x', 1, 1, 1)"));
    QVERIFY(bd.sql("UPDATE opciones SET alarmaprepago = 60, impresoratick = 'NoPrinter'"));
    QVERIFY(bd.sql("UPDATE webconfig SET smtp = 'antiguo'"));

    const QString fichero = entrada == 0 ? Paths::configIni() : entrada == 6 ? Paths::printerIni() : Paths::setupIni();
    QVERIFY(escribir(fichero, "[Anterior]\nClave=1\n"));
    const QByteArray antes = contenido(fichero);

    TDerechos derechos(bd.datos);
    Tfrmopciones dialogo(bd.datos, derechos);
    dialogo.operador = [] { return QStringLiteral("MARTA"); };
    dialogo.pausa_ms = 0;
    QVERIFY(dialogo.preparar(entrada));
    dialogo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
    if (entrada == 0) {
        dialogo.DBEdit3->setText(QStringLiteral("500"));
    } else if (entrada == 6) {
        dialogo.cbPrinters->setEditText(QStringLiteral("Otra"));
        dialogo.codigos.at(0)->setText(QStringLiteral("27"));
    } else {
        dialogo.DBEditSmtp->setText(QStringLiteral("nuevo"));
        dialogo.chk_autentif->setChecked(true);
    }
    const auto filaGuardada = [&] {
        return entrada == 0   ? bd.datos.opcion(QStringLiteral("alarmaprepago")).toInt() == 500
               : entrada == 6 ? bd.datos.opcion(QStringLiteral("impresoratick")).toString() == QLatin1String("Otra")
                              : bd.datos.webconfig(QStringLiteral("smtp")).toString() == QLatin1String("nuevo");
    };

    // The cause (root writes a read-only file too; the console does not).
    std::optional<Montaje> soloLectura;
    QFile relleno(QFileInfo(fichero).path() + QStringLiteral("/relleno"));
    if (causa == QLatin1String("solo lectura")) {
        QVERIFY(QFile::setPermissions(fichero, QFile::ReadOwner | QFile::ReadUser));
    } else if (causa == QLatin1String("montaje de solo lectura")) {
        QVERIFY2(soloLectura.emplace().enlazar(fichero, fichero, true), qPrintable(soloLectura->error()));
    } else {
        QVERIFY(relleno.open(QIODevice::WriteOnly));
        llenar_disco(relleno);
    }

    BoxRecorder cajas;
    QPushButton *aceptar = dialogo.findChild<QPushButton *>(QStringLiteral("btnOK"));
    QVERIFY(aceptar);
    QTest::mouseClick(aceptar, Qt::LeftButton);
    QCOMPARE(cajas.boxes.size(), 1);
    const QString esperado = dialogo.traductor().text(QStringLiteral("FicheroNoEscrito")).section(QLatin1Char('%'), 0, 0);
    QVERIFY2(cajas.boxes[0].text.startsWith(esperado + fichero + QStringLiteral(": ")), qPrintable(cajas.boxes[0].text));
    QVERIFY(dialogo.isVisible());
    QVERIFY(!filaGuardada());
    QCOMPARE(contenido(fichero), antes);

    // The cause gone, the same button stores both and closes the dialog.
    relleno.close();
    relleno.remove();
    soloLectura.reset();
    if (causa == QLatin1String("solo lectura"))
        QVERIFY(QFile::setPermissions(fichero, QFile::ReadOwner | QFile::WriteOwner));
    cajas.boxes.clear();
    QTest::mouseClick(aceptar, Qt::LeftButton);
    QVERIFY2(cajas.boxes.isEmpty(), qPrintable(cajas.boxes.value(0).text));
    QVERIFY(!dialogo.isVisible());
    QVERIFY(filaGuardada());
    const IniFile ini(fichero);
    QCOMPARE(ini.readString(QStringLiteral("Anterior"), QStringLiteral("Clave")), QStringLiteral("1"));
    if (entrada == 0)
        QVERIFY(ini.valueExists(QStringLiteral("JvContenidoStringGrid"), QStringLiteral("RowHeight")));
    else if (entrada == 6)
        QCOMPARE(ini.readString(QStringLiteral("ASCIICodes"), QStringLiteral("Edit1")), QStringLiteral("27"));
    else
        QVERIFY(ini.readBool(QStringLiteral("SMTP"), QStringLiteral("autentificacion")));
    bd.datos.desconectar();
}

QTEST_MAIN(TestGuardarOpciones)
#include "test_guardar_opciones.moc"
