// Ocularo's window against a real remote-framebuffer server: Xvfb showing known colours,
// served by x11vnc with a password on loopback.
#include "IniFile.h"
#include "KnownScreen.h"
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

// Bound on each QTRY wait for the network, the server and the window.
constexpr int kWaitMs = 20000;
const QString kPassword = QStringLiteral("cl4ve-v1");   // VNC passwords hold 8 characters
// The station's address and number; the number "12" shows in the title and is the key under which
// its password is stored.
const QStringList kWords = {QStringLiteral("127.0.0.1"), QStringLiteral("12")};

// The station asking (nothing stored) and the station refusing the stored password lead to the
// same prompt.
void promptRows()
{
    // An empty "stored" means nothing is written before the window opens.
    QTest::addColumn<QString>("stored");
    QTest::newRow("asked") << QString();
    QTest::newRow("refused") << QStringLiteral("wrong");
}

} // namespace

class OcularoWindowTest : public QObject
{
    Q_OBJECT

private:
    TFrmMainOcularo *openWindow()
    {
        auto *window = new TFrmMainOcularo(kWords);
        // Kept so cleanup() deletes windows a test leaves open; the QPointer turns null for
        // windows that closed themselves.
        m_windows.append(window);
        window->show();
        return window;
    }

    void storePassword(const QString &password)
    {
        // Section OCULARO, key "12": the station's number.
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
        // Language 1, whose texts the Spanish literals in these tests match.
        return LanguageFile(QStringLiteral("FrmMainOcularo")).text(QLatin1String(key), 1);
    }

    void saveScreenshot(QWidget *window, const QString &name)
    {
        // Screenshots are saved only when this variable names a folder.
        const QString folder = qEnvironmentVariable("OCULARO_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        QVERIFY(window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    void waitConnected(TFrmMainOcularo *window)
    {
        // Connected first, then a frame with every spot; grey tolerance 8 suits the 16 bits the
        // viewer starts with.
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
        // The probe reports events in the order they reached the served screen, so the calls check
        // that order.
        const QString line = m_display->nextInput(kWaitMs);
        QCOMPARE(line, expected);
    }

    // One served display for the whole run, started in initTestCase(); the folder fixture is made
    // again for each test.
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
            // QFAIL returns from the function, so a run with CI set to "true" fails and any other
            // run skips.
            if (qgetenv("CI") == "true")
                QFAIL(why.constData());
            QSKIP(why.constData());
        }
        m_display = std::make_unique<ServedDisplay>();
        QString error;
        QVERIFY2(m_display->start(kPassword, &error), qPrintable(error));
        // The pattern is painted once; only the depth test paints more, in small marks inside the
        // red quadrant.
        QVERIFY2(paintKnownScreen(*m_display, &error), qPrintable(error));
        // Exported so the windows the tests open connect to the served display.
        qputenv("MENHIRVISTA_VNC_PORT", QByteArray::number(m_display->port()));
    }

    void init()
    {
        m_folder = std::make_unique<ProgramFolderFixture>();
        m_boxes.clear();
        // Each box is recorded and answered Ok at once, so no box waits for a click and tests can
        // count them.
        MessageBox::setAnswerer([this](const MessageBox::Shown &shown) {
            m_boxes.append(shown);
            return QMessageBox::Ok;
        });
    }

    void cleanup()
    {
        // A window already gone gives a null pointer, and deleting null does nothing.
        for (const QPointer<TFrmMainOcularo> &window : std::as_const(m_windows))
            delete window.data();
        m_windows.clear();
        MessageBox::setAnswerer({});
        m_folder.reset();
    }

    // Stops x11vnc, the probe and Xvfb after the last test.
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
        // Before connecting, the panel shows the waiting text; the defaults are view-only, 16 bits
        // and 25 % with stretch.
        QVERIFY(window->PanelOcularo->isVisible());
        QCOMPARE(window->lblmessages->text(), QStringLiteral("Conectando con el puesto..."));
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
        // Each spot should be at a quarter of its coordinates: red (100,100) at (25,25), grey
        // (480,360) at (120,90).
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
        // 160x120 fits in the window, so no scroll bars are needed.
        QVERIFY(!viewer->horizontalScrollBar()->isVisible());
        QVERIFY(!viewer->verticalScrollBar()->isVisible());
        saveScreenshot(window, QStringLiteral("ocularo-25"));

