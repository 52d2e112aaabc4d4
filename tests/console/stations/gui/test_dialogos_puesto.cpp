// The volume and swap dialogs over a room with fake agents, on a real X display of their own;
// their pictures go to MV_SCREENSHOT_DIR (the temporary folder by default).
#include "Capturas.h"
#include "PantallaXvfb.h"
#include "SalaEnRed.h"

#include "UFrmIntercPuestos.h"
#include "UFrmVol.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

namespace {


} // namespace

class TestDialogosPuesto : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;

private slots:
    void initTestCase()
    {
        MV_REQUIERE_PANTALLA();
    }

    void init()
    {
        s = std::make_unique<SalaEnRed>();
        for (int n : {1, 2, 3, 4})
            QVERIFY(s->puesto_en_bd(n, QStringLiteral("127.0.0.%1").arg(n), n == 2 ? 22 : 11, n == 2 ? QStringLiteral("ana") : QString()));
        QVERIFY(s->arrancar(SalaEnRed::arranque_de_prueba()));
    }
    void cleanup() { s.reset(); }

    void volumeShowsThousandsAndSendsTheLastApplied()
    {
        FakeAgent *a = s->agente(1);
        QVERIFY(a && a->sendPayload("MSG\t") && a->waitForTexts(1));
        TFrmVol vol(*s->acciones, 1, 0);
        vol.show();
        QVERIFY(QTest::qWaitForWindowExposed(&vol));
        vol.TrackBar->setValue(5000);
        QCOMPARE(vol.LCD->texto(), QStringLiteral("05"));
        QVERIFY(capturar(&vol, QStringLiteral("volumen-05")));
        QTest::keyClick(vol.TrackBar, Qt::Key_Up);
        QCOMPARE(vol.TrackBar->value(), 6000);
        vol.TrackBar->setValue(vol.TrackBar->maximum());
        QCOMPARE(vol.LCD->texto(), QStringLiteral("65"));
        QVERIFY(capturar(&vol, QStringLiteral("volumen-65")));
        vol.TrackBar->setValue(12345);   // whole steps only
        QCOMPARE(vol.TrackBar->value(), 12000);

        // Two applies before the station's next send: only the last goes on the wire.
        a->clearTexts();
        vol.TrackBar->setValue(10000);
        vol.BtnAplicar->click();
        vol.TrackBar->setValue(20000);
        vol.BtnAplicar->click();
        QVERIFY(vol.isVisible());   // Apply leaves it open
        QCOMPARE(SalaEnRed::esperar(*a, "VOL"), QByteArray("VOL\t20000"));
        for (const QByteArray &t : a->texts())
            QVERIFY2(t != "VOL\t10000", t.constData());

        QTest::keyClick(&vol, Qt::Key_Escape);
        QVERIFY(!vol.isVisible());
    }

    void swapListsTheTargets()
    {
        const QList<qint32> destinos = s->acciones->destinos_intercambio(2);
        QCOMPARE(destinos, (QList<qint32>{1, 3, 4}));
        TFrmIntercPuestos d(2, destinos);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QApplication::setActiveWindow(&d);
        QCOMPARE(d.ComboBox2->count(), 3);
        QCOMPARE(d.ComboBox2->itemText(1), QStringLiteral("3"));
        QTRY_COMPARE(QApplication::focusWidget(), d.ComboBox2);
        d.ComboBox2->setCurrentIndex(2);
        QCOMPARE(d.destino(), 4);
        QVERIFY(d.lbl_msg->text().contains(QStringLiteral("2")));
        QVERIFY(capturar(&d, QStringLiteral("intercambio")));
        // The list open: the targets as the operator sees them.
        d.ComboBox2->showPopup();
        QWidget *lista = d.ComboBox2->view()->window();
        QVERIFY(QTest::qWaitForWindowExposed(lista));
        QCOMPARE(d.ComboBox2->view()->model()->rowCount(), 3);
        d.repaint();
        lista->repaint();
        QVERIFY(guardar_captura(imagen_en_pantalla(d.screen(), d.geometry().united(lista->geometry())),
                                QStringLiteral("intercambio-destinos")));
        d.ComboBox2->hidePopup();
    }

    // From station 1 the first target, 2, is in use: the dialog offers the first free one.
    void swapOffersAFreeStationFirst()
    {
        QList<qint32> libres;
        const QList<qint32> destinos = s->acciones->destinos_intercambio(1, &libres);
        QCOMPARE(destinos, (QList<qint32>{2, 3, 4}));
        QCOMPARE(libres, (QList<qint32>{3, 4}));
        TFrmIntercPuestos d(1, destinos, nullptr, libres);
        QCOMPARE(d.destino(), 3);
        QCOMPARE(d.ComboBox2->count(), 3);
        // Every target in use: the first.
        TFrmIntercPuestos ocupados(1, destinos, nullptr, {});
        QCOMPARE(ocupados.destino(), 2);
    }
};

MV_MAIN_XVFB(TestDialogosPuesto)
#include "test_dialogos_puesto.moc"
