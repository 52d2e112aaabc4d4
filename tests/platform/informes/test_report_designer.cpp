/*
 * Drives ReportDesigner as a Qt Test case over a one-component template saved to t.rtm in a
 * temporary folder. Each slot builds a fresh Report through report() and opens a designer on it.
 * It then edits either through the designer's calls (addComponent, rename, select, save) or
 * through simulated keys and clicks. Results are checked in the working template, in a template
 * loaded back from the file, or in the message-box texts captured by MessageBox::setAnswerer.
 * Slots that set an answerer clear it before returning, so later slots get the default boxes.
 */
#include "LanguageFile.h"
#include "MessageBox.h"
#include "ProgramFolderFixture.h"
#include "Report.h"
#include "ReportDesigner.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>
#include <QScopeGuard>
#include <QTest>

// dir lives for the whole run, so every slot overwrites the same t.rtm.
class TestReportDesigner : public QObject
{
    Q_OBJECT
private:
    ProgramFolderFixture folder;   // the designer's texts
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("t.rtm")); }

    // Builds a detail band 10 mm high holding one label, Titulo, at x 5, y 2, size 30 by 5. The
    // template is saved and loaded again so the Report matches the file on disk. Any failure ends
    // the run with qFatal, because no slot can work without this template.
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
        // paletteKinds comes back as dbtext, line rather than in the order given; a kind left off
        // the palette cannot be added, so addComponent returns null.
        d.setPalette({QStringLiteral("line"), QStringLiteral("dbtext")});
        QCOMPARE(d.paletteKinds(), (QStringList{QStringLiteral("dbtext"), QStringLiteral("line")}));
        QVERIFY(!d.addComponent(QStringLiteral("label"), 2, QPointF(0, 0)));   // not offered

        // Generated names are the kind plus a counter, starting at dbtext1; the new component
        // becomes the selection.
        ReportComponent *c = d.addComponent(QStringLiteral("dbtext"), 2, QPointF(10, 3));
        QVERIFY(c);
        QCOMPARE(c->name, QStringLiteral("dbtext1"));
        QCOMPARE(d.selected(), QStringLiteral("dbtext1"));
        // Trace from (10, 3): Right moves x to 11, Down moves y to 4, and Shift+Right widens 30 to
        // 31, giving (11, 4, 31, 5).
        QTest::keyClick(&d, Qt::Key_Right);
        QTest::keyClick(&d, Qt::Key_Down);
        QTest::keyClick(&d, Qt::Key_Right, Qt::ShiftModifier);
        c = d.workingTemplate().find(QStringLiteral("dbtext1"));
        QCOMPARE(c->rect, QRectF(11, 4, 31, 5));

        // The pasted copy is named dbtext2, placed 2 mm right and down at (13, 6), and selected,
        // so Delete removes it rather than dbtext1.
        QTest::keySequence(&d, QKeySequence::Copy);
        QTest::keySequence(&d, QKeySequence::Paste);
        QCOMPARE(d.selected(), QStringLiteral("dbtext2"));
        QCOMPARE(d.workingTemplate().find(QStringLiteral("dbtext2"))->rect.topLeft(), QPointF(13, 6));
        QTest::keyClick(&d, Qt::Key_Delete);
        QVERIFY(!d.workingTemplate().find(QStringLiteral("dbtext2")));

        // TITULO differs from the existing Titulo only in case, and 1mal starts with a digit. Each
        // refusal shows one box, which the answerer counts.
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
        // Answering No to the close question discards the edits, so the file loaded back has no
        // Importe.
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

    // As a user does it: a kind picked on the palette and placed with a click on the canvas asks
    // its name with that kind; a component picked with the mouse moves and grows by the arrows
    // the canvas receives.
    void placesWithTheMouseAndEditsWithTheArrows()
    {
        auto r = report();
        ReportDesigner d(*r, path());
        QStringList asked;
        // Receives the kind and the generated name and returns the name to use; labels are renamed
        // Nuevo, other kinds keep theirs.
        d.onCreateComponent = [&](const QString &kind, const QString &generated) {
            asked << kind + QLatin1Char(' ') + generated;
            return kind == QLatin1String("label") ? QStringLiteral("Nuevo") : generated;
        };
        d.show();
        // Keys and clicks reach the widgets only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        auto *palette = d.findChild<QToolBar *>(QStringLiteral("Palette"));
        // The palette button is found through its action's object name.
        QWidget *labelButton = palette->widgetForAction(d.findChild<QAction *>(QStringLiteral("palette_label")));
        QVERIFY(labelButton);
        QTest::mouseClick(labelButton, Qt::LeftButton);
        // canvasPoint maps millimetres inside a band to canvas coordinates, so the label lands at
        // (40, 3).
        QTest::mouseClick(d.canvas(), Qt::LeftButton, {}, d.canvasPoint(ReportTemplate::Detail, QPointF(40, 3)));
        QCOMPARE(asked, QStringList{QStringLiteral("label label1")});
        const ReportComponent *placed = d.workingTemplate().find(QStringLiteral("Nuevo"));
        QVERIFY(placed);
        QCOMPARE(placed->kind, QStringLiteral("label"));
        QCOMPARE(placed->rect.topLeft(), QPointF(40, 3));
        QCOMPARE(d.selected(), QStringLiteral("Nuevo"));
        // Placed once: the next click picks, it does not place again.
        QTest::mouseClick(d.canvas(), Qt::LeftButton, {}, d.canvasPoint(ReportTemplate::Detail, QPointF(7, 3)));
        // After one placement the tool goes back to picking: (7, 3) lies inside Titulo (x 5 to 35,
        // y 2 to 7) and selects it, and the canvas keeps focus, so the arrow keys go to it.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(d.selected(), QStringLiteral("Titulo"));
        QVERIFY(d.canvas()->hasFocus());

        for (const auto &[key, modifiers] : {std::pair{Qt::Key_Right, Qt::NoModifier}, std::pair{Qt::Key_Right, Qt::NoModifier},
                                            std::pair{Qt::Key_Down, Qt::NoModifier}, std::pair{Qt::Key_Left, Qt::NoModifier},
                                            std::pair{Qt::Key_Right, Qt::ShiftModifier},
                                            std::pair{Qt::Key_Down, Qt::ShiftModifier}})
            QTest::keyClick(d.canvas(), key, modifiers);
        // Trace from (5, 2, 30, 5): two Rights reach x 7, Down y 3, Left x 6, and the Shift keys
        // grow the size to 31 by 6.
        QCOMPARE(d.workingTemplate().find(QStringLiteral("Titulo"))->rect, QRectF(6, 3, 31, 6));
        QTest::keyClick(d.canvas(), Qt::Key_Delete);
        QVERIFY(!d.workingTemplate().find(QStringLiteral("Titulo")));
        // No discards the edits on close, so t.rtm keeps its content for later slots.
        MessageBox::setAnswerer([](const MessageBox::Shown &) { return QMessageBox::No; });
        d.reject();
        MessageBox::setAnswerer({});
    }

    // Ctrl+S on a file that cannot be written says so.
    void saveByKeysTellsAFailure()
    {
        auto r = report();
        // A plain file named archivo blocks the folder of the same name, so archivo/t.rtm cannot
        // be written.
        QFile blocker(dir.filePath(QStringLiteral("archivo")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString unwritable = dir.filePath(QStringLiteral("archivo/t.rtm"));
        ReportDesigner d(*r, unwritable);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Adding a component marks the designer modified, so there is something to save.
        d.addComponent(QStringLiteral("line"), ReportTemplate::Detail, QPointF(1, 1));
        QStringList boxes;
        MessageBox::setAnswerer([&](const MessageBox::Shown &s) {
            boxes << s.text;
            return QMessageBox::No;
        });
        // The click gives the canvas focus, so Ctrl+S reaches the designer's save.
        QTest::mouseClick(d.canvas(), Qt::LeftButton, {}, d.canvasPoint(ReportTemplate::Detail, QPointF(7, 3)));
        QTest::keySequence(d.canvas(), QKeySequence::Save);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.at(0).startsWith(QStringLiteral("No se ha podido guardar la plantilla: ") + unwritable),
                 qPrintable(boxes.at(0)));
        // A failed save leaves the designer modified.
        QVERIFY(d.modified());
        d.reject();
        MessageBox::setAnswerer({});
    }

    // The designer fits a small screen: its properties scroll.
    void fitsASmallScreen()
    {
        auto r = report();
        ReportDesigner d(*r, path());
        // The minimum height stays within 600 pixels; the shown window must then fit the screen's
        // available area.
        QVERIFY2(d.minimumSizeHint().height() <= 600, qPrintable(QString::number(d.minimumSizeHint().height())));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QRect room = d.screen()->availableGeometry();
        QVERIFY2(d.height() <= room.height() && d.width() <= room.width(),
                 qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(d.width()).arg(d.height()).arg(room.width()).arg(room.height())));
    }

    // Whatever the property editor lets a user reach with the keys, the template it saves loads
    // again: margins that leave a page, a font of at least one point, no negative width.
    void savesOnlyWhatLoads()
    {
        // A page of 85.6 by 54 mm with no margins, so pushed margins quickly run out of page.
        auto r = std::make_unique<Report>();
        const QByteArray json = "{\"format\":\"menhirvista-report\",\"version\":1,\"page\":{\"width\":85.6,"
                                "\"height\":54,\"margins\":[0,0,0,0]},\"bands\":{\"detail\":{\"height\":10,"
                                "\"components\":[{\"kind\":\"label\",\"name\":\"Titulo\",\"rect\":[5,2,30,5],"
                                "\"text\":\"T\"}]}}}";
        QString error;
        QVERIFY2(r->reportTemplate().fromJson(json, path(), &error), qPrintable(error));
        QVERIFY(r->save(path(), &error) && r->load(path(), &error));
        ReportDesigner d(*r, path());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Selecting Titulo fills the property editor with its values; the spin boxes are found by
        // object name.
        d.select(QStringLiteral("Titulo"));
        const auto press = [&d](const char *spin, Qt::Key key, int times) {
            auto *s = d.findChild<QDoubleSpinBox *>(QLatin1String(spin));
            QVERIFY(s);
            for (int i = 0; i < times; ++i)
                QTest::keyClick(s, key);
        };
        // Twenty PageUps per margin push past what the page allows; thirty PageDowns on Size and
        // ten on Width push the font and the width below their limits.
        for (const char *margin : {"Margin left", "Margin right", "Margin top", "Margin bottom"})
            press(margin, Qt::Key_PageUp, 20);
        press("Size", Qt::Key_PageDown, 30);
        press("Width", Qt::Key_PageDown, 10);
        auto *format = d.findChild<QLineEdit *>(QStringLiteral("Format"));
        QVERIFY(format);
        // A format of 20 decimal zeros, which the saved template cuts to 15.
        QTest::keyClicks(format, QStringLiteral("0.") + QString(20, QLatin1Char('0')));
        QTest::keyClick(format, Qt::Key_Return);
        QVERIFY2(d.save(&error), qPrintable(error));
        ReportTemplate back;
        QVERIFY2(back.load(path(), &error), qPrintable(error));
        const PageSetup &ps = back.page;
        QVERIFY(ps.marginLeft > 0 && ps.marginTop > 0);
        // Whatever was typed, the margins are positive and leave at least kMinBodyMm of body in
        // each direction.
        QVERIFY(ps.pageWidth() - ps.marginLeft - ps.marginRight >= ReportTemplate::kMinBodyMm);
        QVERIFY(ps.pageHeight() - ps.marginTop - ps.marginBottom >= ReportTemplate::kMinBodyMm);
        QCOMPARE(back.find(QStringLiteral("Titulo"))->fontSize, ReportTemplate::kMinFontPt);
        // The width stops at 0 rather than going negative.
        QCOMPARE(back.find(QStringLiteral("Titulo"))->rect.width(), 0.0);
        QCOMPARE(back.find(QStringLiteral("Titulo"))->format, QStringLiteral("0.") + QString(15, QLatin1Char('0')));
    }

    void savesBandsAndPageSetup()
    {
        auto r = report();
        ReportDesigner d(*r, path());
        // Band 0 is the title band; direct edits to the working template are saved as well.
        d.bandOf(0)->height = 12;
        d.workingTemplate().page.columns = 2;
        ReportComponent *c = d.addComponent(QStringLiteral("sysvar"), 0, QPointF(1, 1));
        QVERIFY(c);
        c->sysvar = QStringLiteral("pageofpages");
        QString error;
        QVERIFY2(d.save(&error), qPrintable(error));
        // A successful save clears the modified flag.
        QVERIFY(!d.modified());
        ReportTemplate back;
        QVERIFY(back.load(path(), &error));
        QCOMPARE(back.bands[ReportTemplate::Title].height, 12.0);
        QCOMPARE(back.page.columns, 2);
        QCOMPARE(back.find(QStringLiteral("sysvar1"))->sysvar, QStringLiteral("pageofpages"));
        // Saving also updates the Report's own template, and showPreview lays the report out.
        QCOMPARE(r->reportTemplate().page.columns, 2);
        d.showPreview();
        QVERIFY(r->laidOut());
    }

    // The palette, the band strips and the property choices speak the console's language, while
    // the template keeps its own values ("right", "sum").
    void speaksTheConsolesLanguage_data()
    {
        // Language 1 is Spanish and 2 English; each row gives the palette, band and choice texts
        // expected.
        QTest::addColumn<int>("idioma");
        QTest::addColumn<QStringList>("paleta");
        QTest::addColumn<QStringList>("bandas");
        QTest::addColumn<QString>("derecha");
        QTest::addColumn<QString>("suma");
        QTest::newRow("espanol") << 1
                                 << QStringList{QStringLiteral("Seleccionar"), QStringLiteral("Etiqueta"),
                                                QStringLiteral("Campo"), QStringLiteral("Imagen"), QStringLiteral("Línea")}
                                 << QStringList{QStringLiteral("Título"), QStringLiteral("Cabecera de página"),
                                                QStringLiteral("Cabecera del grupo [Login]"), QStringLiteral("Detalle"),
                                                QStringLiteral("Pie del grupo [Login]"), QStringLiteral("Resumen"),
                                                QStringLiteral("Pie de página")}
                                 << QStringLiteral("Derecha") << QStringLiteral("Suma");
        QTest::newRow("english") << 2
                                 << QStringList{QStringLiteral("Select"), QStringLiteral("Label"), QStringLiteral("Field"),
                                                QStringLiteral("Image"), QStringLiteral("Line")}
                                 << QStringList{QStringLiteral("Title"), QStringLiteral("Page header"),
                                                QStringLiteral("Group header [Login]"), QStringLiteral("Detail"),
                                                QStringLiteral("Group footer [Login]"), QStringLiteral("Summary"),
                                                QStringLiteral("Page footer")}
                                 << QStringLiteral("Right") << QStringLiteral("Sum");
    }

    void speaksTheConsolesLanguage()
    {
        QFETCH(int, idioma);
        QFETCH(QStringList, paleta);
        QFETCH(QStringList, bandas);
        QFETCH(QString, derecha);
        QFETCH(QString, suma);
        ActiveLanguage::instance().set(idioma);
        // Restores language 1 when the slot ends, even if a check returns early.
        const auto restaurar = qScopeGuard([] { ActiveLanguage::instance().set(1); });
        auto r = report();
        ReportGroup g;
        g.breakField = QStringLiteral("Login");
        // A group broken on Login adds a header and a footer strip, named with the field in
        // brackets.
        r->reportTemplate().groups.append(g);
        ReportDesigner d(*r, path());
        d.setPalette({QStringLiteral("label"), QStringLiteral("dbtext"), QStringLiteral("image"), QStringLiteral("line")});
        QStringList botones;
        // The palette starts with a Select entry before the component kinds.
        for (const QAction *a : d.findChild<QToolBar *>(QStringLiteral("Palette"))->actions())
            botones << a->text();
        QCOMPARE(botones, paleta);
        auto *banda = d.findChild<QComboBox *>(QStringLiteral("Band"));
        QStringList franjas;
        for (int i = 0; i < banda->count(); ++i)
            franjas << banda->itemText(i);
        QCOMPARE(franjas, bandas);

        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.select(QStringLiteral("Titulo"));
        auto *alineacion = d.findChild<QComboBox *>(QStringLiteral("Alignment"));
        // The alignment starts at Left; End picks the last choice, Right, while the template
        // stores Qt::AlignRight, not the shown text.
        QCOMPARE(alineacion->currentText(), idioma == 1 ? QStringLiteral("Izquierda") : QStringLiteral("Left"));
        alineacion->setFocus();
        QTest::keyClick(alineacion, Qt::Key_End);
        QCOMPARE(alineacion->currentText(), derecha);
        QCOMPARE(d.workingTemplate().find(QStringLiteral("Titulo"))->alignment, Qt::AlignRight);
        ReportComponent *c = d.addComponent(QStringLiteral("dbtext"), ReportTemplate::Detail, QPointF(1, 1));
        QVERIFY(c);
        auto *calculo = d.findChild<QComboBox *>(QStringLiteral("Calculation"));
        calculo->setFocus();
        // Down from the first calculation choice gives Sum, stored as "sum".
        QTest::keyClick(calculo, Qt::Key_Down);
        QCOMPARE(calculo->currentText(), suma);
        QCOMPARE(d.workingTemplate().find(c->name)->calc, QStringLiteral("sum"));
        // Selecting another component and coming back reloads the editor from the stored value,
        // which must still show Sum.
        d.select(QStringLiteral("Titulo"));
        d.select(QStringLiteral("dbtext1"));
        QCOMPARE(calculo->currentText(), suma);
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestReportDesigner)
#include "test_report_designer.moc"
