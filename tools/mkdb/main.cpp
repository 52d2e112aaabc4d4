// Creates a new Menhirvista database file from the built-in schema with its default rows.

#include "Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("menhirvista-mkdb"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates a new database file with the schema, the operator ADMIN and the default settings.\n"
        "The administrator password may also be given in MENHIRVISTA_ADMIN_PASSWORD."));
    parser.addHelpOption();
    const QCommandLineOption keyOption(QStringLiteral("key"),
        QStringLiteral("Encrypt the database with this password (plain when absent)."),
        QStringLiteral("DBPASSWORD"));
    const QCommandLineOption adminOption(QStringLiteral("admin-password"),
        QStringLiteral("First password of the operator ADMIN."), QStringLiteral("PASSWORD"));
    parser.addOption(keyOption);
    parser.addOption(adminOption);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file to create."));
    parser.process(app);

    QTextStream err(stderr);
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        err << "menhirvista-mkdb: give exactly one database file\n" << parser.helpText();
        return 1;
    }
    const QString file = files.first();
    const QString adminPassword = parser.isSet(adminOption)
        ? parser.value(adminOption)
        : qEnvironmentVariable("MENHIRVISTA_ADMIN_PASSWORD");
    if (adminPassword.isEmpty()) {
        err << "menhirvista-mkdb: the administrator password is missing "
               "(--admin-password or MENHIRVISTA_ADMIN_PASSWORD)\n";
        return 1;
    }
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
        err << "menhirvista-mkdb: " << file << " already exists; nothing was written\n";
        return 1;
    }
    QString error;
    if (!Schema::createDatabase(file, parser.value(keyOption), adminPassword, &error)) {
        err << "menhirvista-mkdb: " << error << '\n';
        return 1;
    }
    QTextStream(stdout) << "created " << file << '\n';
    return 0;
}
