/*
 * Qt Test suite for the account label form. It builds label reports from an in-memory query of
 * accounts, extracts their text from the rendered PDF and checks which accounts appear for a range
 * picked by login or by name. Each test gets a fresh program folder with a writable copy of the
 * labels template, and message boxes are answered Ok while their texts are collected. Other tests
 * trim or extend that template to check a missing password component, a column the query lacks,
 * and the names offered for new components by the name dialog and the report designer.
 */
#include "ModalAnswer.h"
#include "ProgramFolderFixture.h"
#include "TestPaths.h"

#include "../../platform/informes/PdfText.h"

#include "UFrmLabelUsr.h"
#include "UFrmNameObject.h"

#include "MessageBox.h"
#include "Paths.h"
#include "ReportDesigner.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

class TestEtiquetas : public QObject
{
    Q_OBJECT
private:
    // Recreated in init and destroyed in cleanup, so each test starts from its own folder.
    std::unique_ptr<ProgramFolderFixture> folder;
    // Texts of every message box shown during the current test, in order.
    QStringList boxes;

    QString labels() const { return Paths::reportsFolder() + QStringLiteral("/labels.rtm"); }

    // Three accounts whose values each carry the login, so a text search of the output tells which
    // account a label came from. The column names are the fields the template refers to.
    static std::shared_ptr<QueryPipeline> cuentas()
    {
        auto p = std::make_shared<QueryPipeline>();
        QList<QVariantList> rows;
        for (const char *login : {"ana", "bea", "carlos"}) {
            const QString l = QLatin1String(login);
            rows.append(QVariantList{l, QString(QStringLiteral("pw-") + l), QString(QStringLiteral("Nombre ") + l),
                                     QString(QStringLiteral("Calle ") + l), QStringLiteral("Villa"), QStringLiteral("Prov"),
                                     QStringLiteral("28001"), QString(QStringLiteral("DNI-") + l)});
        }
        p->setData({QStringLiteral("Login"), QStringLiteral("Pass"), QStringLiteral("Nombre"), QStringLiteral("Dir"),
                    QStringLiteral("Localidad"), QStringLiteral("Provincia"), QStringLiteral("CP"), QStringLiteral("DNI")},
                   rows);
        return p;
    }

    // Keeps only the components named in keep.
    void recortar(const QStringList &keep)
    {
        ReportTemplate t;
        QString error;
        QVERIFY2(t.load(labels(), &error), qPrintable(error));
        // Components are matched by exact name in every band, and the file is saved over the copy
        // the form loads.
        for (ReportBand *b : t.allBands())
            b->components.removeIf([&](const ReportComponent &c) { return !keep.contains(c.name); });
        QVERIFY(t.save(labels(), &error));
    }

private slots:
    void init()
    {
        folder = std::make_unique<ProgramFolderFixture>();
        QDir().mkpath(Paths::reportsFolder());
        // The template is copied from the resources into the fixture folder, and the owner's read
        // and write permissions are set so that tests can save over it.
        QFile::copy(QStringLiteral(MV_RESOURCES_DIR "/reports/labels.rtm"), labels());
        QFile(labels()).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        boxes.clear();
        // Each box text is recorded and Ok returned, so no test waits on a dialog.
        MessageBox::setAnswerer([this](const MessageBox::Shown &s) {
            boxes << s.text;
            return QMessageBox::Ok;
        });
    }

    void cleanup()
    {
        MessageBox::setAnswerer({});
        folder.reset();
    }

    void rangesOfAccounts_data()
    {
        QTest::addColumn<QString>("desde");
        QTest::addColumn<QString>("hasta");
        QTest::addColumn<QStringList>("logins");
        QTest::newRow("bea to carlos") << QStringLiteral("bea") << QStringLiteral("carlos")
                                       << QStringList{QStringLiteral("bea"), QStringLiteral("carlos")};
        QTest::newRow("bea to bea") << QStringLiteral("bea") << QStringLiteral("bea") << QStringList{QStringLiteral("bea")};
        // A reversed range gives the same accounts in login order.
        QTest::newRow("carlos to bea") << QStringLiteral("carlos") << QStringLiteral("bea")
                                       << QStringList{QStringLiteral("bea"), QStringLiteral("carlos")};
        QTest::newRow("ana to carlos") << QStringLiteral("ana") << QStringLiteral("carlos")
                                       << QStringList{QStringLiteral("ana"), QStringLiteral("bea"), QStringLiteral("carlos")};
    }

