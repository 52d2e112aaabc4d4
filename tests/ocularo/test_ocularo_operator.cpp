// Ocularo as the operator meets it, on an X display of its own, against x11vnc serving a known
// screen: the station asks for the viewer password, which is typed into the password window;
// the remote screen shows; the server stops and the window says so and stays open. Every text
// comes from the language files in the console's language.
#include "Capturas.h"
#include "IniFile.h"
#include "KnownScreen.h"
#include "VentanaReal.h"
#include "LanguageFile.h"
#include "MessageBox.h"
#include "ModalAnswer.h"
#include "GestorVentanas.h"
#include "PantallaXvfb.h"
#include "Paths.h"
#include "ProgramFolderFixture.h"
#include "ServedDisplay.h"
#include "UFrmMain.h"
#include "UFrmPass.h"
#include "VncViewer.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWaitMs = 20000;
const QString kPassword = QStringLiteral("cl4ve-v1");
const QStringList kWords = {QStringLiteral("127.0.0.1"), QStringLiteral("12")};

} // namespace

class OcularoOperatorTest : public QObject
{
    Q_OBJECT

private:
    // Pictures are kept of the Spanish run only: those are the ones an operator is shown.
    void capture(QWidget *widget, int language, const QString &name)
    {
        if (language == 1)
            QVERIFY2(capturar(widget, name), qPrintable(name));
    }

    std::unique_ptr<ProgramFolderFixture> m_folder;
    QList<MessageBox::Shown> m_boxes;

private slots:
    void initTestCase()
    {
        MV_REQUIERE_PANTALLA();
        const QStringList missing = ServedDisplay::missingTools();
        if (!missing.isEmpty())
            QFAIL(qPrintable(QStringLiteral("not installed: ")
                             + missing.join(QStringLiteral(", "))));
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
        MessageBox::setAnswerer({});
        m_folder.reset();
    }

