// A personal card in a vpcd reader, for trying the card dialog by hand (pcscd with vpcd running):
//   emulador-tarjeta --login ana --pass secreto --name "Ana Muñoz" [--prepaid] [--port 35963]
//                    [--code 010203] [--hold d6]
// Runs until it is ended; each APDU received is printed on its own line in hex. --code gives the
// card another programming code (so a write is refused); --hold makes the card never answer the
// commands with that INS, as a card that hangs in the reader.
#include "Cp1252.h"
#include "EmuladorTarjeta.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("login"), QStringLiteral("Account login on the card."), QStringLiteral("login")});
    parser.addOption({QStringLiteral("pass"), QStringLiteral("Account password on the card."), QStringLiteral("pass")});
    parser.addOption({QStringLiteral("name"), QStringLiteral("Holder's name on the card."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("prepaid"), QStringLiteral("A prepaid credit card.")});
    parser.addOption({QStringLiteral("blank"), QStringLiteral("A card of this system with an empty user area.")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("vpcd port."), QStringLiteral("port"), QStringLiteral("35963")});
    parser.addOption({QStringLiteral("code"), QStringLiteral("The card's programming code (six hex digits)."), QStringLiteral("hex")});
    parser.addOption({QStringLiteral("hold"), QStringLiteral("Never answer commands with this INS (hex)."), QStringLiteral("ins")});
    parser.process(app);

    EmuladorTarjeta tarjeta;
    if (parser.isSet(QStringLiteral("blank")))
        tarjeta.setMemoria(EmuladorTarjeta::tarjeta_personal({}, {}, {}, '\0'));
    else
        tarjeta.setMemoria(EmuladorTarjeta::tarjeta_personal(
            Cp1252::fromUnicode(parser.value(QStringLiteral("login"))),
            Cp1252::fromUnicode(parser.value(QStringLiteral("pass"))),
            Cp1252::fromUnicode(parser.value(QStringLiteral("name"))), parser.isSet(QStringLiteral("prepaid")) ? '1' : '0'));
    if (parser.isSet(QStringLiteral("code"))) {
        const QByteArray codigo = QByteArray::fromHex(parser.value(QStringLiteral("code")).toLatin1());
        if (codigo.size() != 3) {
            std::fprintf(stderr, "emulador-tarjeta: --code takes six hexadecimal digits\n");
            return 1;
        }
        tarjeta.setClave(codigo);
    }
    if (parser.isSet(QStringLiteral("hold"))) {
        bool ok = false;
        const uint ins = parser.value(QStringLiteral("hold")).toUInt(&ok, 16);
        if (!ok || ins == 0 || ins > 0xFF) {
            std::fprintf(stderr, "emulador-tarjeta: --hold takes one INS byte in hex\n");
            return 1;
        }
        tarjeta.retener(uint8_t(ins));
    }
    if (!tarjeta.insertar(quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        std::fprintf(stderr, "emulador-tarjeta: vpcd does not answer\n");
        return 1;
    }
    qsizetype vistos = 0;
    QTimer mostrar;
    QObject::connect(&mostrar, &QTimer::timeout, [&] {
        const QList<QByteArray> r = tarjeta.registro();
        for (; vistos < r.size(); ++vistos)
            std::printf("%s\n", r.at(vistos).toHex(' ').constData());
        std::fflush(stdout);
        if (!tarjeta.insertada())
            app.quit();
    });
    mostrar.start(100);
    return app.exec();
}
