// The access schedule editor's window over a keyed database: the day shown, adding with the
// end test, modifying, deleting, copy and paste, and the name check.
#include "BoxRecorder.h"
#include "ConnectedDatabase.h"
#include "ModalAnswer.h"
#include "SalaEnRed.h"

#include "UFrmRates.h"
#include "UFrmnRate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

namespace {

QString fila(TFrmRates &e, int i)
{
    const QTreeWidgetItem *item = e.PTListView_P8->topLevelItem(i);
    return item ? item->text(0) + QLatin1Char('-') + item->text(1) + QLatin1Char(' ') + item->text(2) : QString();
}

// Adds a band through the band window; the window's boxes are left to the caller's recorder.
void anadir(TFrmRates &e, const QTime &fin, int acceso, bool *seguia_abierta = nullptr)
{
    answerNextModal<TFrmnRate>([=](TFrmnRate *d) {
        QVERIFY(d->Label_Fin->isVisibleTo(d));
        QVERIFY(!d->DateTimePicker1->isVisibleTo(d));
        QCOMPARE(d->DateTimePicker2->time(), QTime(0, 0));
        d->DateTimePicker2->setTime(fin);
        d->cmb_options->setCurrentIndex(acceso);
        d->BtnAceptarClick();
        if (seguia_abierta)
            *seguia_abierta = d->isVisible();
        if (d->isVisible())
            d->reject();
    });
    e.anadir();
}

} // namespace

class TestEditorEsquema : public QObject
{
    Q_OBJECT

private slots:
    void recorrido();
    void bandas_del_editor_en_el_login();
};

void TestEditorEsquema::recorrido()
{
    ManualClock reloj{QDateTime(QDate(2026, 12, 16), QTime(10, 0))};   // a Wednesday
    Clock::set(&reloj);
    ConnectedDatabase bd;
    BoxRecorder cajas;
    const LanguageFile textos(QStringLiteral("FrmRates"));
    const QString si = textos.text(QStringLiteral("Si"));
    const QString no = textos.text(QStringLiteral("No"));
    TFrmRates e(bd.db(), 7);
    e.show();
    QCOMPARE(e.TabDays->currentIndex(), 2);
    QCOMPARE(e.TabDays->tabText(6), textos.text(QStringLiteral("day_6")));
    QVERIFY(!e.BtnPegar->isEnabled());
    QCOMPARE(e.focusWidget(), e.Edit_esquema);

    // On an empty day a band ending at 08:00 becomes one whole-day row, 08:00 to 08:00, and access
    // index 1 shows as the "No" text.
    anadir(e, QTime(8, 0), 1);
    QCOMPARE(fila(e, 0), QStringLiteral("08:00:00-08:00:00 ") + no);
    // Adding 20:00 splits that row: 08:00-20:00 takes the new access (index 0, shown as "Si"),
    // while 20:00-08:00 keeps the old one.
    anadir(e, QTime(20, 0), 0);
    QCOMPARE(fila(e, 0), QStringLiteral("20:00:00-08:00:00 ") + no);
    QCOMPARE(fila(e, 1), QStringLiteral("08:00:00-20:00:00 ") + si);

    bool abierta = false;
    // 08:00 is already a boundary of the day, so the band window stays open with one box carrying
    // the "Hora" text, and no row is added.
    anadir(e, QTime(8, 0), 0, &abierta);
    QVERIFY(abierta);
    QCOMPARE(cajas.boxes.size(), 1);
    QCOMPARE(cajas.boxes[0].text, LanguageFile(QStringLiteral("FrmnRate")).text(QStringLiteral("Hora")));
    QCOMPARE(e.PTListView_P8->topLevelItemCount(), 2);

    // Copy Wednesday, paste onto Friday; pasting onto Wednesday itself changes nothing.
    e.BtnCopiar->click();
    QVERIFY(e.BtnPegar->isEnabled());
    e.BtnPegar->click();
    QCOMPARE(e.PTListView_P8->topLevelItemCount(), 2);
    e.TabDays->setCurrentIndex(4);
    // Friday, tab 4, starts empty; its single band is accepted, and the paste then replaces it
    // with Wednesday's two rows.
    QCOMPARE(e.PTListView_P8->topLevelItemCount(), 0);
    anadir(e, QTime(8, 0), 0, &abierta);
    QVERIFY(!abierta);
    e.BtnPegar->click();
    QCOMPARE(fila(e, 0), QStringLiteral("20:00:00-08:00:00 ") + no);
    QCOMPARE(fila(e, 1), QStringLiteral("08:00:00-20:00:00 ") + si);
    // Rows reach the table before the editor's OK: two for Wednesday and two for Friday, with
    // nothing left of the Friday band the paste replaced.
    QCOMPARE(bd.valor("SELECT COUNT(*) FROM franjas WHERE id_esq = 7").toInt(), 4);

    // Modify changes the access only; nothing happens without a selection.
    e.PTListView_P8->clearSelection();
    // No answer is queued here, because no selection opens no window.
    e.modificar();
    e.PTListView_P8->setCurrentItem(e.PTListView_P8->topLevelItem(0));
    // Modify mode hides the end label, locks the end picker and shows the selected row's start
    // (20:00) and its access.
    answerNextModal<TFrmnRate>([](TFrmnRate *d) {
        QVERIFY(!d->Label_Fin->isVisibleTo(d));
        QVERIFY(!d->DateTimePicker2->isEnabled());
        QCOMPARE(d->DateTimePicker1->time(), QTime(20, 0));
        QCOMPARE(d->cmb_options->currentIndex(), 1);
        d->cmb_options->setCurrentIndex(0);
        d->BtnAceptarClick();
    });
    e.modificar();
    QCOMPARE(fila(e, 0), QStringLiteral("20:00:00-08:00:00 ") + si);

    // Delete without confirmation, and the day is chained again.
    e.PTListView_P8->setCurrentItem(e.PTListView_P8->topLevelItem(1));
    // Removing 08:00-20:00 leaves 20:00-08:00, which then spans the whole day as 08:00-08:00 and
    // keeps its own access, "Si".
    e.BtnBorrar->click();
    QCOMPARE(e.PTListView_P8->topLevelItemCount(), 1);
    QCOMPARE(fila(e, 0), QStringLiteral("08:00:00-08:00:00 ") + si);

    // A name of blanks is refused.
    cajas.boxes.clear();
    e.Edit_esquema->setText(QStringLiteral("   "));
    e.findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click();
    QCOMPARE(cajas.boxes.size(), 1);
    QCOMPARE(cajas.boxes[0].text, textos.text(QStringLiteral("error_esquema")));
    QCOMPARE(cajas.boxes[0].icon, MessageBox::Icon::Warning);
    QVERIFY(e.isVisible());
    e.Edit_esquema->setText(QStringLiteral("Tardes"));
    e.findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click();
    // A name that is not blank closes the window as accepted.
    QCOMPARE(e.result(), int(QDialog::Accepted));
    // Clears the fixed clock set at the start.
    Clock::set(nullptr);
}

