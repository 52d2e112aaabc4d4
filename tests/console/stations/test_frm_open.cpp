/*
 * Drives the TFrmOpen dialog the way an operator would, on a SalaAsistente room that init builds
 * fresh and cleanup drops. Each test first picks the stations for an action, then sets the mode
 * and shows the window. It then presses keys or keypad buttons, checking the labels against the
 * FrmOpen language texts and the room's state through describir. The first test walks a prepaid
 * open from choosing the way, through confirming stations and typing a time, to accepting. The
 * second shows an error that only Escape closes.
 */
#include "SalaAsistente.h"

#include "LanguageFile.h"
#include "Uclient2.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// The action wizard's window, driven as an operator drives it: mouse on the keypad, keyboard.
class TestFrmOpen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaAsistente> sala;
    // Expected labels are read from this language file, so the tests follow its texts rather than
    // fixed strings.
    LanguageFile textos;

    QPushButton *boton(TFrmOpen &w, const char *nombre)
    {
        return w.findChild<QPushButton *>(QLatin1String(nombre));
    }

    // On a missing button QVERIFY2 records the failure and returns from this helper only; the
    // caller's next checks still run.
    void pulsar(TFrmOpen &w, const char *nombre)
    {
        QPushButton *b = boton(w, nombre);
        QVERIFY2(b, nombre);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // A cell with no item gives an empty string, so a comparison fails instead of dereferencing
    // null.
    QString celda(TFrmOpen &w, int fila, int columna)
    {
        const QTableWidgetItem *item = w.StringGrid->item(fila, columna);
        return item ? item->text() : QString();
    }

private slots:
    // A new room per test keeps changes such as station 3 set busy from reaching the next test.
    void init()
    {
        sala = std::make_unique<SalaAsistente>();
        QString error;
        QVERIFY2(sala->preparar(&error), qPrintable(error));
        textos = LanguageFile(QStringLiteral("FrmOpen"));
        QVERIFY(textos.isLoaded());
    }

    void cleanup() { sala.reset(); }

    void openPrepaidFor45MinutesOnTwoStations()
    {
        bool preguntado = false;
        // The callback flags the flag if the dialog ever asks; the test ends by checking it never
        // did.
        TFrmOpen w(*sala->acciones, [&preguntado](int) { return preguntado = true; }, {});
        QCOMPARE(sala->elegir(TAccionesPuesto::Accion::Abrir, {7, 3}), 2);
        w.setModo(TFrmOpen::Modo::Abrir);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), QSize(508, 146));
        QCOMPARE(w.LabelTop->text(), textos.text(QStringLiteral("Modo")));
        QCOMPARE(celda(w, 1, 0), textos.text(QStringLiteral("Modo1")));
        QCOMPARE(w.StringGrid->currentRow(), 0);

        // Down moves the grid's row; Intro on the keypad takes the prepaid way.
        QTest::keyClick(&w, Qt::Key_Down);
        QCOMPARE(w.StringGrid->currentRow(), 1);
        pulsar(w, "T_Intro");
        QCOMPARE(w.asistente().paso, 1);
        QCOMPARE(w.LabelTop->text(), textos.text(QStringLiteral("Confirmar_Ps")));
        QCOMPARE(celda(w, 0, 0), QStringLiteral("3, 7"));

        QTest::keyClick(w.StringGrid, Qt::Key_Return);
        QCOMPARE(w.asistente().paso, 2);
        QVERIFY(!w.StringGrid->isVisible());
        QCOMPARE(w.Lbl_aux->text(), QStringLiteral("0:00:00"));
        QTest::keyClicks(&w, QStringLiteral("45"));
        QCOMPARE(w.Lbl_aux->text(), QStringLiteral("0:45:00"));
        // Deleting the last digit of "45" leaves 4 minutes, shown as 0:04:00; the point and 5 then
        // bring back 0:45:00.
        pulsar(w, "T_supr");
        QCOMPARE(w.Lbl_aux->text(), QStringLiteral("0:04:00"));
        pulsar(w, "T_punto");
        pulsar(w, "T5");
        QCOMPARE(w.Lbl_aux->text(), QStringLiteral("0:45:00"));

        QTest::keyClick(&w, Qt::Key_Enter);
        QCOMPARE(w.asistente().paso, 3);
        QVERIFY(w.StringGrid->isVisible());
        QCOMPARE(w.StringGrid->rowCount(), 3);
        QCOMPARE(celda(w, 0, 0), textos.text(QStringLiteral("Puesto")));
        QCOMPARE(celda(w, 2, 0), QStringLiteral("7"));
        QCOMPARE(celda(w, 2, 1), QStringLiteral("0:45:00"));
        QVERIFY(sala->describir().startsWith(QLatin1String("3:0, 7:0")));

        // A double click on the grid is Intro: the use opens and the window closes accepted.
        const QRect fila = w.StringGrid->visualItemRect(w.StringGrid->item(1, 0));
        // The single click makes the row current before the double click acts on it.
        QTest::mouseClick(w.StringGrid->viewport(), Qt::LeftButton, {}, fila.center());
        QTest::mouseDClick(w.StringGrid->viewport(), Qt::LeftButton, {}, fila.center());
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // Both chosen stations now show 2 with 2700 s, which is 45 × 60; station 12 is untouched.
        QCOMPARE(sala->describir(), QStringLiteral("3:2+2700s, 7:2+2700s, 12:0"));
        QVERIFY(!preguntado);
    }

    void noStationTakesOnlyEscape()
    {
        // With station 3 busy, elegir finds no station for Abrir and returns 0.
        sala->puesto(3)->estado_puesto = OCUPADO;
        TFrmOpen w(*sala->acciones, [](int) { return true; }, {});
        QCOMPARE(sala->elegir(TAccionesPuesto::Accion::Abrir, {3}), 0);
        w.setModo(TFrmOpen::Modo::Abrir);
        w.mostrar_error(5);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.LabelTop->text(), textos.text(QStringLiteral("Error5")));
        QVERIFY(!w.StringGrid->isVisible());
        QTest::keyClick(&w, Qt::Key_Return);
        pulsar(w, "T_atras");
        QVERIFY(w.isVisible());
        QCOMPARE(w.LabelTop->text(), textos.text(QStringLiteral("Error5")));
        QTest::keyClick(&w, Qt::Key_Escape);
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestFrmOpen)
#include "test_frm_open.moc"
