// The access schedule editor's window over a keyed database: the day shown, adding with the
// end test, modifying, deleting, copy and paste, and the name check.
#include "BoxRecorder.h"
#include "ConnectedDatabase.h"
#include "ModalAnswer.h"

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

    anadir(e, QTime(8, 0), 1);
    QCOMPARE(fila(e, 0), QStringLiteral("08:00:00-08:00:00 ") + no);
    anadir(e, QTime(20, 0), 0);
    QCOMPARE(fila(e, 0), QStringLiteral("20:00:00-08:00:00 ") + no);
    QCOMPARE(fila(e, 1), QStringLiteral("08:00:00-20:00:00 ") + si);

    bool abierta = false;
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
    QCOMPARE(e.PTListView_P8->topLevelItemCount(), 0);
    anadir(e, QTime(8, 0), 0, &abierta);
    QVERIFY(!abierta);
    e.BtnPegar->click();
    QCOMPARE(fila(e, 0), QStringLiteral("20:00:00-08:00:00 ") + no);
    QCOMPARE(fila(e, 1), QStringLiteral("08:00:00-20:00:00 ") + si);
    QCOMPARE(bd.valor("SELECT COUNT(*) FROM franjas WHERE id_esq = 7").toInt(), 4);

    // Modify changes the access only; nothing happens without a selection.
    e.PTListView_P8->clearSelection();
    e.modificar();
    e.PTListView_P8->setCurrentItem(e.PTListView_P8->topLevelItem(0));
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
    QCOMPARE(e.result(), int(QDialog::Accepted));
    Clock::set(nullptr);
}

QTEST_MAIN(TestEditorEsquema)
#include "test_editor_esquema.moc"