        // 100 %: no stretch, the screen as it is, with scroll bars to reach the rest.
        window->Cien->trigger();
        QVERIFY(window->Cien->isChecked() && !window->veinticinco->isChecked());
        QVERIFY(!viewer->stretch());
        QCOMPARE(viewer->scaledSize(), QSize(640, 480));
        // The bars appear once the layout follows the new size, hence a retry and not a single
        // check.
        QTRY_VERIFY(viewer->horizontalScrollBar()->isVisible());
        QTRY_VERIFY(viewer->verticalScrollBar()->isVisible());
        QImage shot = viewer->viewport()->grab().toImage();
        // describe() is compared so a failure prints both colours as RGB.
        QCOMPARE(describe(shot.pixel(100, 100)), describe(kRed));
        saveScreenshot(window, QStringLiteral("ocularo-100"));

        // 125 %: five quarters.
        window->Cientoveinticinco->trigger();
        QVERIFY(viewer->stretch());
        QCOMPARE(viewer->scaledSize(), QSize(800, 600));
        // At 125 % the 800-pixel-wide picture is scrolled to its right end, where the top right
        // quadrant, green, shows 10 pixels in from the edge.
        viewer->horizontalScrollBar()->setValue(viewer->horizontalScrollBar()->maximum());
        shot = viewer->viewport()->grab().toImage();
        const int right = shot.width() - 10;
        QCOMPARE(describe(shot.pixel(right, 10)), describe(kGreen));

