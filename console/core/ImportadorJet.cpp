#include "ImportadorJet.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace ImportadorJet {

bool es_fichero_jet(const QString &ruta)
{
    QFile file(ruta);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(32);
    return head.mid(4, 15) == QByteArrayLiteral("Standard Jet DB")
        || head.mid(4, 15) == QByteArrayLiteral("Standard ACE DB");
}

bool importar(const QString &programa, const QString &jet, const QString &destino,
              const QString &clave, QString *error, int esperaMs)
{
    auto fail = [&](const QString &text) {
        QFile::remove(destino);
        if (error)
            *error = text;
        return false;
    };
    if (!QFileInfo(programa).isExecutable())
        return fail(QStringLiteral("the importer %1 is missing").arg(programa));
    QProcess proceso;
    proceso.setProgram(programa);
    // The key goes through the standard input, never on the command line.
    proceso.setArguments({QStringLiteral("--key-stdin"), jet, destino});
    proceso.start();
    if (!proceso.waitForStarted())
        return fail(QStringLiteral("the importer did not start: %1").arg(proceso.errorString()));
    proceso.write(clave.toUtf8() + '\n');
    proceso.closeWriteChannel();
    if (!proceso.waitForFinished(esperaMs)) {
        proceso.kill();
        proceso.waitForFinished();
        return fail(QStringLiteral("the importer did not finish in time"));
    }
    // The importer's own lines; libmdb may have written others.
    QStringList propias;
    const QString prefijo = QStringLiteral("menhirvista-jet: ");
    for (const QString &l : QString::fromUtf8(proceso.readAllStandardError()).split(QLatin1Char('\n'))) {
        if (l.startsWith(prefijo))
            propias << l.mid(prefijo.size()).trimmed();
    }
    const QString salida = propias.join(QLatin1Char(' '));
    if (proceso.exitStatus() != QProcess::NormalExit)
        return fail(QStringLiteral("the importer stopped on the file %1 (it may be damaged)").arg(jet));
    if (proceso.exitCode() != 0)
        return fail(salida.isEmpty() ? QStringLiteral("the importer could not read %1").arg(jet) : salida);
    if (!QFileInfo::exists(destino))
        return fail(QStringLiteral("the importer wrote no file"));
    return true;
}

} // namespace ImportadorJet
