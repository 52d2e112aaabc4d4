/*
 * Checks the season-ticket card that TFrmModusr builds from its fields and picture, and the report
 * designer it opens on the card's template. Each test starts from a fresh EntornoCuentas and a
 * copy of the shipped seasonticket.rtm at the path plantilla gives, so rehacer and the designer
 * can rewrite the copy and leave the resource as it is. The card's text is read back through
 * PdfText, and a test that needs it is skipped when pdftotext is absent. The picture is read by
 * painting the first page and counting pure red pixels inside the "photo" component. Dialogs
 * opened by the buttons are answered by handlers registered with answerNextModal before the click
 * that opens them.
 */
#include "EntornoCuentas.h"
#include "TestPaths.h"

#include "../../../platform/informes/PdfText.h"

#include "UFrmNameObject.h"
#include "Umodusr.h"

#include "Paths.h"
#include "Report.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The account editor's season ticket: the card filled from the editor's fields, read from its
// PDF, and the designer naming the components dropped on the card.
class TestCarnetCuenta : public QObject
{
    Q_OBJECT

    std::unique_ptr<EntornoCuentas> e;
    // Holds the generated pictures and the FIFO; QTemporaryDir removes its folder when the test
    // object is destroyed.
    QTemporaryDir fotos;

    // The one template path: init copies the template here, rehacer and the designer save here,
    // and the editor builds the card from it.
    static QString plantilla() { return TFrmModusr::plantilla_carnet(); }

    // Builds a new-account editor filled with the values the card test looks for: login ANA7,
    // password K3Y9, name, address and start date. derecho is replaced by a function granting
    // every right, so no rights check intervenes. The password check box is cleared while the edit
    // is enabled by hand, so the typed password stands.
    std::unique_ptr<TFrmModusr> editor()
    {
        auto frm = std::make_unique<TFrmModusr>(e->bd.datos, e->cuentas, &e->sala, &e->ventana);
        frm->preparar_nueva();
        frm->derecho = [](const QString &) { return true; };
        frm->CheckBoxcamcon1->setChecked(false);
        frm->EditPass1->setEnabled(true);
        frm->EDITCUENTA->setText(QStringLiteral("ANA7"));
        frm->EditPass1->setText(QStringLiteral("K3Y9"));
        frm->editnombre->setText(QStringLiteral("Ana Ruiz"));
        frm->Editdir->setText(QStringLiteral("Calle Mayor 5"));
        frm->Datealta->setDate(QDate(2026, 3, 9));
        return frm;
    }

    // A picture of one colour.
    QString foto(const char *nombre, Qt::GlobalColor color)
    {
        // Saved as PNG, the bytes rehacer later embeds into the template's imagePng.
        QImage img(40, 50, QImage::Format_RGB32);
        img.fill(color);
        const QString ruta = fotos.filePath(QLatin1String(nombre));
        img.save(ruta, "PNG");
        return ruta;
    }

    // Pixels of pure red inside the "photo" component of the first page.
    static int rojos(Report &informe)
    {
        const ReportComponent *c = informe.component(QStringLiteral("photo"));
        const QSizeF mm = informe.pageSizeMm();
        // The page is sized at ten pixels per millimetre and its resolution set to match, since
        // 10000 dots per metre are 10 per millimetre. The component's rectangle, in millimetres,
        // is scaled by the same factor: a rect 20 mm wide covers 200 pixel columns.
        const double escala = 10.0;   // pixels per mm
        QImage pagina(int(mm.width() * escala), int(mm.height() * escala), QImage::Format_RGB32);
        pagina.fill(Qt::white);
        pagina.setDotsPerMeterX(10000);
        pagina.setDotsPerMeterY(10000);
        {
            // The painter lives in its own block so painting ends before the pixels are read.
            QPainter p(&pagina);
            informe.paintPage(p, 0);
        }
        const QRect r(int(c->rect.x() * escala), int(c->rect.y() * escala), int(c->rect.width() * escala),
                      int(c->rect.height() * escala));
        int n = 0;
        // Both loops also stop at the image edge, so a component reaching past the page is counted
        // only where it can be drawn.
        for (int y = r.top(); y <= r.bottom() && y < pagina.height(); ++y)
            for (int x = r.left(); x <= r.right() && x < pagina.width(); ++x)
                if (pagina.pixel(x, y) == qRgb(255, 0, 0))
                    ++n;
        return n;
    }