    void passwordThenScreenThenLostServerIsTold_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("espanol") << 1;
        QTest::newRow("english") << 2;
    }

    void passwordThenScreenThenLostServerIsTold()
    {
        QFETCH(int, language);
        const LanguageFile main(QStringLiteral("FrmMainOcularo"));
        const LanguageFile pass(QStringLiteral("FrmPass"));
        const auto mainText = [&main](const char *key, int lang) {
            return main.text(QLatin1String(key), lang);
        };
        const int other = 3 - language;
        QVERIFY(IniFile(Paths::configIni())
                    .writeInteger(QStringLiteral("SiLang"), QStringLiteral("Language"), language));

        ServedDisplay station;
        QString error;
        QVERIFY2(station.start(kPassword, &error), qPrintable(error));
        QVERIFY2(paintKnownScreen(station, &error), qPrintable(error));
        qputenv("MENHIRVISTA_VNC_PORT", QByteArray::number(station.port()));

        // No password stored: the station asks, the operator types it and presses Enter.
        bool asked = false;
        answerNextModal<TFrmPass>([&](TFrmPass *dialog) {
            asked = true;
            QCOMPARE(dialog->windowTitle(), pass.text(QStringLiteral("Caption"), language));
            QCOMPARE(dialog->Label1->text(), pass.text(QStringLiteral("Label1"), language));
            QCOMPARE(dialog->Accept->text(), pass.text(QStringLiteral("Accept"), language));
            QCOMPARE(dialog->Cancel->text(), pass.text(QStringLiteral("Cancel"), language));
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog->password));
            QTest::keyClicks(QApplication::focusWidget(), kPassword);
            QCOMPARE(dialog->password->text(), kPassword);
            // The title bar has room for the caption whole (bold, beside the window's buttons).
            QFont negrita = QApplication::font(dialog);
            negrita.setBold(true);
            QVERIFY2(QFontMetrics(negrita).horizontalAdvance(dialog->windowTitle()) + 100 <= dialog->width(),
                     qPrintable(QString::number(dialog->width())));
            capture(dialog, language, QStringLiteral("ocularo-contrasena"));
            if (language == 1) {
                QTRY_VERIFY_WITH_TIMEOUT(ventana_real(dialog).enmarcada, 10000);
                QVERIFY(guardar_captura(imagen_en_pantalla(dialog->screen(), ventana_real(dialog).marco),
                                        QStringLiteral("ocularo-contrasena-marco")));
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QPointer<TFrmMainOcularo> window = new TFrmMainOcularo(kWords);
        const auto closeWindow = qScopeGuard([&window] { delete window.data(); });
        window->show();
        QCOMPARE(window->windowTitle(), mainText("Caption", language));
        QCOMPARE(window->lblmessages->text(), mainText("lblmessages", language));
        // The waiting text is the language's own, not the other one's.
        QVERIFY(window->lblmessages->text() != mainText("lblmessages", other));
        QCOMPARE(window->Visor->title(), mainText("Visor", language));

        // The remote screen, as the viewer shows it on this display at 25 %.
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull() || window->OcularoViewer->isConnected(), kWaitMs);
        QVERIFY2(!window.isNull(), "the window closed after the password");
        QVERIFY(asked);
        QTRY_VERIFY_WITH_TIMEOUT(showsPattern(window->OcularoViewer->frame(), 8), kWaitMs);
        QVERIFY(!window->PanelOcularo->isVisible());
        QCOMPARE(window->windowTitle(), mainText("Titulo", language) + QStringLiteral("12)"));
        QWidget *screen = window->OcularoViewer->viewport();
        QTRY_VERIFY_WITH_TIMEOUT(showsPatternScaled(imagen_en_pantalla(screen), 25, 8), kWaitMs);
        capture(window, language, QStringLiteral("ocularo-pantalla-remota"));

        // At 100 %, chosen in the Zoom menu, the window takes the remote screen's size: all of it
        // shows, without scroll bars, and the window stays within the desktop.
        QMenuBar *barra = window->menuBar();
        QTest::mouseClick(barra, Qt::LeftButton, {}, barra->actionGeometry(window->ZoomMenu->menuAction()).center());
        QTRY_VERIFY(window->ZoomMenu->isVisible());
        QTest::mouseClick(window->ZoomMenu, Qt::LeftButton, {}, window->ZoomMenu->actionGeometry(window->Cien).center());
        QVERIFY(window->Cien->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(screen->size(), QSize(640, 480), kWaitMs);
        QVERIFY(!window->OcularoViewer->horizontalScrollBar()->isVisible());
        QVERIFY(!window->OcularoViewer->verticalScrollBar()->isVisible());
        QTRY_VERIFY(window->screen()->availableGeometry().contains(ventana_real(window).marco));
        QTRY_VERIFY_WITH_TIMEOUT(showsPattern(imagen_en_pantalla(screen), 8), kWaitMs);
        if (language == 1)
            QVERIFY(guardar_captura(imagen_en_pantalla(window->screen(), ventana_real(window).marco),
                                    QStringLiteral("ocularo-cien")));
        const IniFile config(Paths::configIni());
        QCOMPARE(config.readString(QStringLiteral("OCULARO"), QStringLiteral("12")), kPassword);

        // The server goes away: the window stays and says so in the operator's language.
        station.stopServer();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull() || window->PanelOcularo->isVisible(), kWaitMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY2(!window.isNull(), "the window closed when the server stopped");
        QVERIFY(window->isVisible());
        const QString lost = mainText("Desconectado", language).arg(QStringLiteral("12"));
        QCOMPARE(window->lblmessages->text(), lost);
        QVERIFY(lost != mainText("Desconectado", other).arg(QStringLiteral("12")));
        QVERIFY(!window->OcularoViewer->isConnected());
        QVERIFY(m_boxes.isEmpty());
        capture(window, language, QStringLiteral("ocularo-servidor-perdido"));

        // Leaving is the operator's choice.
        window->Salir->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
    }
};

MV_MAIN_XVFB_OPENBOX(OcularoOperatorTest)
#include "test_ocularo_operator.moc"