// The bands the editor writes decide a station's login: inside the allowed band the agent
// gets its account's use, outside it the refusal 4.
void TestEditorEsquema::bandas_del_editor_en_el_login()
{
    SalaEnRed red;   // Wednesday 10:00
    BoxRecorder cajas;
    // Two stations by address and schema 7, whose bands the editor writes; both accounts use it
    // and are dated today.
    QVERIFY(red.sql("INSERT INTO puestos (npuesto, ip) VALUES (1, '127.0.0.1'), (2, '127.0.0.2')"));
    QVERIFY(red.sql("INSERT INTO esquemas (ID_ESQ, NOM) VALUES (7, 'dia')"));
    for (const char *login : {"alba", "beto"})
        QVERIFY(red.sql("INSERT INTO cuentas (Login, Pass, Tipo, Alta, Ultima, ID_ESQUEMA) VALUES (?, 'x', '1', ?, ?, 7)",
                        {QString::fromLatin1(login), DayNumber::fromDate(red.reloj.today()),
                         DayNumber::fromDate(red.reloj.today())}));
    {
        // The block ends the editor's life before its rows are counted and the server starts.
        TFrmRates e(red.db(), 7);
        e.show();
        anadir(e, QTime(8, 0), 1);
        anadir(e, QTime(20, 0), 0);   // 08:00-20:00 allowed, 20:00-08:00 not
        e.Edit_esquema->setText(QStringLiteral("dia"));
        e.findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click();
        QCOMPARE(e.result(), int(QDialog::Accepted));
    }
    // Wednesday is stored as day 2, matching tab 2 in the editor.
    QCOMPARE(red.valor("SELECT COUNT(*) FROM franjas WHERE id_esq = 7 AND dia = 2").toInt(), 2);
    QVERIFY(red.arrancar());

    FakeAgent *a1 = red.agente(1);
    QVERIFY(a1);
    // A login at 10:00 falls inside the allowed band and binds alba to station 1.
    QCOMPARE(red.enviar(*a1, "127.0.0.1\t127.0.0.1\tCLI\talba\tx"), red.puesto(1));
    // Once the tick has taken the use up: ten hours left until the band ends at 20:00.
    red.segundos(0);
    const QByteArray esperado("PING\tPREPAGO\t0\t10:00:00\t0\talba\tx\t0\t0123456789\t0");
    QByteArray ping;
    // Earlier PINGs can arrive before the tick; up to five are read until one carries the expected
    // ten hours.
    for (int i = 0; i < 5 && ping != esperado; ++i)
        ping = SalaEnRed::esperar(*a1, "PING\tPREPAGO\t");
    QCOMPARE(ping, esperado);

    red.reloj.advance(11 * 3600 * 1000);   // 21:00
    FakeAgent *a2 = red.agente(2);
    QVERIFY(a2);
    QCOMPARE(red.enviar(*a2, "127.0.0.2\t127.0.0.2\tCLI\tbeto\tx"), red.puesto(2));
    // At 21:00 beto is in the refused band: he gets refusal 4, and station 2 keeps no session
    // account.
    QCOMPARE(SalaEnRed::esperar(*a2, "NOCLI\t"), QByteArray("NOCLI\t4"));
    QCOMPARE(red.puesto(2)->cuenta_sesion, QString());
}

QTEST_MAIN(TestEditorEsquema)
#include "test_editor_esquema.moc"