    // Keeps only the components named in keep; embeds picture into "photo" when given.
    void rehacer(const QStringList &keep, const QString &embebida = {})
    {
        ReportTemplate t;
        QString error;
        QVERIFY2(t.load(plantilla(), &error), qPrintable(error));
        // Every band is filtered, so a name in keep survives wherever it sits. With embebida
        // empty, the photo keeps whatever bytes it already had.
        for (ReportBand *b : t.allBands()) {
            b->components.removeIf([&](const ReportComponent &c) { return !keep.contains(c.name); });
            for (ReportComponent &c : b->components) {
                if (c.name == QLatin1String("photo") && !embebida.isEmpty()) {
                    QFile f(embebida);
                    QVERIFY(f.open(QIODevice::ReadOnly));
                    c.imagePng = f.readAll();
                }
            }
        }
        // Written back to the same path, so the editor and the designer in the following steps
        // read the pared-down card.
        QVERIFY(t.save(plantilla(), &error));
    }

private slots:
    void init()
    {
        e = std::make_unique<EntornoCuentas>();
        QDir().mkpath(Paths::reportsFolder());
        // The owner read-write permissions set next let rehacer and the designer overwrite the
        // copy.
        QFile::copy(QStringLiteral(MV_RESOURCES_DIR "/reports/seasonticket.rtm"), plantilla());
        QFile(plantilla()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    void cleanup() { e.reset(); }

    void cardShowsTheFieldsAndThePicture_data()
    {
        QTest::addColumn<QString>("picture");   // "", "red" or "missing"
        QTest::addColumn<bool>("embedded");     // the template holds a picture of its own
        QTest::addColumn<int>("red");           // -1: refused with an error box
        // A red value of 1 only asks for a visible photo, because the test then demands more than
        // 100 red pixels, not exactly one.
        QTest::newRow("account with a picture") << "red" << false << 1;
        QTest::newRow("no picture: photo empty") << "" << false << 0;
        QTest::newRow("no picture, template's own picture not shown") << "" << true << 0;
        QTest::newRow("picture file gone: error, nothing printed") << "missing" << false << -1;
        QTest::newRow("picture named by a pipe: error at once, nothing printed") << "pipe" << false << -1;
    }
    void cardShowsTheFieldsAndThePicture()
    {
        QFETCH(QString, picture);
        QFETCH(bool, embedded);
        QFETCH(int, red);
        if (!PdfText::available())
            QSKIP("pdftotext is missing (poppler-utils)");
        // With embedded, the template's own photo is made red, so the count of 0 expected below
        // shows that the card drops it when the account has no picture.
        if (embedded)
            rehacer({QStringLiteral("Marco"), QStringLiteral("photo"), QStringLiteral("ppLogin"), QStringLiteral("ppPassword"),
                     QStringLiteral("ppName"), QStringLiteral("ppAddress"), QStringLiteral("ppStart")},
                    foto("embebida.png", Qt::red));
        auto frm = editor();
        // "missing" points at a file never written. "pipe" makes a FIFO, which blocks a reader
        // until a writer opens it, so that row passes only if construir_carnet refuses without
        // waiting. ruta_foto is assigned inside the mkfifo call, so the error check below looks
        // for the FIFO's path.
        if (picture == QLatin1String("red"))
            frm->ruta_foto = foto("ana.png", Qt::red);
        else if (picture == QLatin1String("missing"))
            frm->ruta_foto = fotos.filePath(QStringLiteral("borrada.png"));
        else if (picture == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(frm->ruta_foto = fotos.filePath(QStringLiteral("tuberia.png"))).constData(),
                              0600),
                     0);

        QString error;
        auto informe = frm->construir_carnet(&error);
        // A refusal returns no report and an error naming the picture's path. The button then
        // shows exactly one box and leaves informe_carnet empty.
        if (red < 0) {
            QVERIFY(!informe);
            QVERIFY2(error.contains(frm->ruta_foto), qPrintable(error));
            frm->BtnseasonClick();
            QCOMPARE(e->cajas.size(), 1);
            QVERIFY(!frm->informe_carnet);
            return;
        }
        QVERIFY2(informe, qPrintable(error));
        const QString text = PdfText::of(*informe);
        // The start date is looked for in the locale's short format.
        for (const QString &s : {QStringLiteral("ANA7"), QStringLiteral("K3Y9"), QStringLiteral("Ana Ruiz"),
                                 QStringLiteral("Calle Mayor 5"),
                                 QLocale().toString(QDate(2026, 3, 9), QLocale::ShortFormat)})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" not in:\n") + text));
        // The whole card must fit on one page.
        QCOMPARE(informe->pageCount(), 1);
        if (red > 0)
            QVERIFY(rojos(*informe) > 100);
        else
            QCOMPARE(rojos(*informe), 0);
    }

    // The handler is registered before the click because the preview opens modally; it marks the
    // preview as seen and rejects it. The built report remains in informe_carnet, and no box is
    // shown.
    void previewButtonOpensThePreview()
    {
        auto frm = editor();
        frm->show();
        QVERIFY(frm->Btnseason->isEnabled());
        QVERIFY(frm->Btndesign->isEnabled());
        bool vista = false;
        answerNextModal<ReportPreview>([&](ReportPreview *p) {
            vista = true;
            p->reject();
        });
        QTest::mouseClick(frm->Btnseason, Qt::LeftButton);
        QVERIFY(vista);
        QVERIFY(frm->informe_carnet);
        QVERIFY(e->cajas.isEmpty());
    }

    // The read-only sheet, opened by the action: its preview carries the password only for an
    // operator with the right to print credentials.
    void sheetPreviewCarriesThePasswordOnlyWithTheRight_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<bool>("con_pass");
        QTest::newRow("without any right") << QStringLiteral("PEPE") << false;
        QTest::newRow("with IMPLOGPAS only") << QStringLiteral("IMPRIME") << true;
        QTest::newRow("ADMIN") << QStringLiteral("ADMIN") << true;
    }
    void sheetPreviewCarriesThePasswordOnlyWithTheRight()
    {
        QFETCH(QString, operador);
        QFETCH(bool, con_pass);
        if (!PdfText::available())
            QSKIP("pdftotext is missing (poppler-utils)");
        // PEPE and IMPRIME start without rights, and IMPRIME is then given IMPLOGPAS alone. The
        // account is inserted straight into cuentas with the password K3Y9 that the preview must
        // or must not carry.
        QVERIFY(e->operador_sin_derechos("PEPE"));
        QVERIFY(e->operador_sin_derechos("IMPRIME"));
        QVERIFY(e->bd.sql("UPDATE operadores SET IMPLOGPAS = 1 WHERE NOMBRE = 'IMPRIME'"));
        QVERIFY(e->bd.sql("INSERT INTO cuentas (Login, Pass, Nombre, Tipo) VALUES ('ANA7', 'K3Y9', 'Ana Ruiz', '0')"));
        e->operador = operador;
        e->acciones->mostrar();
        QString texto;
        // Nested handlers: the read-only editor that ficha_cliente opens modally clicks the card
        // button and answers the preview in turn. The text is read from informe_carnet after the
        // preview is rejected and before the editor closes.
        answerNextModal<TFrmModusr>([&texto](TFrmModusr *frm) {
            QVERIFY(frm->solo_lectura);
            bool vista = false;
            answerNextModal<ReportPreview>([&vista](ReportPreview *p) {
                vista = true;
                p->reject();
            });
            QTest::mouseClick(frm->Btnseason, Qt::LeftButton);
            QVERIFY(vista);
            QVERIFY(frm->informe_carnet);
            texto = PdfText::of(*frm->informe_carnet);
            frm->reject();
        });
        e->acciones->ficha_cliente();
        QVERIFY2(texto.contains(QStringLiteral("ANA7")) && texto.contains(QStringLiteral("Ana Ruiz")), qPrintable(texto));
        // Login and name are printed for every operator; the password appears exactly when
        // con_pass says so.
        QCOMPARE(texto.contains(QStringLiteral("K3Y9")), con_pass);
        QVERIFY(e->cajas.isEmpty());
    }

    void templateMissingGivesOneBox()
    {
        // With no template at plantilla, each button shows a box of its own, so the count goes 1
        // and then 2.
        QFile::remove(plantilla());
        auto frm = editor();
        frm->BtnseasonClick();
        QCOMPARE(e->cajas.size(), 1);
        frm->BtndesignClick();
        QCOMPARE(e->cajas.size(), 2);
    }

    void designerNamesTheNewComponents()
    {
        // The card without "ppPassword" and without its picture.
        rehacer({QStringLiteral("Marco"), QStringLiteral("ppLogin"), QStringLiteral("ppName"),
                 QStringLiteral("ppAddress"), QStringLiteral("ppStart")});
        auto frm = editor();
        frm->show();
        // ofrecidas collects the names each naming dialog offered, and nombres the name each added
        // component got. They are filled inside the designer's modal handler and checked after it
        // closes.
        QStringList ofrecidas[2];
        QString nombres[4];
        bool ran = false;
        answerNextModal<ReportDesigner>([&](ReportDesigner *d) {
            ran = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("Template"));
            QCOMPARE(d->paletteKinds(), (QStringList{QStringLiteral("label"), QStringLiteral("image"),
                                                     QStringLiteral("shape"), QStringLiteral("line")}));
            // contestar registers the answer to the naming dialog that the next addComponent
            // opens. It records every offered name and accepts, typing nombre first unless it is
            // empty, so an empty nombre leaves the dialog's own proposal.
            auto contestar = [&](int i, const QString &nombre) {
                answerNextModal<TFrmNameObject>([&ofrecidas, i, nombre](TFrmNameObject *n) {
                    for (int k = 0; k < n->cmbopciones->count(); ++k)
                        ofrecidas[i] << n->cmbopciones->itemText(k);
                    if (!nombre.isEmpty())
                        n->Edit1->setText(nombre);
                    n->accept();
                });
            };
            contestar(0, {});
            // A label in band 2 at (40, 40). The check below expects that ppPassword, the card
            // field the template now lacks, is the only name offered and the one taken.
            ReportComponent *c = d->addComponent(QStringLiteral("label"), 2, QPointF(40, 40));
            QVERIFY(c);
            nombres[0] = c->name;
            contestar(1, {});
            c = d->addComponent(QStringLiteral("image"), 2, QPointF(60, 10));
            QVERIFY(c);
            nombres[1] = c->name;
            // No dialog for a shape.
            c = d->addComponent(QStringLiteral("shape"), 2, QPointF(2, 2));
            QVERIFY(c);
            nombres[2] = c->name;
            // A name the card already bears, in other letter case: refused, the generated stays.
            answerNextModal<TFrmNameObject>([](TFrmNameObject *n) {
                QVERIFY(!n->cmbopciones->isEnabled());
                n->Edit1->setText(QStringLiteral("PPLOGIN"));
                n->accept();
            });
            c = d->addComponent(QStringLiteral("label"), 2, QPointF(5, 45));
            QVERIFY(c);
            nombres[3] = c->name;
            QString error;
            // Saved before rejecting, so the template file holds the new components when they are
            // read back below.
            QVERIFY2(d->save(&error), qPrintable(error));
            d->reject();
        });
        frm->BtndesignClick();
        QVERIFY(ran);
        // Each dialog offered exactly one name: the card field missing for that component's kind.
        QCOMPARE(ofrecidas[0], QStringList{QStringLiteral("ppPassword")});
        QCOMPARE(nombres[0], QStringLiteral("ppPassword"));
        QCOMPARE(ofrecidas[1], QStringList{QStringLiteral("photo")});
        QCOMPARE(nombres[1], QStringLiteral("photo"));
        QVERIFY(nombres[2] != QStringLiteral("photo") && !nombres[2].startsWith(QStringLiteral("pp")));
        QVERIFY(nombres[3].compare(QStringLiteral("ppLogin"), Qt::CaseInsensitive) != 0);
        // The only box is the refusal of PPLOGIN, and its text names it.
        QCOMPARE(e->cajas.size(), 1);
        QVERIFY2(e->cajas[0].text.contains(QStringLiteral("PPLOGIN")), qPrintable(e->cajas[0].text));

        // The one template of the console now holds them, and the card fills them.
        ReportTemplate back;
        QString error;
        QVERIFY2(back.load(plantilla(), &error), qPrintable(error));
        QVERIFY(back.find(QStringLiteral("ppPassword")));
        QCOMPARE(back.find(QStringLiteral("photo"))->kind, QStringLiteral("image"));
        QCOMPARE(back.find(QStringLiteral("ppPassword"))->rect.topLeft(), QPointF(40, 40));
        if (PdfText::available()) {
            auto informe = frm->construir_carnet(&error);
            QVERIFY2(informe, qPrintable(error));
            QVERIFY(PdfText::of(*informe).contains(QStringLiteral("K3Y9")));
        }
    }
};

QTEST_MAIN(TestCarnetCuenta)
#include "test_carnet_cuenta.moc"
