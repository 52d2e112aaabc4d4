// The reports as a new operator meets them, on a real X display (Xvfb): log in, "Informes",
// the accounts list, a sort key dragged to the top with the mouse, "&Vista previa", page
// width, the next page, and printing to a PDF file through the print dialog shown on screen;
// then the personal data, a landscape report, printed the same way.
#include "PantallaXvfb.h"
#include "LoginAdmin.h"
#include "ProgramFolderFixture.h"
#include "TestPaths.h"

#include "../../platform/informes/PdfText.h"

#include "ProgramEntry.h"
#include "UFrmlistados.h"
#include "UMain.h"
#include "UReorderListBox.h"
#include "VistaContenido.h"

#include "DayNumber.h"
#include "MessageBox.h"
#include "Paths.h"
#include "Report.h"
#include "ReportViewer.h"
#include "Umdatos.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>

#include <memory>

namespace {
// Counts the paints of the widget it watches.
class Pintado : public QObject
{
public:
    // Number of paint events seen so far.
    int veces = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++veces;
        // Returning false lets the paint go on to the widget.
        return false;
    }
};
} // namespace

class TestInformesXvfb : public QObject
{
    Q_OBJECT
private slots:
    void walkThrough()
    {
        MV_REQUIERE_PANTALLA();
        // Logs every message box and answers Ok, so none of them can block the walk-through.
        MessageBox::setAnswerer([](const MessageBox::Shown &s) {
            qWarning("box: %s", qPrintable(s.text));
            return QMessageBox::Ok;
        });
        qputenv("MENHIRVISTA_PORT", "0");
        ProgramFolderFixture folder;
        folder.makeDatabase();
        QDir().mkpath(Paths::reportsFolder());
        // Copies the report templates from the resources into the program's reports folder.
        const QDir source(QStringLiteral(MV_RESOURCES_DIR "/reports"));
        for (const QString &f : source.entryList(QDir::Files))
            QFile::copy(source.filePath(f), Paths::reportsFolder() + QLatin1Char('/') + f);
        {
            TDatos datos;
            QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
            const int hoy = DayNumber::fromDate(QDate::currentDate());
            // Ninety accounts, socio001 to socio090. Ultima is today minus i % 5, the phone is
            // "6000" plus i padded to five digits (socio007 gets 600000007), and the birth date is
            // 1 Jan 1990 plus i days.
            for (int i = 1; i <= 90; ++i)
                QVERIFY(datos.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Nombre, Tipo, BonoTiempo, BonoCopias, "
                                                       "BonoCopias_act, Alta, Ultima, Telf, EMAIL, Fecha_nac) "
                                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                                        {QStringLiteral("socio%1").arg(i, 3, 10, QLatin1Char('0')),
                                         QStringLiteral("Socio número %1").arg(i), i % 3 ? QStringLiteral("2") : QStringLiteral("1"),
                                         i * 61, i % 7, i % 2, hoy - i, hoy - (i % 5), QStringLiteral("6000%1").arg(i, 5, 10, QLatin1Char('0')),
                                         QStringLiteral("s%1@sala.es").arg(i), DayNumber::fromDate(QDate(1990, 1, 1).addDays(i))}));
        }

        ProgramEntry entry;
        QVERIFY(entry.start());
        QPointer<TFrmMain> main = entry.main();
        main->resize(1100, 700);
        // The spy must exist before the login is answered, or the signal could be missed.
        QSignalSpy cargado(main.data(), &TFrmMain::cargaTerminada);
        contestar_login_admin();
        QVERIFY(cargado.wait(60000));
        // The signal's first argument has to be true for the load to count as successful.
        QVERIFY(cargado.first().first().toBool());

