// Receipts through a print server of the test's own: the exact bytes that reach the printer,
// the cut codes of printer.ini, the size limit and what is refused before anything is sent.
#include "CupsPrivado.h"
#include "ProgramFolderFixture.h"

#include "Clock.h"
#include "Impresoras.h"
#include "Paths.h"
#include "Recibos.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTest>

#include <cups/ipp.h>

// Prints through a print server started by the test, which has two queues, "Tickets" and "Otra",
// both delivering to one receiver that records each job's bytes. Slots run in declaration order,
// and refusedBeforeAnythingIsSent removes both queues, so it has to stay last.
class TestRecibos : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> carpeta;
    std::unique_ptr<CupsPrivado> cups;
    std::unique_ptr<ReceptorImpresora> receptor;
    // This time is the one the receipts print on their FECHA line, 10:05:07.
    ManualClock reloj{QDateTime(QDate(2026, 12, 16), QTime(10, 5, 7))};

    // Replaces printer.ini whole (Truncate), so no earlier codes remain. A failed open ends only
    // this helper, not the test.
    void printer_ini(const QByteArray &contenido)
    {
        QFile f(Paths::printerIni());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido);
    }

    // A receipt builder whose header and footer hold non-ASCII letters and a euro sign, bound to
    // the named queue among those installed.
    TRecibos recibos(const QString &elegida = QStringLiteral("Tickets"))
    {
        TRecibos r;
        r.cabecera = QStringLiteral("CIBER ÑANDÚ\nC/ Mayor 1");
        r.pie = QStringLiteral("Gracias €");
        r.elegir(Impresoras::instaladas(), elegida);
        return r;
    }

