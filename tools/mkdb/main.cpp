// Creates a new Menhirvista database file from the built-in schema with its default rows.
// Secrets come from standard input, never from the command line.

#include "Schema.h"
#include "SecureRandom.h"
#include "Ufichpass.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// The next line of standard input without its line end; empty at the end.
QString inputLine()
{
    // std::getline fails at end of input, which is returned as an empty line.
    std::string line;
    if (!std::getline(std::cin, line))
        return {};
    // Drops a trailing carriage return, so a CR LF line end loses both characters.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("menhirvista-mkdb"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates a new database file with the schema, the operator ADMIN and the default settings.\n"
        "Standard input gives the first password of the operator ADMIN on its first line and, with\n"
        "--key, the database password on its second line."));
    parser.addHelpOption();
    const QCommandLineOption keyOption(QStringLiteral("key"),
        QStringLiteral("Encrypt the database with the password on the second line of standard input."));
    const QCommandLineOption storeOption(QStringLiteral("store"),
        QStringLiteral("Encrypt the database with the password held in the program folder's password "
                       "store, or with a new random one kept there when it holds none (a first store "
                       "gets a new random key in setup.ini)."));
    parser.addOption(keyOption);
    parser.addOption(storeOption);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file to create."));
    // Handles --help and rejects unknown options before any argument is checked.
    parser.process(app);

    QTextStream err(stderr);
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        err << "menhirvista-mkdb: give exactly one database file\n" << parser.helpText();
        return 1;
    }
    // --key takes the password from the second input line and --store from the store, so only one
    // source may apply.
    if (parser.isSet(keyOption) && parser.isSet(storeOption)) {
        err << "menhirvista-mkdb: give --key or --store, not both\n";
        return 1;
    }
    const QString file = files.first();
    // The administrator password is always the first line; an empty line or no input is refused.
    const QString adminPassword = inputLine();
    if (adminPassword.isEmpty()) {
        err << "menhirvista-mkdb: the administrator password is missing "
               "(the first line of standard input)\n";
        return 1;
    }
    QString dbPassword;
    // The second line is read only with --key. Without --key it is never read.
    if (parser.isSet(keyOption)) {
        dbPassword = inputLine();
        if (dbPassword.isEmpty()) {
            err << "menhirvista-mkdb: the database password is missing "
                   "(the second line of standard input)\n";
            return 1;
        }
    }
    // exists follows links, so isSymLink also catches a link whose target is missing.
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
        err << "menhirvista-mkdb: " << file << " already exists; nothing was written\n";
        return 1;
    }
    QString error;
    if (parser.isSet(storeOption)) {
        // The store is written before the database, so that no database is ever keyed with a
        // password that nobody holds.
        if (!preparar_almacen(&error)) {
            err << "menhirvista-mkdb: " << error << '\n';
            return 1;
        }
        // An empty result with no error means the store holds no password yet.
        dbPassword = leer_pass_bd(&error);
        if (!error.isEmpty()) {
            err << "menhirvista-mkdb: " << error << '\n';
            return 1;
        }
        if (dbPassword.isEmpty()) {
            // Sixteen random bytes in hex make a 32-character password, saved before the database
            // is created.
            dbPassword = QString::fromLatin1(SecureRandom::bytes(16).toHex());
            if (!guardar_pass_bd(dbPassword, &error)) {
                err << "menhirvista-mkdb: " << error << '\n';
                return 1;
            }
        }
    }
    // With neither option, dbPassword is still empty here.
    if (!Schema::createDatabase(file, dbPassword, adminPassword, &error)) {
        err << "menhirvista-mkdb: " << error << '\n';
        return 1;
    }
    // Printed only after createDatabase reports success.
    QTextStream(stdout) << "created " << file << '\n';
    return 0;
}