    void rangesOfAccounts()
    {
        if (!PdfText::available())
            QSKIP("pdftotext is missing (poppler-utils)");
        QFETCH(QString, desde);
        QFETCH(QString, hasta);
        QFETCH(QStringList, logins);
        // The second argument selects by login, and the combos are set by text.
        TFrmLabelUsr frm(cuentas(), QStringLiteral("LOGIN"));
        frm.DBLookupComboBox1->setCurrentText(desde);
        frm.DBLookupComboBox2->setCurrentText(hasta);
        QString error;
        auto report = frm.construir_informe(&error);
        QVERIFY2(report, qPrintable(error));
        // The report is rendered to PDF and its text extracted, so the checks see what would
        // print.
        const QString text = PdfText::of(*report);
        QStringList found;
        for (const char *l : {"ana", "bea", "carlos"})
            if (text.contains(QStringLiteral("Nombre ") + QLatin1String(l)))
                found << QLatin1String(l);
        // found is built in a fixed order, so the comparison also shows that no extra account was
        // printed.
        QCOMPARE(found, logins);
        for (const QString &l : logins) {
            // Each printed account also shows its password, identity and address fields from the
            // full template.
            QVERIFY(text.contains(QStringLiteral("pw-") + l));
            QVERIFY(text.contains(QStringLiteral("DNI-") + l));
            QVERIFY(text.contains(QStringLiteral("Calle ") + l));
        }
    }

    // The range is the rows picked, not the first rows whose text matches: two accounts of one
    // name at either end of a range are two labels.
    void rangesByNameOfAccountsOfOneName_data()
    {
        QTest::addColumn<int>("desde");
        QTest::addColumn<int>("hasta");
        QTest::addColumn<QStringList>("logins");
        QTest::newRow("Alba to the second Ana") << 0 << 2 << QStringList{QStringLiteral("alba"), QStringLiteral("ana1"), QStringLiteral("ana2")};
        QTest::newRow("the second Ana alone") << 2 << 2 << QStringList{QStringLiteral("ana2")};
        QTest::newRow("the first Ana to Bea") << 1 << 3 << QStringList{QStringLiteral("ana1"), QStringLiteral("ana2"), QStringLiteral("bea")};
        QTest::newRow("the second Ana to Bea") << 2 << 3 << QStringList{QStringLiteral("ana2"), QStringLiteral("bea")};
    }

    void rangesByNameOfAccountsOfOneName()
    {
        if (!PdfText::available())
            QSKIP("pdftotext is missing (poppler-utils)");
        QFETCH(int, desde);
        QFETCH(int, hasta);
        QFETCH(QStringList, logins);
        auto p = std::make_shared<QueryPipeline>();
        QList<QVariantList> rows;
        // Two accounts share the name Ana, with logins ana1 and ana2; every field but login,
        // password and name is blank.
        for (const auto &[login, nombre] : {std::pair{"alba", "Alba"}, std::pair{"ana1", "Ana"}, std::pair{"ana2", "Ana"},
                                            std::pair{"bea", "Bea"}})
            rows.append(QVariantList{QString::fromLatin1(login), QString(QStringLiteral("pw-") + QLatin1String(login)),
                                     QString::fromLatin1(nombre), QString(), QString(), QString(), QString(), QString()});
        p->setData({QStringLiteral("Login"), QStringLiteral("Pass"), QStringLiteral("Nombre"), QStringLiteral("Dir"),
                    QStringLiteral("Localidad"), QStringLiteral("Provincia"), QStringLiteral("CP"), QStringLiteral("DNI")},
                   rows);
        // When selecting by name, the combos list names in row order, so item 2 is the second Ana.
        TFrmLabelUsr frm(p, QStringLiteral("NOMBRE"));
        QCOMPARE(frm.DBLookupComboBox2->itemText(2), QStringLiteral("Ana"));
        // Setting the combos by index picks rows; setting them by the text "Ana" could not tell
        // the two accounts apart.
        frm.DBLookupComboBox1->setCurrentIndex(desde);
        frm.DBLookupComboBox2->setCurrentIndex(hasta);
        QString error;
        auto report = frm.construir_informe(&error);
        QVERIFY2(report, qPrintable(error));
        const QString text = PdfText::of(*report);
        QStringList found;
        // The search uses the password, which is unique per row, so each label is counted once
        // even when names repeat.
        for (const char *l : {"alba", "ana1", "ana2", "bea"})
            if (text.contains(QStringLiteral("pw-") + QLatin1String(l)))
                found << QLatin1String(l);
        QCOMPARE(found, logins);
    }

