// Ocularo's window against a real remote-framebuffer server: Xvfb showing known colours,
// served by x11vnc with a password on loopback.
#include "IniFile.h"
#include "MessageBox.h"
#include "ModalAnswer.h"
#include "Paths.h"
#include "ProgramFolderFixture.h"
#include "ServedDisplay.h"
#include "UFrmMain.h"
#include "UFrmPass.h"
#include "VncViewer.h"

#include <QAction>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWaitMs = 20000;
const QString kPassword = QStringLiteral("cl4ve-v1");   // VNC passwords hold 8 characters
const QStringList kWords = {QStringLiteral("127.0.0.1"), QStringLiteral("12")};

// The served screen: four quadrants and a grey patch that no depth below 32 bits shows exactly.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kGreen = qRgb(0, 255, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kGrey = qRgb(128, 128, 128);
const QRect kGreyPatch(400, 300, 160, 120);
struct Spot {
    QPoint at;   // on the served screen
    QRgb colour;
};
const Spot kSpots[] = {{{100, 100}, kRed},  {{500, 100}, kGreen}, {{100, 400}, kBlue},
                       {{350, 260}, kWhite}, {{480, 360}, kGrey}};

bool sameColour(QRgb a, QRgb b, int tolerance = 0)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The picture shows every spot; the grey within tolerance (the depth's step).
bool showsPattern(const QImage &picture, int greyTolerance)
{
    if (picture.size() != QSize(640, 480))
        return false;
    for (const Spot &spot : kSpots) {
        const int tolerance = spot.colour == kGrey ? greyTolerance : 0;
        if (!sameColour(picture.pixel(spot.at), spot.colour, tolerance))
            return false;
    }
    return true;
}

QString describe(QRgb c)
{
    return QStringLiteral("(%1,%2,%3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

} // namespace

class OcularoWindowTest : public QObject
{
    Q_OBJECT

private:
    TFrmMainOcularo *openWindow()
    {
        auto *window = new TFrmMainOcularo(kWords);
        m_windows.append(window);
        window->show();
        return window;
    }

    void storePassword(const QString &password)
    {
        IniFile(m_folder->databaseFolder() + QStringLiteral("/Config.ini"))
            .writeString(QStringLiteral("OCULARO"), QStringLiteral("12"), password);
    }

    QString storedPassword() const
    {
        // "config.ini" and "Config.ini" are one file.
        return IniFile(Paths::resolveIn(m_folder->databaseFolder(), QStringLiteral("config.ini")))
            .readString(QStringLiteral("OCULARO"), QStringLiteral("12"));
    }

    QString mainText(const char *key) const
    {
        return LanguageFile(QStringLiteral("FrmMainOcularo")).text(QLatin1String(key), 1);
    }

    void saveScreenshot(QWidget *window, const QString &name)
    {
        const QString folder = qEnvironmentVariable("OCULARO_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QVERIFY(window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    void waitConnected(TFrmMainOcularo *window)
    {
        QTRY_VERIFY_WITH_TIMEOUT(window->OcularoViewer->isConnected(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(showsPattern(window->OcularoViewer->frame(), 8), kWaitMs);
    }

    void paint(const QRect &rect, QRgb colour)
    {
        QString error;
        QVERIFY2(m_display->paint(rect, QColor(colour), &error), qPrintable(error));
    }

    void expectInput(const QString &expected)
    {
        const QString line = m_display->nextInput(kWaitMs);
        QCOMPARE(line, expected);
    }

    std::unique_ptr<ServedDisplay> m_display;
    std::unique_ptr<ProgramFolderFixture> m_folder;
    QList<QPointer<TFrmMainOcularo>> m_windows;
    QList<MessageBox::Shown> m_boxes;

private slots:
    void initTestCase()
    {
        const QStringList missing = ServedDisplay::missingTools();
        if (!missing.isEmpty()) {
            const QByteArray why = "not installed: " + missing.join(QStringLiteral(", ")).toUtf8();
            if (qgetenv("CI") == "true")
                QFAIL(why.constData());
            QSKIP(why.constData());
        }
        m_display = std::make_unique<ServedDisplay>();
        QString error;
        QVERIFY2(m_display->start(kPassword, &error), qPrintable(error));
        paint(QRect(0, 0, 320, 240), kRed);
        paint(QRect(320, 0, 320, 240), kGreen);
        paint(QRect(0, 240, 320, 240), kBlue);
        paint(QRect(320, 240, 320, 240), kWhite);
        paint(kGreyPatch, kGrey);
        qputenv("MENHIRVISTA_VNC_PORT", QByteArray::number(m_display->port()));
    }

    void init()
    {
        m_folder = std::make_unique<ProgramFolderFixture>();
        m_boxes.clear();
        MessageBox::setAnswerer([this](const MessageBox::Shown &shown) {
            m_boxes.append(shown);
            return QMessageBox::Ok;
        });
    }

    void cleanup()
    {
        for (const QPointer<TFrmMainOcularo> &window : std::as_const(m_windows))
            delete window.data();
        m_windows.clear();
        MessageBox::setAnswerer({});
        m_folder.reset();
    }

    void cleanupTestCase() { m_display.reset(); }

    // The stored password connects; the screen shows at each zoom step.
    void connectsWithTheStoredPasswordAndShowsTheScreen()
    {
        storePassword(kPassword);
        TFrmMainOcularo *window = openWindow();
        VncViewer *viewer = window->OcularoViewer;

        QCOMPARE(window->windowTitle(), QStringLiteral("Visor Ocularo"));
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(window->size(), QSize(264, 249));
        QVERIFY(window->PanelOcularo->isVisible());
        QCOMPARE(window->lblmessages->text(), QStringLiteral("Connecting to Server/Host..."));
        QVERIFY(!window->VerSolo->isEnabled());
        QVERIFY(window->TomarControl->isEnabled());
        QVERIFY(!window->EnviarCtrlAltSupr->isEnabled());
        QVERIFY(!viewer->relayKeys() && !viewer->relayMouse());
        QVERIFY(window->bits_16->isChecked() && !window->bits_8->isChecked());
        QCOMPARE(viewer->bitsPerPixel(), 16);
        QVERIFY(window->veinticinco->isChecked());
        QVERIFY(viewer->stretch());
        QCOMPARE(viewer->scrollBarsShown(), int(VncViewer::ScrollBoth));

        waitConnected(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Visor Ocularo (Puesto 12)"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), window->windowTitle());
        QVERIFY(!window->PanelOcularo->isVisible());
        QVERIFY(m_boxes.isEmpty());

        // 25 %: a quarter of the screen in each direction.
        QCOMPARE(viewer->scaledSize(), QSize(160, 120));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QImage shot = viewer->viewport()->grab().toImage();
                for (const Spot &spot : kSpots) {
                    if (!sameColour(shot.pixel(spot.at / 4), spot.colour, 8))
                        return false;
                }
                return true;
            }(),
            kWaitMs);
        QVERIFY(!viewer->horizontalScrollBar()->isVisible());
        QVERIFY(!viewer->verticalScrollBar()->isVisible());
        saveScreenshot(window, QStringLiteral("ocularo-25"));

        // 100 %: no stretch, the screen as it is, with scroll bars to reach the rest.
        window->Cien->trigger();
        QVERIFY(window->Cien->isChecked() && !window->veinticinco->isChecked());
        QVERIFY(!viewer->stretch());
        QCOMPARE(viewer->scaledSize(), QSize(640, 480));
        QTRY_VERIFY(viewer->horizontalScrollBar()->isVisible());
        QTRY_VERIFY(viewer->verticalScrollBar()->isVisible());
        QImage shot = viewer->viewport()->grab().toImage();
        QCOMPARE(describe(shot.pixel(100, 100)), describe(kRed));
        saveScreenshot(window, QStringLiteral("ocularo-100"));

        // 125 %: five quarters.
        window->Cientoveinticinco->trigger();
        QVERIFY(viewer->stretch());
        QCOMPARE(viewer->scaledSize(), QSize(800, 600));
        viewer->horizontalScrollBar()->setValue(viewer->horizontalScrollBar()->maximum());
        shot = viewer->viewport()->grab().toImage();
        const int right = shot.width() - 10;
        QCOMPARE(describe(shot.pixel(right, 10)), describe(kGreen));

        for (QAction *item : {window->Cincuenta, window->Setentaycinco}) {
            item->trigger();
            const int percent = item == window->Cincuenta ? 50 : 75;
            QCOMPARE(viewer->scaledSize(), QSize(640 * percent / 100, 480 * percent / 100));
        }
    }

    // A refused stored password brings the prompt; the typed one is kept.
    void refusedPasswordIsAskedForAndKeptForTheNextStart()
    {
        storePassword(QStringLiteral("wrong"));
        QString label;
        answerNextModal<TFrmPass>([this, &label](TFrmPass *dialog) {
            label = dialog->Label1->text();
            saveScreenshot(dialog, QStringLiteral("ocularo-password"));
            QTest::keyClicks(dialog->password, kPassword);
            dialog->Accept->click();
        });
        QPointer<TFrmMainOcularo> window = openWindow();

        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);   // closes after the message
        QCOMPARE(label, mainText("Password"));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().caption, QStringLiteral("Atencion"));
        QCOMPARE(m_boxes.first().text, mainText("Ok"));
        QCOMPARE(m_boxes.first().icon, MessageBox::Icon::Information);
        QCOMPARE(storedPassword(), kPassword);
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
        QCOMPARE(QFile(m_folder->databaseFolder() + QStringLiteral("/Config.ini")).permissions() & 0x7077,
                 owner);

        TFrmMainOcularo *next = openWindow();
        waitConnected(next);
        QVERIFY(m_boxes.size() == 1);
    }

    // No stored password: the station's request is answered and the session goes on.
    void missingPasswordIsAskedForAndTheSessionGoesOn()
    {
        answerNextModal<TFrmPass>([](TFrmPass *dialog) {
            QTest::keyClicks(dialog->password, kPassword);
            dialog->Accept->click();
        });
        TFrmMainOcularo *window = openWindow();
        waitConnected(window);
        QCOMPARE(storedPassword(), kPassword);
        QVERIFY(m_boxes.isEmpty());
    }

    void cancelledOrEmptyPasswordClosesTheWindow_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancel") << true;
        QTest::newRow("empty") << false;
    }

    void cancelledOrEmptyPasswordClosesTheWindow()
    {
        QFETCH(bool, cancel);
        answerNextModal<TFrmPass>([cancel](TFrmPass *dialog) {
            (cancel ? dialog->Cancel : dialog->Accept)->click();
        });
        QPointer<TFrmMainOcularo> window = openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
        QCOMPARE(m_boxes.size(), cancel ? 0 : 1);
        if (!cancel) {
            QCOMPARE(m_boxes.first().caption, mainText("Atencion"));
            QCOMPARE(m_boxes.first().text, mainText("Pass"));
        }
        QCOMPARE(storedPassword(), QString());
    }

    // Control mode relays a click and Ctrl+Alt+Del; view-only mode nothing.
    // What reaches the served screen comes in order, so the first event after the view-only
    // attempts must be the one made in control mode.
    void onlyControlModeReachesTheStation()
    {
        storePassword(kPassword);
        TFrmMainOcularo *window = openWindow();
        waitConnected(window);
        QWidget *screen = window->OcularoViewer->viewport();

        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::keyClick(window->OcularoViewer, Qt::Key_Q);
        window->EnviarCtrlAltSupr->trigger();   // disabled in view-only mode

        window->TomarControl->trigger();
        QVERIFY(!window->TomarControl->isEnabled());
        QVERIFY(window->VerSolo->isEnabled() && window->EnviarCtrlAltSupr->isEnabled());
        QCOMPARE(window->OcularoViewer->mousePointer(), VncViewer::PointerControl);
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(100, 80));   // 25 %: (400, 320)
        QTest::keyClick(window->OcularoViewer, Qt::Key_A);
        window->EnviarCtrlAltSupr->trigger();

        expectInput(QStringLiteral("press 1 400 320"));
        expectInput(QStringLiteral("release 1 400 320"));
        expectInput(QStringLiteral("keydown a 0"));
        expectInput(QStringLiteral("keyup a 0"));
        expectInput(QStringLiteral("keydown Control_L 0"));
        expectInput(QStringLiteral("keydown Alt_L 4"));
        expectInput(QStringLiteral("keydown Delete c"));
        expectInput(QStringLiteral("keyup Delete c"));
        expectInput(QStringLiteral("keyup Alt_L c"));
        expectInput(QStringLiteral("keyup Control_L 4"));

        window->VerSolo->trigger();
        QVERIFY(window->TomarControl->isEnabled() && !window->EnviarCtrlAltSupr->isEnabled());
        QCOMPARE(window->OcularoViewer->mousePointer(), VncViewer::PointerDefault);
        QTest::mouseClick(screen, Qt::RightButton, {}, QPoint(20, 20));
        QTest::keyClick(window->OcularoViewer, Qt::Key_Q);
        window->EnviarCtrlAltSupr->trigger();
        window->TomarControl->trigger();
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(50, 50));   // (200, 200)
        expectInput(QStringLiteral("press 1 200 200"));
        expectInput(QStringLiteral("release 1 200 200"));
    }

    // Each depth change shows the screen right, at that depth, once the screen next changes.
    void colourDepthChangesKeepThePictureRight()
    {
        storePassword(kPassword);
        TFrmMainOcularo *window = openWindow();
        waitConnected(window);
        VncViewer *viewer = window->OcularoViewer;
        QVERIFY(!sameColour(viewer->frame().pixel(kSpots[4].at), kGrey));   // 16 bits

        struct Step {
            QAction *item;
            int bits;
            QRgb marker;
            int greyTolerance;
            bool greyExact;
        };
        const Step steps[] = {{window->bits_32, 32, qRgb(255, 0, 255), 0, true},
                              {window->bits_8, 8, qRgb(0, 255, 255), 43, false},
                              {window->bits_16, 16, qRgb(255, 255, 0), 8, false},
                              {window->bits_32, 32, qRgb(0, 0, 0), 0, true}};
        int n = 0;
        for (const Step &step : steps) {
            step.item->trigger();
            QVERIFY(step.item->isChecked());
            QCOMPARE(viewer->bitsPerPixel(), step.bits);
            const QRect markerRect(20 + 40 * n++, 20, 30, 30);
            paint(markerRect, step.marker);
            const QPoint markerAt = markerRect.center();
            QTRY_VERIFY2_WITH_TIMEOUT(
                sameColour(viewer->frame().pixel(markerAt), step.marker)
                    && showsPattern(viewer->frame(), step.greyTolerance)
                    && sameColour(viewer->frame().pixel(kSpots[4].at), kGrey) == step.greyExact,
                qPrintable(QStringLiteral("%1 bits: grey %2")
                               .arg(step.bits)
                               .arg(describe(viewer->frame().pixel(kSpots[4].at)))),
                kWaitMs);
            saveScreenshot(window, QStringLiteral("ocularo-%1bits").arg(step.bits));
        }
    }

    // An error before the first connection stays in the panel; the window stays open, also
    // when a disconnection is reported.
    void errorBeforeConnectingStaysShown()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QByteArray port = QByteArray::number(closed.serverPort());
        closed.close();
        qputenv("MENHIRVISTA_VNC_PORT", port);
        QPointer<TFrmMainOcularo> window = openWindow();
        qputenv("MENHIRVISTA_VNC_PORT", QByteArray::number(m_display->port()));

        QTRY_VERIFY_WITH_TIMEOUT(window->lblmessages->text().startsWith(QStringLiteral("Error:\n\n")),
                                 kWaitMs);
        QVERIFY2(window->lblmessages->text().contains(QString::fromLatin1(port)),
                 qPrintable(window->lblmessages->text()));
        window->OcularoViewerDisconnected();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window.isNull());
        QVERIFY(window->isVisible() && window->PanelOcularo->isVisible());
        QVERIFY(m_boxes.isEmpty());
    }

    // After connecting, errors and warnings are boxes; Salir closes.
    void laterErrorsAndWarningsAreBoxes()
    {
        storePassword(kPassword);
        QPointer<TFrmMainOcularo> window = openWindow();
        waitConnected(window);
        window->OcularoViewerError(2, QStringLiteral("boom"));
        window->OcularoViewerWarning(1, QStringLiteral("careful"));
        QCOMPARE(m_boxes.size(), 2);
        QCOMPARE(m_boxes.at(0).caption, mainText("Error"));
        QCOMPARE(m_boxes.at(0).text, QStringLiteral("boom"));
        QCOMPARE(m_boxes.at(0).icon, MessageBox::Icon::Error);
        QCOMPARE(m_boxes.at(1).caption, mainText("Warning"));
        QCOMPARE(m_boxes.at(1).icon, MessageBox::Icon::Warning);
        QVERIFY(window->isVisible());
        window->Salir->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
    }

    // The server ending a connected session closes the window (last: it stops the server).
    void serverEndingTheSessionClosesTheWindow()
    {
        storePassword(kPassword);
        QPointer<TFrmMainOcularo> window = openWindow();
        waitConnected(window);
        m_display->stopServer();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
        QVERIFY(m_boxes.isEmpty());
    }
};

QTEST_MAIN(OcularoWindowTest)
#include "test_ocularo_window.moc"