        for (QAction *item : {window->Cincuenta, window->Setentaycinco}) {
            item->trigger();
            const int percent = item == window->Cincuenta ? 50 : 75;
            // 50 % gives 320x240 and 75 % gives 480x360.
            QCOMPARE(viewer->scaledSize(), QSize(640 * percent / 100, 480 * percent / 100));
        }
    }

    // A refused stored password brings the prompt; the typed one connects at once and is kept
    // for the next start.
    void refusedPasswordIsAskedForConnectsAndIsKept()
    {
        // The server refuses this password, which brings the prompt.
        storePassword(QStringLiteral("wrong"));
        QString label;
        answerNextModal<TFrmPass>([this, &label](TFrmPass *dialog) {
            label = dialog->Label1->text();
            saveScreenshot(dialog, QStringLiteral("ocularo-password"));
            QTest::keyClicks(dialog->password, kPassword);
            QTest::keyClick(dialog->password, Qt::Key_Return);
        });
        QPointer<TFrmMainOcularo> window = openWindow();

        // The null check ends the wait if the window closed, instead of dereferencing a deleted
        // window.
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull() || window->OcularoViewer->isConnected(), kWaitMs);
        QVERIFY2(!window.isNull(), "the window closed after the right password");
        waitConnected(window);
        QCOMPARE(label, mainText("Password"));
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(storedPassword(), kPassword);
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
        // The mask keeps the owner, group and other bits and drops the user bits, which depend on
        // who runs the test; only owner read and write may remain.
        QCOMPARE(QFile(m_folder->databaseFolder() + QStringLiteral("/Config.ini")).permissions() & 0x7077,
                 owner);

        window->Salir->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
        // No answer for a prompt is set up here, so this connection must come from the kept
        // password.
        TFrmMainOcularo *next = openWindow();
        waitConnected(next);
        QVERIFY(m_boxes.isEmpty());
    }

    // Cancel ends the program and leaves what was stored.
    void cancelledPromptClosesTheWindow_data() { promptRows(); }
    void cancelledPromptClosesTheWindow()
    {
        QFETCH(QString, stored);
        if (!stored.isEmpty())
            storePassword(stored);
        // Cancel should end the window itself, which the null wait then sees.
        answerNextModal<TFrmPass>([](TFrmPass *dialog) { dialog->Cancel->click(); });
        QPointer<TFrmMainOcularo> window = openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
        QVERIFY(m_boxes.isEmpty());
        // For "asked" nothing is written, so the stored value stays empty.
        QCOMPARE(storedPassword(), stored);
    }

    // Accepting an empty password is told and the prompt comes again; the password typed
    // then connects.
    void emptyPasswordIsAskedAgain_data() { promptRows(); }
    void emptyPasswordIsAskedAgain()
    {
        QFETCH(QString, stored);
        if (!stored.isEmpty())
            storePassword(stored);
        int prompts = 0;
        answerNextModal<TFrmPass>([this, &prompts](TFrmPass *dialog) {
            ++prompts;
            // Return on an empty field is the empty password.
            QTest::keyClick(dialog->password, Qt::Key_Return);
            // The second answer is set from within the first, so it is in place before the second
            // prompt opens.
            answerNextModal<TFrmPass>([this, &prompts](TFrmPass *again) {
                ++prompts;
                // By the time the prompt comes again the information box about the empty password
                // has been recorded.
                QCOMPARE(m_boxes.size(), 1);
                QVERIFY(again->password->text().isEmpty());
                QTest::keyClicks(again->password, kPassword);
                QTest::keyClick(again->password, Qt::Key_Return);
            });
        });
        QPointer<TFrmMainOcularo> window = openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull() || window->OcularoViewer->isConnected(), kWaitMs);
        QVERIFY2(!window.isNull(), "the window closed after an empty password");
        waitConnected(window);
        QCOMPARE(prompts, 2);
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes.first().caption, mainText("Atencion"));
        QCOMPARE(m_boxes.first().text, mainText("Pass"));
        QCOMPARE(m_boxes.first().icon, MessageBox::Icon::Information);
        QCOMPARE(storedPassword(), kPassword);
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

        // View-only attempts: click, key and the Ctrl+Alt+Del action must all send nothing.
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

        // Each report ends with the modifier mask held before the event: 4 once Control is down, c
        // (4 plus 8) once Alt is down too. The key comes as "a" since no Shift was held.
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
        // Right click, key and Ctrl+Alt+Del in view-only again must add nothing, so the next
        // report is the click made after control is taken back.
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
        // At 16 bits the grey patch is not shown exactly.
        QVERIFY(!sameColour(viewer->frame().pixel(kSpots[4].at), kGrey));   // 16 bits

        struct Step {
            QAction *item;
            int bits;
            QRgb marker;
            int greyTolerance;
            bool greyExact;
        };
        // Each step paints a fresh mark so a new frame arrives at the new depth; the grey must be
        // within 43 at 8 bits, within 8 at 16, and exact at 32. The last step checks that
        // returning to 32 bits restores the exact grey.
        const Step steps[] = {{window->bits_32, 32, qRgb(255, 0, 255), 0, true},
                              {window->bits_8, 8, qRgb(0, 255, 255), 43, false},
                              {window->bits_16, 16, qRgb(255, 255, 0), 8, false},
                              {window->bits_32, 32, qRgb(0, 0, 0), 0, true}};
        int n = 0;
        for (const Step &step : steps) {
            step.item->trigger();
            QVERIFY(step.item->isChecked());
            QCOMPARE(viewer->bitsPerPixel(), step.bits);
            // Marks 30 pixels wide, 40 apart from x = 20, so each lands beside the last inside the
            // red quadrant, above the red spot.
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
        // Listening and closing again yields a local port where nothing answers, so the connection
        // is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QByteArray port = QByteArray::number(closed.serverPort());
        closed.close();
        qputenv("MENHIRVISTA_VNC_PORT", port);
        QPointer<TFrmMainOcularo> window = openWindow();
        // Set back for the tests that follow, which need the served display.
        qputenv("MENHIRVISTA_VNC_PORT", QByteArray::number(m_display->port()));

        // The panel text is "Error:", a blank line, then the language's connection error with
        // station, address and port.
        const QString expected = QStringLiteral("Error:\n\n")
                                 + mainText("ErrorConexion")
                                       .arg(QStringLiteral("12"), QStringLiteral("127.0.0.1"),
                                            QString::fromLatin1(port));
        QTRY_COMPARE_WITH_TIMEOUT(window->lblmessages->text(), expected, kWaitMs);
        // A disconnection reported after the failed attempt must not close the window.
        window->OcularoViewerDisconnected();
        // Runs pending deferred deletions, so a window scheduled for deletion would be gone before
        // the checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window.isNull());
        QVERIFY(window->isVisible() && window->PanelOcularo->isVisible());
        QVERIFY(m_boxes.isEmpty());
    }

    // After connecting, errors and warnings are boxes (the viewer's own errors in the
    // operator's language, others as they came); Salir closes.
    void laterErrorsAndWarningsAreBoxes()
    {
        storePassword(kPassword);
        QPointer<TFrmMainOcularo> window = openWindow();
        waitConnected(window);
        window->OcularoViewerError(2, QStringLiteral("handshake"));
        window->OcularoViewerError(99, QStringLiteral("boom"));
        window->OcularoViewerWarning(1, QStringLiteral("careful"));
        // The answerer records each box when it is shown, so the three are there right after the
        // calls.
        QCOMPARE(m_boxes.size(), 3);
        QCOMPARE(m_boxes.at(0).caption, mainText("Error"));
        QCOMPARE(m_boxes.at(0).text, mainText("ErrorSesion").arg(QStringLiteral("12")));
        QCOMPARE(m_boxes.at(0).icon, MessageBox::Icon::Error);
        QCOMPARE(m_boxes.at(1).text, QStringLiteral("boom"));
        QCOMPARE(m_boxes.at(2).caption, mainText("Warning"));
        QCOMPARE(m_boxes.at(2).text, QStringLiteral("careful"));
        QCOMPARE(m_boxes.at(2).icon, MessageBox::Icon::Warning);
        QVERIFY(window->isVisible());
        window->Salir->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
    }
};

// A full GUI application, since the tests create and show widgets.
QTEST_MAIN(OcularoWindowTest)
#include "test_ocularo_window.moc"