    void withoutPpPassNoPassword()
    {
        if (!PdfText::available())
            QSKIP("pdftotext is missing (poppler-utils)");
        // Only the login and name components remain, so the template has no ppPass.
        recortar({QStringLiteral("ppLogin"), QStringLiteral("ppName")});
        TFrmLabelUsr frm(cuentas(), QStringLiteral("LOGIN"));
        frm.DBLookupComboBox1->setCurrentText(QStringLiteral("ana"));
        frm.DBLookupComboBox2->setCurrentText(QStringLiteral("carlos"));
        QString error;
        auto report = frm.construir_informe(&error);
        QVERIFY2(report, qPrintable(error));
        const QString text = PdfText::of(*report);
        QVERIFY(text.contains(QStringLiteral("Nombre carlos")));
        // No password shows and no box is raised, so a missing password component is not treated
        // as an error.
        QVERIFY(!text.contains(QStringLiteral("pw-")));
        QVERIFY(boxes.isEmpty());
    }

    // A label template changed by hand to show a column the accounts' query lacks is refused
    // with the file, the component and the field.
    void aColumnTheQueryLacksIsTold()
    {
        ReportTemplate t;
        QString error;
        QVERIFY2(t.load(labels(), &error), qPrintable(error));
        ReportComponent telefono;
        // A data text bound to Telf, a column that cuentas() does not provide.
        telefono.kind = QStringLiteral("dbtext");
        telefono.name = QStringLiteral("ppTelefono");
        telefono.field = QStringLiteral("Telf");
        telefono.rect = QRectF(3, 30, 40, 5);
        t.bands[ReportTemplate::Detail].components << telefono;
        QVERIFY(t.save(labels(), &error));
        // The form loads the saved template, so it sees the added component.
        TFrmLabelUsr frm(cuentas(), QStringLiteral("LOGIN"));
        frm.DBLookupComboBox1->setCurrentText(QStringLiteral("ana"));
        frm.DBLookupComboBox2->setCurrentText(QStringLiteral("carlos"));
        QVERIFY(!frm.construir_informe(&error));
        // The component was appended to the detail band, so its index in the message is the last
        // one.
        const int at = int(t.bands[ReportTemplate::Detail].components.size()) - 1;
        QCOMPARE(error, labels() + QStringLiteral(": bands.detail.components[%1] (ppTelefono): "
                                                  "el campo \"Telf\" no está en los datos del informe").arg(at));
    }

    void namingOffersTheNamesNotYetPlaced()
    {
        TFrmNameObject n;
        QStringList nombres;
        // etiquetas() gives pairs whose first item is a component name; all of these names are
        // candidates.
        for (const auto &e : TFrmLabelUsr::etiquetas())
            nombres << e.first;
        // Names already placed are matched ignoring case: PPLOGIN removes ppLogin, while Marco
        // matches none.
        n.ofrecer(nombres, {QStringLiteral("PPLOGIN"), QStringLiteral("ppName"), QStringLiteral("Marco")},
                  QStringLiteral("label1"));
        QStringList offered;
        for (int i = 0; i < n.cmbopciones->count(); ++i)
            offered << n.cmbopciones->itemText(i);
        QCOMPARE(offered, (QStringList{QStringLiteral("ppPass"), QStringLiteral("ppAddress"), QStringLiteral("ppCity"),
                                       QStringLiteral("ppZip"), QStringLiteral("ppState"), QStringLiteral("ppIdentity")}));
        QVERIFY(n.cmbopciones->isEnabled());
        // The edit is preset to the first offered name, and activating an item copies that item
        // into the edit.
        QCOMPARE(n.Edit1->text(), QStringLiteral("ppPass"));
        n.cmbopciones->setCurrentIndex(2);
        emit n.cmbopciones->activated(2);
        QCOMPARE(n.Edit1->text(), QStringLiteral("ppCity"));

        // With every name already placed, nothing is offered, the combo is disabled and the
        // generated name is kept.
        n.ofrecer(nombres, nombres, QStringLiteral("label3"));
        QVERIFY(!n.cmbopciones->isEnabled());
        QCOMPARE(n.cmbopciones->count(), 0);
        QCOMPARE(n.Edit1->text(), QStringLiteral("label3"));
        // For a shape with no parent, the generated name comes back unchanged.
        QVERIFY(nombrar_componente(nullptr, QStringLiteral("shape"), QStringLiteral("shape1"), nombres, {}) ==
                QStringLiteral("shape1"));
    }

