/*
 * Tests the splash window, the about box and the please-wait window. init gives each test a fresh
 * program folder, and conImagen copies the splash bitmap into its Icon subfolder when a test wants
 * the picture present. The language is one shared ActiveLanguage instance, so cleanup sets it back
 * to 1 after tests that change it.
 */
#include "Acercade.h"
#include "LanguageFile.h"
#include "ProgramFolderFixture.h"
#include "TestPaths.h"
#include "UFrmprogress.h"
#include "USplash.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

// The splash window, the about box and the please-wait window.
class TestPresentacion : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProgramFolderFixture> folder;

    // Only the splash row that expects a picture, and the about box, call this. Every other test
    // runs with no picture in the folder.
    void conImagen()
    {
        QDir(folder->path()).mkpath(QStringLiteral("Icon"));
        QVERIFY(QFile::copy(QStringLiteral(MV_RESOURCES_DIR "/Icon/SplashMenhirvista.bmp"),
                            folder->path() + QStringLiteral("/Icon/SplashMenhirvista.bmp")));
    }

private slots:
    void init() { folder = std::make_unique<ProgramFolderFixture>(); }
    void cleanup()
    {
        // acercaDe and progresoSigueElIdioma change the shared language, so it is reset before the
        // folder goes away.
        ActiveLanguage::instance().set(1);
        folder.reset();
    }

    void splash_data()
    {
        QTest::addColumn<bool>("imagen");
        QTest::newRow("with its picture") << true;
        QTest::newRow("picture missing") << false;
    }
    void splash()
    {
        QFETCH(bool, imagen);
        if (imagen)
            conImagen();
        // A QPointer is used because the test expects close to destroy the window. The pointer
        // turns null then, which QTRY_VERIFY waits for.
        QPointer<TFrmSplash> s = new TFrmSplash;
        s->show();
        QVERIFY(QTest::qWaitForWindowExposed(s));
        QCOMPARE(s->size(), QSize(359, 266));
        QVERIFY(s->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(s->windowFlags() & Qt::WindowStaysOnTopHint);
        // The picture is null exactly when no bitmap was copied.
        QCOMPARE(s->Image->pixmap().isNull(), !imagen);
        QCOMPARE(s->lbl_version->text(), QStringLiteral("(01.00.0001) "));
        QCOMPARE(s->lbl_program->text(), QStringLiteral("Menhirvista"));
        const QImage img = s->grab().toImage();
        // Its own picture at the top left, else the window colour.
        const QColor esquina = img.pixelColor(2, 2);
        if (imagen)
            QCOMPARE(esquina, QColor(150, 185, 235));
        else
            QCOMPARE(esquina, s->palette().color(QPalette::Window));
        // Off and on top again without moving.
        const QPoint donde = s->pos();
        // Turning stays-on-top off must keep the window visible and where it was.
        s->poner_encima(false);
        QVERIFY(!(s->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(s->isVisible());
        QCOMPARE(s->pos(), donde);
        s->poner_encima(true);
        QVERIFY(s->windowFlags() & Qt::WindowStaysOnTopHint);
        s->close();
        QTRY_VERIFY(s.isNull());
    }

    void acercaDe_data()
    {
        QTest::addColumn<int>("idioma");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("Escape") << 1 << true << u"Acerca de Menhirvista (01.00.0001) "_s;
        QTest::newRow("click on the picture, English") << 2 << false << u"About Menhirvista (01.00.0001) "_s;
    }
    void acercaDe()
    {
        QFETCH(int, idioma);
        QFETCH(bool, escape);
        QFETCH(QString, titulo);
        conImagen();
        ActiveLanguage::instance().set(idioma);
        QFont fuente(QStringLiteral("Verdana"), 11);
        TFrmAcercade a(QStringLiteral("(01.00.0001) "), fuente);
        QVERIFY(a.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(a.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(a.font().family(), fuente.family());
        // A zero-delay timer runs once exec's event loop has started. It checks the title and
        // size, then either presses Escape or clicks the picture; both must end the dialog as
        // Rejected.
        QTimer::singleShot(0, &a, [&] {
            QCOMPARE(a.windowTitle(), titulo);
            QCOMPARE(a.size(), QSize(359, 266));
            if (escape)
                QTest::keyClick(&a, Qt::Key_Escape);
            else
                QTest::mouseClick(a.Image, Qt::LeftButton, {}, QPoint(100, 40));
        });
        // If neither close works, this ends the loop after 3000 ms with 77. The comparison then
        // fails instead of hanging.
        QTimer::singleShot(3000, &a, [&] { a.done(77); });
        QCOMPARE(a.exec(), int(QDialog::Rejected));
    }

    void progresoSigueElIdioma()
    {
        TFrmprogress p;
        QVERIFY(p.windowFlags() & Qt::Tool);
        QVERIFY(!(p.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(p.Label1->text(), QStringLiteral("Espere un momento, por favor..."));
        QCOMPARE(p.Label2->text(), QStringLiteral("Actualizando datos"));
        QCOMPARE(p.ProgressBar->maximum(), 100);
        // Changing the shared language must retranslate Label2 on a window that is already built.
        ActiveLanguage::instance().set(2);
        QCOMPARE(p.Label2->text(), QStringLiteral("Updating data"));
    }
};

QTEST_MAIN(TestPresentacion)
#include "test_presentacion.moc"
