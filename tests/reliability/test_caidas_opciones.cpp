// The settings saves killed at random moments (guardar-opciones, a child that saves without
// pause): each INI file is always the whole of one save, never keys of two saves mixed, and the
// options row is that save's or the next one (the new file is written inside the row's
// transaction and renamed over the old one right after its commit).
//
// MV_CAIDAS sets the number of kills (20 by default); MV_SEMILLA repeats a run with the seed that
// a failed run printed.
#include "ProgramFolderFixture.h"

#include "Database.h"
#include "IniFile.h"
#include "Paths.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

const QString kClave = QStringLiteral("clave");

QProcess *hija(const QString &carpeta, long long primero, int veces = -1)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MENHIRVISTA_DIR"), carpeta);
    p->setProcessEnvironment(env);
    QStringList args = {kClave, QString::number(primero)};
    if (veces >= 0)
        args << QString::number(veces);
    p->start(QStringLiteral(MV_GUARDAR_OPCIONES), args);
    return p;
}

// The save whose whole Config.ini is on disk; -1 (and a failure) when its keys are of two saves.
long long configuracion()
{
    const IniFile c(Paths::configIni());
    const long long m = c.readInteger(QStringLiteral("JvContenidoStringGrid"), QStringLiteral("RowHeight"), -1);
    EXPECT_EQ(c.readInteger(QStringLiteral("SiLang"), QStringLiteral("Language")), 1 + m % 2) << m;
    EXPECT_EQ(c.readString(QStringLiteral("Color"), QStringLiteral("Font")), QStringLiteral("Fuente %1").arg(m));
    EXPECT_EQ(c.readInteger(QStringLiteral("Color"), QStringLiteral("Size")), m);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c.readString(QStringLiteral("JvContenidoStringGrid"), QStringLiteral("Icon%1").arg(i)),
                  QStringLiteral("icono%1.ico,%2").arg(m).arg(i));
    return ::testing::Test::HasFailure() ? -1 : m;
}

// printer.ini: its 15 codes of one save, and the ten empty keys after them.
void impresora()
{
    const IniFile p(Paths::printerIni());
    const QStringList claves = p.keyNames(QStringLiteral("ASCIICodes"));
    EXPECT_EQ(claves.size(), 25);
    const int primero = p.readInteger(QStringLiteral("ASCIICodes"), QStringLiteral("Edit1"), -1);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(p.readInteger(QStringLiteral("ASCIICodes"), QStringLiteral("Edit%1").arg(i + 1), -1),
                  (primero + i) % 256) << i;
    for (int i = 16; i <= 25; ++i)
        EXPECT_EQ(p.readString(QStringLiteral("ASCIICodes"), QStringLiteral("Edit%1").arg(i), QStringLiteral("x")),
                  QString()) << i;
}

TEST(CaidasOpciones, CadaFicheroEsEnteroDeUnGuardadoTrasCadaMuerte)
{
    ProgramFolderFixture carpeta;
    carpeta.makeDatabase(QStringLiteral("Orvel.mdb"), kClave);
    const quint32 semilla = qEnvironmentVariableIsSet("MV_SEMILLA")
                                ? quint32(qEnvironmentVariableIntValue("MV_SEMILLA"))
                                : QRandomGenerator::global()->generate();
    std::printf("MV_SEMILLA=%u\n", semilla);
    QRandomGenerator azar(semilla);
    const int muertes = qEnvironmentVariableIsSet("MV_CAIDAS") ? qEnvironmentVariableIntValue("MV_CAIDAS") : 20;

    {
        std::unique_ptr<QProcess> primera(hija(carpeta.path(), 1, 1));
        ASSERT_TRUE(primera->waitForFinished(60000));
        ASSERT_EQ(primera->exitCode(), 0) << primera->readAllStandardError().toStdString();
    }
    long long anterior = configuracion();
    ASSERT_EQ(anterior, 1);
    int aMitad = 0;
    for (int k = 1; k <= muertes; ++k) {
        SCOPED_TRACE(k);
        std::unique_ptr<QProcess> p(hija(carpeta.path(), 1000LL * k));
        ASSERT_TRUE(p->waitForStarted());
        // Some saves, then a moment anywhere in the next one.
        const int guardados = int(azar.bounded(4));
        int vistos = 0;
        while (vistos < guardados && p->waitForReadyRead(30000))
            vistos += int(p->readAll().count('\n'));
        p->waitForReadyRead(int(azar.bounded(1, 40)));
        p->kill();
        ASSERT_TRUE(p->waitForFinished(10000));
        ASSERT_EQ(p->exitStatus(), QProcess::CrashExit) << p->readAllStandardError().toStdString();

        const long long m = configuracion();
        impresora();
        ASSERT_FALSE(::testing::Test::HasFailure()) << "a file mixes two saves";
        Database bd;
        ASSERT_EQ(bd.open(carpeta.databaseFolder() + QStringLiteral("/Orvel.mdb"), kClave), Database::OpenResult::Ok);
        EXPECT_EQ(bd.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const long long fila = bd.scalar(QStringLiteral("SELECT alarmaprepago FROM opciones")).toLongLong();
        // The file is renamed in place right after the row's commit: at most the row is one save
        // ahead (the first of this run when the file is still the last of the run before).
        EXPECT_TRUE(fila == m || fila == m + 1 || (m == anterior && fila == 1000LL * k))
            << fila << " " << m << " " << anterior;
        aMitad += fila != m ? 1 : 0;
        anterior = m;
    }
    std::printf("%d of %d kills fell between a file and its row\n", aMitad, muertes);
}

} // namespace
