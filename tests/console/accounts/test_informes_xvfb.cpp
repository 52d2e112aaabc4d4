// The reports as a new operator meets them, on a real X display (Xvfb): log in, "Informes",
// the accounts list, a sort key dragged to the top, "&Vista previa", page width, the next
// page, and printing to a PDF file through the print dialog.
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
#include "ReportPrint.h"
#include "ReportViewer.h"
#include "Umdatos.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBox>
#include <QToolButton>

namespace {
QString g_skip;
} // namespace

class TestInformesXvfb : public QObject
{
    Q_OBJECT
private slots:
    void walkThrough()
    {
        if (!g_skip.isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(qPrintable(g_skip));
            QSKIP(qPrintable(g_skip));
        }
        MessageBox::setAnswerer([](const MessageBox::Shown &s) {
            qWarning("box: %s", qPrintable(s.text));
            return QMessageBox::Ok;
        });
        qputenv("MENHIRVISTA_PORT", "0");
        ProgramFolderFixture folder;
        folder.makeDatabase();
        QDir().mkpath(Paths::reportsFolder());
        const QDir source(QStringLiteral(MV_RESOURCES_DIR "/reports"));
        for (const QString &f : source.entryList(QDir::Files))
            QFile::copy(source.filePath(f), Paths::reportsFolder() + QLatin1Char('/') + f);
        {
            TDatos datos;
            QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
            const int hoy = DayNumber::fromDate(QDate::currentDate());
            for (int i = 1; i <= 90; ++i)
                QVERIFY(datos.db().exec(QStringLiteral("INSERT INTO cuentas (Login, Nombre, Tipo, BonoTiempo, BonoCopias, "
                                                       "BonoCopias_act, Alta, Ultima) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                        {QStringLiteral("socio%1").arg(i, 3, 10, QLatin1Char('0')),
                                         QStringLiteral("Socio número %1").arg(i), i % 3 ? QStringLiteral("2") : QStringLiteral("1"),
                                         i * 61, i % 7, i % 2, hoy - i, hoy - (i % 5)}));
        }

        ProgramEntry entry;
        QVERIFY(entry.start());
        QPointer<TFrmMain> main = entry.main();
        main->resize(1100, 700);
        QSignalSpy cargado(main.data(), &TFrmMain::cargaTerminada);
        contestar_login_admin();
        QVERIFY(cargado.wait(60000));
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
        const QString shots = qEnvironmentVariableIsSet("MV_SCREENSHOT_DIR") ? qEnvironmentVariable("MV_SCREENSHOT_DIR")
                                                                            : out.path();
        bool walked = false;
        answerNextModal<TFrmlistados>([&](TFrmlistados *d) {
            d->resize(1200, 860);
            QVERIFY(QTest::qWaitForWindowExposed(d));
            auto *combo = d->findChild<QComboBox *>(QStringLiteral("PTImageCombo"));
            QCOMPARE(combo->currentIndex(), 1);
            // Each text of the list names the report its position opens.
            for (int i = 0; i < 6; ++i)
                QCOMPARE(enLista.at(i), combo->itemText(i));
            // "05: Ultima visita" dragged onto "01: Cuenta".
            auto *orden = d->findChild<TPBReorderListBox *>(QStringLiteral("PBReorderListBox"));
            orden->setCurrentRow(4);
            QVERIFY(orden->StartItemDrag());
            orden->MoveDraggedItem(orden, orden->visualItemRect(orden->item(0)).center());
            QCOMPARE(orden->item(0)->text(), QStringLiteral("05: Ultima visita"));
            QCOMPARE(orden->item(1)->text(), QStringLiteral("01: Cuenta"));

            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPreview")), Qt::LeftButton);
            QTRY_VERIFY(d->viewer()->report());
            QVERIFY(d->viewer()->pageCount() >= 2);
            d->findChild<QAction *>(QStringLiteral("AnchoDePagina"))->trigger();
            QCOMPARE(d->viewer()->zoomMode(), ReportViewer::ZoomMode::PageWidth);
            QTest::mouseClick(d->findChild<QToolButton *>(QStringLiteral("BtnNext")), Qt::LeftButton);
            QCOMPARE(d->viewer()->currentPage(), 1);
            QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("mskPreviewPage"))->text(), QStringLiteral("2"));
            QTest::qWait(200);
            QVERIFY(d->grab().save(shots + QStringLiteral("/informes-vista-previa.png")));

            ReportPrint::setDialogAnswer([&](QPrinter &printer) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                return true;
            });
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnPrint")), Qt::LeftButton);
            ReportPrint::setDialogAnswer({});
            walked = true;
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnSalir")), Qt::LeftButton);
        });
        QTest::keyClick(lista->vistaActiva(), Qt::Key_Return);
        QVERIFY(walked);

        if (PdfText::available()) {
            const QStringList lines = PdfText::lines(PdfText::ofFile(pdf));
            QVERIFY(lines.size() > 20);
            QVERIFY2(lines.first().startsWith(QStringLiteral("Listado de cuentas")), qPrintable(lines.first()));
            // Sorted by last visit first: the accounts seen today (i divisible by 5) lead.
            const QStringList socios = lines.filter(QRegularExpression(QStringLiteral("^socio\\d{3} ")));
            QCOMPARE(socios.size(), 90);
            QVERIFY2(socios.first().startsWith(QStringLiteral("socio004 ")), qPrintable(socios.first()));
            QVERIFY2(socios.last().startsWith(QStringLiteral("socio090 ")), qPrintable(socios.last()));
        }
        main->close();
        MessageBox::setAnswerer({});
    }
};

int main(int argc, char **argv)
{
    PantallaXvfb pantalla;
    g_skip = pantalla.motivo();
    QApplication app(argc, argv);
    TestInformesXvfb t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_informes_xvfb.moc"