        main->findChild<QToolBox *>(QStringLiteral("JvNavegacion"))->setCurrentIndex(3);
        auto *lista = main->findChild<TVistaContenido *>(QStringLiteral("JvContenidoListView"));
        QTRY_COMPARE(lista->count(), 6);
        QStringList enLista;
        for (int i = 0; i < 6; ++i)
            enLista << lista->texto(i);
        lista->seleccionar(1);
        QCOMPARE(lista->texto(1), QStringLiteral("Listado de cuentas"));

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("cuentas.pdf"));
        const QString apaisado = out.filePath(QStringLiteral("datos-personales.pdf"));
        int paginasApaisado = 0;
        const QString shots = qEnvironmentVariableIsSet("MV_SCREENSHOT_DIR") ? qEnvironmentVariable("MV_SCREENSHOT_DIR")
                                                                            : out.path();
        // Set only at the end of the dialog handler. It proves the whole walk ran before the
        // dialog closed.
        bool walked = false;
        // The handler runs when the next TFrmlistados goes modal, which the Return key further
        // down triggers.
        answerNextModal<TFrmlistados>([&](TFrmlistados *d) {
            d->resize(1200, 860);
            QVERIFY(QTest::qWaitForWindowExposed(d));
            auto *combo = d->findChild<QComboBox *>(QStringLiteral("PTImageCombo"));
            // The dialog opens on the report that was selected in the list.
            QCOMPARE(combo->currentIndex(), 1);
            // Each text of the list names the report its position opens.
            for (int i = 0; i < 6; ++i)
                QCOMPARE(enLista.at(i), combo->itemText(i));
            // "05: Ultima visita" dragged onto "01: Cuenta" with the mouse: pressed on the item,
            // moved past the drag distance (the list starts its drag and runs the drag's own
            // loop), moved onto the first item and released there. The moves after the start and
            // the release reach the drag from the event queue, as the windowing system's would.
            auto *orden = d->findChild<TPBReorderListBox *>(QStringLiteral("PBReorderListBox"));
            QWidget *vista = orden->viewport();
            const QPoint desde = orden->visualItemRect(orden->item(4)).center();
            const QPoint hasta = orden->visualItemRect(orden->item(0)).center();
            QVERIFY(vista->rect().contains(desde));
            QVERIFY(vista->rect().contains(hasta));
            // A point above the pressed item by more than the drag distance, so the move there
            // starts the drag.
            const QPoint arrancar = desde - QPoint(0, QApplication::startDragDistance() + 2);
            // The flag is shared with the queued lambda, which sets it once the release has been
            // sent.
            auto soltado = std::make_shared<bool>(false);
            // Queued with a zero delay, so it runs only once control reaches the event loop, that
            // is, inside the drag's loop.
            QTimer::singleShot(0, vista, [vista, arrancar, hasta, soltado] {
                QTest::mouseMove(vista, (arrancar + hasta) / 2);
                QTest::mouseMove(vista, hasta);
                QTest::mouseRelease(vista, Qt::LeftButton, {}, hasta);
                *soltado = true;
            });
            QTest::mousePress(vista, Qt::LeftButton, {}, desde);
            QTest::mouseMove(vista, desde - QPoint(0, 1));
            QTest::mouseMove(vista, arrancar);
            // Waits until the queued moves and the release have run and the drag has ended.
            QTRY_VERIFY(*soltado);
            QTRY_COMPARE(orden->item(0)->text(), QStringLiteral("05: Ultima visita"));
            QCOMPARE(orden->item(1)->text(), QStringLiteral("01: Cuenta"));
            QCOMPARE(orden->currentRow(), 0);

            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPreview")), Qt::LeftButton);
            QTRY_VERIFY(d->viewer()->report());
            // At least two pages, so the Next button below has a page to go to.
            QVERIFY(d->viewer()->pageCount() >= 2);
            d->findChild<QAction *>(QStringLiteral("AnchoDePagina"))->trigger();
            QCOMPARE(d->viewer()->zoomMode(), ReportViewer::ZoomMode::PageWidth);
            // The screenshot once the viewer has painted itself after the page changed.
            Pintado pintado;
            d->viewer()->viewport()->installEventFilter(&pintado);
            QTest::mouseClick(d->findChild<QToolButton *>(QStringLiteral("BtnNext")), Qt::LeftButton);
            QCOMPARE(d->viewer()->currentPage(), 1);
            // The page box counts from 1, the viewer from 0.
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("mskPreviewPage"))->text(), QStringLiteral("2"));
            QTRY_VERIFY(pintado.veces > 0);
            d->viewer()->viewport()->removeEventFilter(&pintado);
            QVERIFY(d->grab().save(shots + QStringLiteral("/informes-vista-previa.png")));

            // The print dialog as it opens on the screen: the file entry of its printer list
            // (the last), the PDF's name in its file box, and its print button.
            bool dialogo = false;
            answerNextModal<QPrintDialog>([&](QPrintDialog *p) {
                QVERIFY(QTest::qWaitForWindowExposed(p));
                auto *impresoras = p->findChild<QComboBox *>(QStringLiteral("printers"));
                QVERIFY(impresoras);
                impresoras->setCurrentIndex(impresoras->count() - 1);
                auto *fichero = p->findChild<QLineEdit *>(QStringLiteral("filename"));
                QVERIFY(fichero);
                QTRY_VERIFY(fichero->isEnabled());
                fichero->setText(pdf);
                QVERIFY(p->grab().save(shots + QStringLiteral("/informes-dialogo-imprimir.png")));
                // Only a direct child, so a button box nested deeper in the dialog cannot be
                // picked up.
                auto *botones = p->findChild<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
                QVERIFY(botones);
                dialogo = true;
                QTest::mouseClick(botones->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPrint")), Qt::LeftButton);
            // The handler must have run before the print call returned.
            QVERIFY(dialogo);
            QVERIFY(QFile::exists(pdf));

            // "Datos personales", a landscape template, through the same dialog.
            auto *personales = d->findChild<QRadioButton *>(QStringLiteral("Tab3Opciones1"));
            QVERIFY(personales);
            // Clicked near the left edge, on the radio's indicator.
            QTest::mouseClick(personales, Qt::LeftButton, {}, QPoint(4, personales->height() / 2));
            QVERIFY(personales->isChecked());
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPreview")), Qt::LeftButton);
            QTRY_VERIFY(d->viewer()->report());
            // Kept to check the printed PDF's page count later.
            paginasApaisado = d->viewer()->pageCount();
            dialogo = false;
            answerNextModal<QPrintDialog>([&](QPrintDialog *p) {
                QVERIFY(QTest::qWaitForWindowExposed(p));
                auto *impresoras = p->findChild<QComboBox *>(QStringLiteral("printers"));
                impresoras->setCurrentIndex(impresoras->count() - 1);
                auto *fichero = p->findChild<QLineEdit *>(QStringLiteral("filename"));
                QTRY_VERIFY(fichero->isEnabled());
                fichero->setText(apaisado);
                auto *botones = p->findChild<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
                dialogo = true;
                QTest::mouseClick(botones->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPrint")), Qt::LeftButton);
            QVERIFY(dialogo);
            QVERIFY(QFile::exists(apaisado));
            walked = true;
            // Closing the dialog ends its modal loop, so the keyClick below returns.
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnSalir")), Qt::LeftButton);
        });
        // Return on the list opens the selected report's dialog modally. The handler above drives
        // it, and this call comes back only after it closes.
        QTest::keyClick(lista->vistaActiva(), Qt::Key_Return);
        QVERIFY(walked);

        // Under CI a missing pdftotext fails the test. Elsewhere the PDF checks are just skipped.
        QVERIFY2(PdfText::available() || !qEnvironmentVariableIsSet("CI"), "pdftotext is missing");
        if (PdfText::available()) {
            const QStringList lines = PdfText::lines(PdfText::ofFile(pdf));
            QVERIFY(lines.size() > 20);
            QVERIFY2(lines.first().startsWith(QStringLiteral("Listado de cuentas")), qPrintable(lines.first()));
            // Sorted by last visit first: the accounts seen today (i divisible by 5) lead.
            const QStringList socios = lines.filter(QRegularExpression(QStringLiteral("^socio\\d{3} ")));
            QCOMPARE(socios.size(), 90);
            // Ultima is today minus i % 5, so socio004, last seen four days ago, comes first and
            // socio090, seen today, comes last.
            QVERIFY2(socios.first().startsWith(QStringLiteral("socio004 ")), qPrintable(socios.first()));
            QVERIFY2(socios.last().startsWith(QStringLiteral("socio090 ")), qPrintable(socios.last()));

            // Each on the page of its template: A4 standing, A4 lying down.
            QCOMPARE(PdfText::pageSize(pdf), QSize(595, 842));
            // 595 × 842 points is A4 portrait; the personal data prints landscape.
            QCOMPARE(PdfText::pageSize(apaisado), QSize(842, 595));
            // Every column, the print date and the page of pages on each page.
            const QStringList hojas =
                PdfText::ofFile(apaisado).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
            QCOMPARE(hojas.size(), paginasApaisado);
            const QString hoy = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
            for (int i = 0; i < hojas.size(); ++i) {
                const QStringList l = PdfText::lines(hojas.at(i));
                QVERIFY2(l.contains(QStringLiteral("Página %1 de %2").arg(i + 1).arg(hojas.size())), qPrintable(l.join(QLatin1Char('\n'))));
                if (i == 0) {
                    QVERIFY2(l.first().startsWith(QStringLiteral("Listado de cuentas: datos personales")),
                             qPrintable(l.first()));
                    QVERIFY2(hojas.at(0).contains(hoy), qPrintable(hoy + QLatin1Char('\n') + l.join(QLatin1Char('\n'))));
                    QVERIFY2(l.at(1).startsWith(QStringLiteral("Cuenta Nombre")) &&
                                 l.at(1).endsWith(QStringLiteral("DNI Teléfono Correo Nacimiento")),
                             qPrintable(l.at(1)));
                }
            }
            // Every login from socio001 to socio090 starts with "socio0", so all 90 rows must be
            // found across the pages.
            const QStringList filas = PdfText::lines(hojas.join(QString())).filter(QStringLiteral("socio0"));
            QCOMPARE(filas.size(), 90);
            const QString nacido = QLocale().toString(QDate(1990, 1, 1).addDays(7), QLocale::ShortFormat);
            QVERIFY2(filas.contains(QStringLiteral("socio007 Socio número 7 600000007 s7@sala.es ") + nacido),
                     qPrintable(filas.join(QLatin1Char('\n'))));
        }
        main->close();
        // Removes the answerer so later tests see message boxes normally.
        MessageBox::setAnswerer({});
    }
};

MV_MAIN_XVFB(TestInformesXvfb)

#include "test_informes_xvfb.moc"