private slots:
    void initTestCase()
    {
        // An empty text means the private server can run; otherwise the text says what is missing.
        // The suite then fails under CI=true and is skipped elsewhere.
        const QString falta = CupsPrivado::no_disponible();
        if (!falta.isEmpty()) {
            if (qgetenv("CI") == "true")
                QFAIL(qPrintable(falta));
            QSKIP(qPrintable(falta));
        }
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        Clock::set(&reloj);
        carpeta = std::make_unique<ProgramFolderFixture>();
        cups = std::make_unique<CupsPrivado>();
        QString error;
        QVERIFY2(cups->arrancar(&error), qPrintable(error));
        receptor = std::make_unique<ReceptorImpresora>();
        // Both queues point at the same receiver port, so a job on either one is recorded.
        QVERIFY2(cups->crear_cola(QStringLiteral("Tickets"), receptor->puerto(), &error), qPrintable(error));
        QVERIFY2(cups->crear_cola(QStringLiteral("Otra"), receptor->puerto(), &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        // Torn down in the reverse of the order of creation. The clock is unset because reloj is
        // destroyed with this object.
        receptor.reset();
        cups.reset();
        carpeta.reset();
        Clock::set(nullptr);
    }
    // With no printer.ini, receipts end in 15 zero bytes where the cut codes go.
    void init() { QFile::remove(Paths::printerIni()); }

    void theInstalledPrintersAreTheServersQueues()
    {
        QString error;
        // The queues come back sorted by name, not in the order they were created.
        QCOMPARE(Impresoras::instaladas(&error), QStringList({QStringLiteral("Otra"), QStringLiteral("Tickets")}));
        QVERIFY(error.isEmpty());
    }

    void credentialsReceiptBytes()
    {
        TRecibos r = recibos();
        // Jobs already received are counted first, so the wait is for exactly one more; the
        // server's log is shown if it never comes.
        const int antes = int(receptor->trabajos().size());
        QString error;
        QCOMPARE(r.imprimir_ticket_cuenta(QStringLiteral("ANA"), QStringLiteral("s3cr3t"), QStringLiteral("1:30:00"), &error),
                 TRecibos::Resultado::Impreso);
        QVERIFY2(receptor->esperar(antes + 1), qPrintable(cups->registro()));
        const QByteArray regla(40, '-');
        // Each non-ASCII character of the header, labels and footer arrives as one byte. The rule
        // is 40 dashes, the date line comes from the manual clock, and the 15 zero bytes close the
        // job.
        const QByteArray esperado = QByteArray("CIBER \xD1" "AND\xDA\nC/ Mayor 1\n\nFECHA: 16/12/26 10:05:07\n\n") + regla
            + "\n\nCuenta :             ANA\nContrase\xF1" "a :          s3cr3t\nCr\xE9" "dito  : 1:30:00\n\n" + regla
            + "\n\n\nGracias \x80" + QByteArray(15, '\0');
        QCOMPARE(receptor->trabajos().last(), esperado);
        QVERIFY(cups->titulos_trabajos().contains(QStringLiteral("Tarvenol ticket")));
    }

    void movementReceiptBytesAndCutCodes()
    {
        // EditN fills byte N-1 of the 15-byte cut sequence. Worked: 29 and 86 land in bytes 0 and
        // 1, and Edit15's 27 lands in byte 14. The values 256, "x" and empty each give 0, and
        // Edit16 falls outside the sequence.
        printer_ini("[ASCIICodes]\nEdit1=29\nEdit2=86\nEdit3=256\nEdit4=x\nEdit5=\nEdit15=27\nEdit16=27\n");
        TRecibos r = recibos();
        const int antes = int(receptor->trabajos().size());
        QCOMPARE(r.imprimir_ticket_movimiento(QStringLiteral("ANA"), QStringLiteral("16/12/26"), QStringLiteral("10:05:07"),
                                              QStringLiteral("Recarga"), QStringLiteral("5"), QStringLiteral("+10"),
                                              QStringLiteral("15")),
                 TRecibos::Resultado::Impreso);
        QVERIFY2(receptor->esperar(antes + 1), qPrintable(cups->registro()));
        QByteArray corte(15, '\0');
        corte[0] = 29;
        corte[1] = 86;
        corte[14] = 27;
        // Each label is padded with spaces to 27 characters before its value.
        const QByteArray esperado = QByteArray("CIBER \xD1" "AND\xDA\nC/ Mayor 1\nESTADO DE CUENTA:ANA\nFECHA:16/12/26  10:05:07\n\n"
                                               "CONCEPTO:Recarga\n\n")
            + QByteArray("SALDO ANTERIOR:").leftJustified(27) + "5\n" + QByteArray("MOVIMIENTO:").leftJustified(27)
            + "+10\n" + QByteArray("SALDO ACTUAL:").leftJustified(27) + "15\n\nGracias \x80" + corte;
        QCOMPARE(receptor->trabajos().last(), esperado);
    }

    // A password a station set, a name, a header with printer commands in them: every control
    // character reaches the printer as '?', the receipt's line ends and those of its header and
    // footer stay, and the cut codes are the only commands the job carries.
    void controlCodesArePrintedAsQuestionMarks()
    {
        // Cut codes 29, 86 and 1 go in bytes 0 to 2; the other twelve stay 0.
        printer_ini("[ASCIICodes]\nEdit1=29\nEdit2=86\nEdit3=1\n");
        TRecibos r = recibos();
        r.cabecera = QStringLiteral("CIBER\x1b@\r\nC/ Mayor\t1");
        r.pie = QStringLiteral("Gracias\a\r");
        QString controles;
        for (char16_t c = 0; c < 0x20; ++c)
            controles += QChar(c);
        controles += QChar(0x7f);
        // Made with fromLatin1 and explicit lengths, so the zero byte and \xfa are kept as single
        // characters.
        const QString cajon = QString::fromLatin1("\x1bp\0\x19\xfa", 5);
        const QString corte = QString::fromLatin1("\x1dV\x41\x10", 4);
        const int antes = int(receptor->trabajos().size());
        QString error;
        QCOMPARE(r.imprimir_ticket_cuenta(QStringLiteral("AN") + corte, cajon + QLatin1Char('x'),
                                          QStringLiteral("1:00:00\n"), &error),
                 TRecibos::Resultado::Impreso);
        QCOMPARE(r.imprimir_ticket_movimiento(cajon, QStringLiteral("16/12/26\r"), QStringLiteral("10:05:07"),
                                              controles, QStringLiteral("5"), QStringLiteral("+10"),
                                              QStringLiteral("15") + corte, &error),
                 TRecibos::Resultado::Impreso);
        QVERIFY2(receptor->esperar(antes + 2), qPrintable(cups->registro()));
        QByteArray codigos(15, '\0');
        codigos[0] = 29;
        codigos[1] = 86;
        codigos[2] = 1;
        const QByteArray regla(40, '-');
        const QByteArray cuenta = QByteArray("CIBER?@\r\nC/ Mayor?1\n\nFECHA: 16/12/26 10:05:07\n\n") + regla
            + "\n\nCuenta :             AN?VA?\nContrase\xF1" "a :          ?p??\xFAx\nCr\xE9" "dito  : 1:00:00?\n\n"
            + regla + "\n\n\nGracias??" + codigos;
        QCOMPARE(receptor->trabajos().at(antes), cuenta);
        // Both jobs end in exactly the configured codes. Every byte before them is printable, a
        // '\n', or a '\r' directly followed by '\n'.
        for (int i : {antes, antes + 1}) {
            const QByteArray texto = receptor->trabajos().at(i).chopped(15);
            QCOMPARE(receptor->trabajos().at(i).right(15), codigos);
            for (qsizetype j = 0; j < texto.size(); ++j) {
                const uchar b = uchar(texto.at(j));
                const bool fin_de_linea = b == '\n' || (b == '\r' && texto.mid(j + 1, 1) == "\n");
                QVERIFY2((b >= 0x20 && b != 0x7f) || fin_de_linea, qPrintable(QStringLiteral("receipt %1, byte %2: %3")
                                                                                .arg(i - antes).arg(j).arg(b)));
            }
        }
        // All 33 characters of the concept, 0x00 to 0x1F and 0x7F, come out as '?'.
        const QByteArray concepto = QByteArray("CONCEPTO:") + QByteArray(33, '?') + '\n';
        QVERIFY(receptor->trabajos().at(antes + 1).contains(concepto));
    }

    // 3048 bytes with the cut sequence are printed; one more is refused and nothing is sent.
    void theLimitIsCountedOnTheBytes()
    {
        TRecibos r = recibos();
        const int antes = int(receptor->trabajos().size());
        // "Ñ" is one byte on the wire.
        const QString largo = QString(3048 - 15, QChar(0xD1));
        QString error;
        // One character over is refused with this message. The job count checked after the next
        // print shows nothing was sent for it.
        QCOMPARE(r.imprimir_ticket(largo + QLatin1Char('x'), &error), TRecibos::Resultado::Error);
        QCOMPARE(error, QStringLiteral("Ticket too long..."));
        QCOMPARE(r.imprimir_ticket(largo, &error), TRecibos::Resultado::Impreso);
        QVERIFY2(receptor->esperar(antes + 1), qPrintable(cups->registro()));
        QCOMPARE(receptor->trabajos().size(), antes + 1);
        QCOMPARE(receptor->trabajos().last().size(), 3048);
    }

    // The server cuts the request off while the receipt's bytes are being written (its limit on
    // a request's size is below the receipt's): the job it had created is cancelled, not left
    // waiting for its document, the server's reason comes back, and the printer gets nothing.
    void aWriteFailureCancelsTheJob()
    {
        QString error;
        // The server's request size limit is set to 1024 bytes, below the 2000-byte receipt.
        QVERIFY2(cups->limitar_peticiones(1024, &error), qPrintable(error));
        TRecibos r = recibos();
        const int antes = int(receptor->trabajos().size());
        // The ID of the newest job known before the attempt, or 0 when there is none, so a job
        // created by this attempt has a larger one.
        const int ultimo = cups->trabajos().isEmpty() ? 0 : cups->trabajos().constLast().id;
        QString motivo;
        const TRecibos::Resultado resultado = r.imprimir_ticket(QString(2000, QLatin1Char('x')), &motivo);
        // The limit is put back to 0 right after the print, before any check can end the test and
        // leave it set for the tests that follow.
        QVERIFY2(cups->limitar_peticiones(0, &error), qPrintable(error));
        QCOMPARE(resultado, TRecibos::Resultado::Error);
        QVERIFY2(motivo.contains(QLatin1String("Too Large"), Qt::CaseInsensitive), qPrintable(motivo));
        const QList<CupsPrivado::Trabajo> trabajos = cups->trabajos();
        QVERIFY(!trabajos.isEmpty());
        QVERIFY(trabajos.constLast().id > ultimo);
        QCOMPARE(trabajos.constLast().titulo, QStringLiteral("Tarvenol ticket"));
        // The job created for the failed receipt ends cancelled rather than pending.
        QCOMPARE(trabajos.constLast().estado, int(IPP_JSTATE_CANCELED));
        // The next receipt is the next thing the printer gets.
        QCOMPARE(r.imprimir_ticket(QStringLiteral("otra vez"), &error), TRecibos::Resultado::Impreso);
        QVERIFY2(receptor->esperar(antes + 1), qPrintable(cups->registro()));
        // Only the new receipt arrives, as its text and 15 zero bytes; nothing of the cut-off one
        // reaches the printer.
        QCOMPARE(receptor->trabajos().constLast(), QByteArray("otra vez") + QByteArray(15, '\0'));
    }

    // A job the print server will not send (one held on purpose here, as a backend that cannot
    // run holds them) ends a wait at once, saying why, instead of at its time limit; let go, it
    // prints.
    void aJobTheServerWillNotSendEndsTheWait()
    {
        const int antes = int(receptor->trabajos().size());
        QProcess lp;
        // lp sends its standard input straight to the queue, held indefinitely by -H, without
        // going through TRecibos, so the job carries no cut codes.
        lp.start(QStringLiteral("lp"), {QStringLiteral("-h"), cups->socket(), QStringLiteral("-d"),
                                       QStringLiteral("Tickets"), QStringLiteral("-H"), QStringLiteral("indefinite")});
        QVERIFY(lp.waitForStarted());
        lp.write("retenido\n");
        lp.closeWriteChannel();
        QVERIFY(lp.waitForFinished(15000));
        const QString salida = QString::fromUtf8(lp.readAllStandardOutput());
        QVERIFY2(lp.exitCode() == 0, lp.readAllStandardError().constData());
        // lp's output is split on spaces and its fourth word is taken as the job ID, which must
        // start with "Tickets-".
        const QString id = salida.section(QLatin1Char(' '), 3, 3);
        QVERIFY2(id.startsWith(QStringLiteral("Tickets-")), qPrintable(salida));
        // The wait allows 60 seconds but must fail because of the hold, with a reason that names
        // it.
        QVERIFY(!receptor->esperar(antes + 1, 60000));
        QVERIFY2(receptor->motivo().contains(QStringLiteral(" is held")), qPrintable(receptor->motivo()));
        QProcess suelta;
        // -H resume releases the held job by its ID.
        suelta.start(QStringLiteral("lp"), {QStringLiteral("-h"), cups->socket(), QStringLiteral("-i"), id,
                                           QStringLiteral("-H"), QStringLiteral("resume")});
        QVERIFY(suelta.waitForFinished(15000) && suelta.exitCode() == 0);
        QVERIFY2(receptor->esperar(antes + 1), qPrintable(receptor->motivo()));
        QCOMPARE(receptor->trabajos().constLast(), QByteArray("retenido\n"));
        // The successful wait clears the reason left by the failed one.
        QVERIFY(receptor->motivo().isEmpty());
    }

    void refusedBeforeAnythingIsSent()
    {
        TRecibos sin = recibos(QStringLiteral("Tickets-que-no-hay"));
        // A printer name that is not installed gives SinEleccion rather than Error.
        QCOMPARE(sin.imprimir_ticket(QStringLiteral("hola")), TRecibos::Resultado::SinEleccion);

        // The application's printer busy with a report: refused, nothing reaches the server.
        TRecibos r = recibos();
        QString error;
        const qsizetype trabajos = cups->titulos_trabajos().size();
        // ocupada is asked before anything is sent. A true answer refuses with this message, and
        // the server's job list keeps its length.
        r.ocupada = [] { return true; };
        QCOMPARE(r.imprimir_ticket(QStringLiteral("hola"), &error), TRecibos::Resultado::Error);
        QCOMPARE(error, QStringLiteral("La impresora está ocupada."));
        QCOMPARE(cups->titulos_trabajos().size(), trabajos);
        // Reset so that the next refusal can come only from the missing queues.
        r.ocupada = [] { return false; };

        // Removing both queues leaves the server with none, which gets its own refusal message.
        QVERIFY(cups->quitar_cola(QStringLiteral("Tickets"), &error));
        QVERIFY(cups->quitar_cola(QStringLiteral("Otra"), &error));
        QCOMPARE(r.imprimir_ticket(QStringLiteral("hola"), &error), TRecibos::Resultado::Error);
        QCOMPARE(error, QStringLiteral("No hay ninguna impresora instalada."));
    }

};

QTEST_GUILESS_MAIN(TestRecibos)
#include "test_recibos.moc"