    void designerNamesSavesAndReloads()
    {
        recortar({QStringLiteral("ppLogin"), QStringLiteral("ppName")});
        TFrmLabelUsr frm(cuentas(), QStringLiteral("LOGIN"));
        QStringList offered;
        QString preset;
        QString firstName, secondName;
        bool ran = false;
        // answerNextModal registers the handler for the next modal before the code that opens it
        // runs. The designer handler is registered before BtnDisenarClick, and each name handler
        // before its placement.
        answerNextModal<ReportDesigner>([&](ReportDesigner *d) {
            ran = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("Template"));
            QCOMPARE(d->paletteKinds(), (QStringList{QStringLiteral("label"), QStringLiteral("image"),
                                                     QStringLiteral("shape"), QStringLiteral("line")}));
            // This handler accepts the preset, so the first label takes ppPass.
            answerNextModal<TFrmNameObject>([&](TFrmNameObject *n) {
                for (int i = 0; i < n->cmbopciones->count(); ++i)
                    offered << n->cmbopciones->itemText(i);
                preset = n->Edit1->text();
                n->accept();
            });
            // Placed as a user places it: the palette's button, then a click on the canvas.
            const auto colocar = [d](const QPointF &mm) {
                auto *paleta = d->findChild<QToolBar *>(QStringLiteral("Palette"));
                QTest::mouseClick(paleta->widgetForAction(d->findChild<QAction *>(QStringLiteral("palette_label"))),
                                  Qt::LeftButton);
                // The canvas point is computed from millimetres in the detail band, so the saved
                // rectangle can be checked against the same values.
                QTest::mouseClick(d->canvas(), Qt::LeftButton, {}, d->canvasPoint(ReportTemplate::Detail, mm));
                // The placed component is the designer's selection after the click.
                return d->workingTemplate().find(d->selected());
            };
            const ReportComponent *c = colocar(QPointF(40, 20));
            QVERIFY(c);
            firstName = c->name;
            // A name another component bears, in another letter case: refused, the generated stays.
            answerNextModal<TFrmNameObject>([&](TFrmNameObject *n) {
                // ppLogin already exists, so PPLOGIN is refused with one message box and the
                // component keeps its generated name label1.
                n->Edit1->setText(QStringLiteral("PPLOGIN"));
                n->accept();
            });
            c = colocar(QPointF(5, 30));
            QVERIFY(c);
            secondName = c->name;
            QVERIFY(d->modified());
            QString error;
            // Saving writes labels.rtm, and reject then ends the modal so that BtnDisenarClick
            // returns.
            QVERIFY2(d->save(&error), qPrintable(error));
            d->reject();
        });
        // Opens the designer modally; the handlers above run inside this call.
        frm.BtnDisenarClick();
        QVERIFY(ran);
        QCOMPARE(offered, (QStringList{QStringLiteral("ppPass"), QStringLiteral("ppAddress"), QStringLiteral("ppCity"),
                                       QStringLiteral("ppZip"), QStringLiteral("ppState"), QStringLiteral("ppIdentity")}));
        QCOMPARE(preset, QStringLiteral("ppPass"));
        QCOMPARE(firstName, QStringLiteral("ppPass"));
        // Exactly one box was shown: the refusal of PPLOGIN, with none for the accepted ppPass.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("PPLOGIN")), qPrintable(boxes[0]));
        QCOMPARE(secondName, QStringLiteral("label1"));

        ReportTemplate back;
        QString error;
        // Reloading from disk shows that both names and both positions survived the save.
        QVERIFY2(back.load(labels(), &error), qPrintable(error));
        const ReportComponent *pass = back.find(QStringLiteral("ppPass"));
        QVERIFY(pass);
        QCOMPARE(pass->kind, QStringLiteral("label"));
        QCOMPARE(pass->rect.topLeft(), QPointF(40, 20));
        QVERIFY(back.find(QStringLiteral("label1")));
        QCOMPARE(back.find(QStringLiteral("label1"))->rect.topLeft(), QPointF(5, 30));
    }
};

int main(int argc, char **argv)
{
    // A QApplication is needed because the tests create widgets and send mouse clicks.
    QApplication app(argc, argv);
    TestEtiquetas t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_etiquetas.moc"
