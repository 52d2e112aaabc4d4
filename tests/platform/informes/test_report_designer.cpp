#include "MessageBox.h"
#include "Report.h"
#include "ReportDesigner.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

class TestReportDesigner : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("t.rtm")); }

    std::unique_ptr<Report> report()
    {
        auto r = std::make_unique<Report>();
        const QByteArray json = "{\"format\":\"menhirvista-report\",\"version\":1,\"bands\":{\"detail\":{\"height\":10,"
                                "\"components\":[{\"kind\":\"label\",\"name\":\"Titulo\",\"rect\":[5,2,30,5],\"text\":\"T\"}]}}}";
        QString error;
        if (!r->reportTemplate().fromJson(json, path(), &error))
            qFatal("%s", qPrintable(error));
        if (!r->save(path(), &error) || !r->load(path(), &error))
            qFatal("%s", qPrintable(error));
        return r;
    }

private slots:
    void editsByKeysCopyPasteAndDelete()
    {
        auto r = report();
        ReportDesigner d(*r, path());
        QCOMPARE(d.windowTitle(), QStringLiteral("Template"));
        d.setPalette({QStringLiteral("line"), QStringLiteral("dbtext")});
        QCOMPARE(d.paletteKinds(), (QStringList{QStringLiteral("dbtext"), QStringLiteral("line")}));
        QVERIFY(!d.addComponent(QStringLiteral("label"), 2, QPointF(0, 0)));   // not offered

        ReportComponent *c = d.addComponent(QStringLiteral("dbtext"), 2, QPointF(10, 3));
        QVERIFY(c);
        QCOMPARE(c->name, QStringLiteral("dbtext1"));
        QCOMPARE(d.selected(), QStringLiteral("dbtext1"));
        QTest::keyClick(&d, Qt::Key_Right);
        QTest::keyClick(&d, Qt::Key_Down);
        QTest::keyClick(&d, Qt::Key_Right, Qt::ShiftModifier);
        c = d.workingTemplate().find(QStringLiteral("dbtext1"));
        QCOMPARE(c->rect, QRectF(11, 4, 31, 5));

        QTest::keySequence(&d, QKeySequence::Copy);
        QTest::keySequence(&d, QKeySequence::Paste);
        QCOMPARE(d.selected(), QStringLiteral("dbtext2"));
        QCOMPARE(d.workingTemplate().find(QStringLiteral("dbtext2"))->rect.topLeft(), QPointF(13, 6));
        QTest::keyClick(&d, Qt::Key_Delete);
        QVERIFY(!d.workingTemplate().find(QStringLiteral("dbtext2")));

        QVERIFY(d.rename(QStringLiteral("dbtext1"), QStringLiteral("Importe")));
        QStringList boxes;
        MessageBox::setAnswerer([&](const MessageBox::Shown &s) {
            boxes << s.text;
            return QMessageBox::Ok;
        });
        QVERIFY(!d.rename(QStringLiteral("Importe"), QStringLiteral("TITULO")));
        QVERIFY(!d.rename(QStringLiteral("Importe"), QStringLiteral("1mal")));
        QCOMPARE(boxes.size(), 2);

        // Closing with changes asks; "No" leaves the file as it was.
        boxes.clear();
        MessageBox::setAnswerer([&](const MessageBox::Shown &s) {
            boxes << s.text;
            return QMessageBox::No;
        });
        d.reject();
        QCOMPARE(boxes.size(), 1);
        ReportTemplate back;
        QVERIFY(back.load(path(), nullptr));
        QVERIFY(!back.find(QStringLiteral("Importe")));
        MessageBox::setAnswerer({});
    }

    void savesBandsAndPageSetup()
    {
        auto r = report();
        ReportDesigner d(*r, path());
        d.bandOf(0)->height = 12;
        d.workingTemplate().page.columns = 2;
        ReportComponent *c = d.addComponent(QStringLiteral("sysvar"), 0, QPointF(1, 1));
        QVERIFY(c);
        c->sysvar = QStringLiteral("pageofpages");
        QString error;
        QVERIFY2(d.save(&error), qPrintable(error));
        QVERIFY(!d.modified());
        ReportTemplate back;
        QVERIFY(back.load(path(), &error));
        QCOMPARE(back.bands[ReportTemplate::Title].height, 12.0);
        QCOMPARE(back.page.columns, 2);
        QCOMPARE(back.find(QStringLiteral("sysvar1"))->sysvar, QStringLiteral("pageofpages"));
        QCOMPARE(r->reportTemplate().page.columns, 2);
        d.showPreview();
        QVERIFY(r->laidOut());
    }
};

QTEST_MAIN(TestReportDesigner)
#include "test_report_designer.moc"
