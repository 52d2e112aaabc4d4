/*
 * Drives three catalog editors, for time limits, bonus packs and copy packs, through their OK
 * checks and through their opener functions. Each data-driven test fills the fields from a row and
 * calls BtnAceptarClick. It then expects either no message box and an accepted result, or exactly
 * one box with the row's text key and focus on the row's field. The bonus and copy tests seed a
 * fresh database with existing rows, so that clashes by case, accents, quotes and wildcards can be
 * tried; the limit test needs no database. The last two tests open editors through editar_bono,
 * editar_copia and editar_limite with a queued answer, and check that the limit editor's page
 * captions fit.
 */
#include "BoxRecorder.h"
#include "ConnectedDatabase.h"
#include "ModalAnswer.h"
#include "ProgramFolderFixture.h"

#include "Unbonos.h"
#include "UnCopias.h"
#include "Untarfija.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Limits are held in minutes, e.g. hm(12, 15) = 735.
int hm(int horas, int minutos)
{
    return horas * 60 + minutos;
}

} // namespace

class TestEditoresCatalogo : public QObject
{
    Q_OBJECT

private slots:
    void limite_data();
    void limite();
    void bono_data();
    void bono();
    void copia_data();
    void copia();
    void abridores();
    void limite_con_sus_paginas_enteras();
};

void TestEditoresCatalogo::limite_data()
{
    // Columns give the month, week, Monday and Sunday limits, the description, the expected
    // message key (empty means accepted) and the field expected to get focus.
    QTest::addColumn<int>("mes");
    QTest::addColumn<int>("semana");
    QTest::addColumn<int>("lunes");
    QTest::addColumn<int>("domingo");
    QTest::addColumn<QString>("des");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("foco");

    // A day limit equal to the month's, 600 against 600, is refused, while the zero-month rows let
    // day and week limits through.
    QTest::newRow("day equal to month") << hm(10, 0) << 0 << hm(10, 0) << 0 << "x" << "dia1" << "Spin_h_m";
    QTest::newRow("minutes do not count") << hm(10, 30) << 0 << hm(9, 59) << 0 << "x" << "" << "";
    QTest::newRow("no month, no week") << 0 << 0 << hm(23, 0) << hm(23, 59) << "x" << "" << "";
    QTest::newRow("no month, a week") << 0 << hm(20, 0) << 0 << 0 << "x" << "" << "";
    // A week limit equal to the month's, or 20:59 against 20:00, is refused with "semana".
    QTest::newRow("week equal to month") << hm(20, 0) << hm(20, 0) << 0 << 0 << "x" << "semana" << "Spin_h_m";
    QTest::newRow("week hours equal, minutes above") << hm(20, 0) << hm(20, 59) << 0 << 0 << "x" << "semana" << "Spin_h_m";
    QTest::newRow("sunday equal to week") << 0 << hm(5, 0) << 0 << hm(5, 0) << "x" << "dia" << "Spin_h_s";
    // With every limit at 4:00 and a blank description, the day-against-month refusal wins;
    // without a month, day-against-week wins; the description is checked last.
    QTest::newRow("month before week before description") << hm(4, 0) << hm(4, 0) << hm(4, 0) << 0 << " " << "dia1" << "Spin_h_m";
    QTest::newRow("week before description") << 0 << hm(4, 0) << hm(4, 0) << 0 << " " << "dia" << "Spin_h_s";
    // Three blanks count as an empty description.
    QTest::newRow("blank description") << 0 << 0 << 0 << 0 << "   " << "des" << "Edit1";
}

// Each refusal shows its key with the exclamation icon, brings the global page to front for
// the hours checks and focuses the field to mend; the editor stays open.
void TestEditoresCatalogo::limite()
{
    QFETCH(int, mes);
    QFETCH(int, semana);
    QFETCH(int, lunes);
    QFETCH(int, domingo);
    QFETCH(QString, des);
    QFETCH(QString, clave);
    QFETCH(QString, foco);

    BoxRecorder cajas;
    Tfrmntarfija editor;
    TLimite limite;
    limite.des = des;
    limite.lim_men = mes;
    limite.lim_sem = semana;
    // Only Monday (index 0) and Sunday (index 6) are set; the other days stay as TLimite starts
    // them.
    limite.lim_dia[0] = lunes;
    limite.lim_dia[6] = domingo;
    limite.act_lim_dia = true;
    editor.poner(limite);
    // poner followed by leer must hand the Sunday limit back unchanged.
    QCOMPARE(editor.leer().lim_dia[6], domingo);
    editor.show();
    // Starting on the days page with focus on a day spin lets the test see that a refusal moves
    // both page and focus.
    editor.PageControl->setCurrentWidget(editor.TabDias);
    editor.Spin_h_d[3]->setFocus();
    editor.BtnAceptarClick();

    if (clave.isEmpty()) {
        QVERIFY(cajas.boxes.isEmpty());
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(cajas.boxes.size(), 1);
    QCOMPARE(cajas.boxes[0].icon, MessageBox::Icon::Warning);
    LanguageFile textos(QStringLiteral("frmntarfija"));
    QCOMPARE(cajas.boxes[0].text, textos.text(clave));
    QCOMPARE(cajas.boxes[0].caption, textos.text(QStringLiteral("Atencion")));
    QVERIFY(editor.isVisible());
    QCOMPARE(editor.focusWidget()->objectName(), foco);
    // Hours refusals must bring TabGlobales to front, while a description refusal leaves TabDias
    // in front.
    QCOMPARE(editor.PageControl->currentWidget(), foco == QLatin1String("Edit1") ? editor.TabDias : editor.TabGlobales);
}

void TestEditoresCatalogo::bono_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("descripcion");
    QTest::addColumn<int>("horas");
    QTest::addColumn<int>("minutos");
    QTest::addColumn<bool>("nuevo");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("foco");

    QTest::newRow("no code") << "" << "d" << 1 << 0 << true << "IntroducirCodigo" << "EditCodigo";
    QTest::newRow("no description") << "N1" << "" << 1 << 0 << true << "IntroducirDes" << "EditDescripcion";
    QTest::newRow("no time") << "N1" << "d" << 0 << 0 << true << "TiempoMayor" << "Spinhoras";
    // One minute of time, 0:01, is enough to pass the time check.
    QTest::newRow("one minute") << "N1" << "d" << 0 << 1 << true << "" << "";
    // Clashes are matched without regard to case, also for accented letters: "abc" hits ABC and,
    // below, "ñu" hits ÑU.
    QTest::newRow("code in other case") << "abc" << "Nueva" << 1 << 0 << true << "CodigoExiste" << "EditCodigo";
    QTest::newRow("description in other case") << "N1" << "UNA HORA" << 1 << 0 << true << "DescripcionExist"
                                               << "EditDescripcion";
    // With a clashing code (ABC) and another row's description (Dos horas), the code refusal is
    // the one reported.
    QTest::newRow("first row decides") << "ABC" << "Dos horas" << 1 << 0 << true << "CodigoExiste" << "EditCodigo";
    QTest::newRow("accented letter case") << "ñu" << "Nueva" << 1 << 0 << true << "CodigoExiste" << "EditCodigo";
    // A code already held by a top-up in recargas is refused for a bonus.
    QTest::newRow("top-up code") << "r-7" << "Nueva" << 1 << 0 << true << "CodigoExiste" << "EditCodigo";
    // Quotes are taken literally: O'Brien passes, and o'neil hits O'Neil.
    QTest::newRow("quote is a character") << "O'Brien" << "it's new" << 1 << 0 << true << "" << "";
    QTest::newRow("existing quoted code") << "o'neil" << "Nueva" << 1 << 0 << true << "CodigoExiste" << "EditCodigo";
    // Matched as LIKE patterns, "A%" would hit ABC and "Un_ hora" would hit "Una hora"; both must
    // pass.
    QTest::newRow("wildcards are characters") << "A%" << "Un_ hora" << 1 << 0 << true << "" << "";
    // With code and description disabled, as for an existing row, no clash look-up is made, so ABC
    // and "Una hora" pass.
    QTest::newRow("modified row skips look-up") << "ABC" << "Una hora" << 1 << 0 << false << "" << "";
}

void TestEditoresCatalogo::bono()
{
    QFETCH(QString, codigo);
    QFETCH(QString, descripcion);
    QFETCH(int, horas);
    QFETCH(int, minutos);
    QFETCH(bool, nuevo);
    QFETCH(QString, clave);
    QFETCH(QString, foco);

    ConnectedDatabase bd;
    QVERIFY(bd.sql("INSERT INTO bonos (CODIGO, DESCRIPCION, PRECIO, tiempo_bono) VALUES "
                   "('ABC', 'Una hora', 0, 60), ('ÑU', 'Dos horas', 0, 120), ('O''Neil', 'Tres', 0, 180)"));
    QVERIFY(bd.sql("INSERT INTO recargas (CODIGO) VALUES ('R-7')"));
    BoxRecorder cajas;
    TFrmnbonos editor(bd.db());
    editor.EditCodigo->setText(codigo);
    editor.EditDescripcion->setText(descripcion);
    editor.Spinhoras->setValue(horas);
    editor.spinminutos->setValue(minutos);
    // Disabling code and description stands for editing an existing row, as the opener does when
    // the row is not new.
    editor.EditCodigo->setEnabled(nuevo);
    editor.EditDescripcion->setEnabled(nuevo);
    editor.show();
    editor.BtnAceptarClick();

    if (clave.isEmpty()) {
        QVERIFY(cajas.boxes.isEmpty());
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(cajas.boxes.size(), 1);
    // Bonus refusals carry the information icon, unlike the warning icon of the limit editor.
    QCOMPARE(cajas.boxes[0].icon, MessageBox::Icon::Information);
    QCOMPARE(cajas.boxes[0].text, LanguageFile(QStringLiteral("Frmnbonos")).text(clave));
    QVERIFY(editor.isVisible());
    QCOMPARE(editor.focusWidget()->objectName(), foco);
}

void TestEditoresCatalogo::copia_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("descripcion");
    QTest::addColumn<int>("copias");
    QTest::addColumn<bool>("nuevo");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("foco");

    QTest::newRow("no code") << "" << "d" << 5 << true << "IntroducirCodigo" << "EditCodigo";
    QTest::newRow("no description") << "P2" << "" << 5 << true << "IntroducirDes" << "EditDescripcion";
    QTest::newRow("no copies") << "P2" << "Otra" << 0 << true << "CopiasMayor" << "DBEditCopias";
    // A zero copy count is refused even for an existing row, whose clash look-up is skipped.
    QTest::newRow("no copies in a modified row") << "P1" << "Pack de diez" << 0 << false << "CopiasMayor"
                                                 << "DBEditCopias";
    QTest::newRow("description before copies") << "P2" << "" << 0 << true << "IntroducirDes" << "EditDescripcion";
    QTest::newRow("code in other case") << "p1" << "Otra" << 5 << true << "CodigoExiste" << "EditCodigo";
    QTest::newRow("description in other case") << "P2" << "PACK DE DIEZ" << 5 << true << "DescripcionExist"
                                               << "EditDescripcion";
    // Unlike bonuses, copy packs accept a code held by a top-up.
    QTest::newRow("top-up codes do not count") << "R-7" << "Otra" << 5 << true << "" << "";
    QTest::newRow("quote is a character") << "P'2" << "Pack 'b'" << 1 << true << "" << "";
    QTest::newRow("modified row skips look-up") << "P1" << "Pack de diez" << 5 << false << "" << "";
}

void TestEditoresCatalogo::copia()
{
    QFETCH(QString, codigo);
    QFETCH(QString, descripcion);
    QFETCH(int, copias);
    QFETCH(bool, nuevo);
    QFETCH(QString, clave);
    QFETCH(QString, foco);

    ConnectedDatabase bd;
    QVERIFY(bd.sql("INSERT INTO copias (CODIGO, DESCRIPCION, NUM_COPIAS) VALUES ('P1', 'Pack de diez', 10)"));
    QVERIFY(bd.sql("INSERT INTO recargas (CODIGO) VALUES ('R-7')"));
    BoxRecorder cajas;
    TFrmnCopias editor(bd.db());
    editor.EditCodigo->setText(codigo);
    editor.EditDescripcion->setText(descripcion);
    editor.DBEditCopias->setValue(copias);
    editor.EditCodigo->setEnabled(nuevo);
    editor.EditDescripcion->setEnabled(nuevo);
    editor.show();
    editor.BtnAceptarClick();

    if (clave.isEmpty()) {
        QVERIFY(cajas.boxes.isEmpty());
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(cajas.boxes.size(), 1);
    QCOMPARE(cajas.boxes[0].text, LanguageFile(QStringLiteral("FrmnCopias")).text(clave));
    // For copy refusals only the text and the focused field are checked.
    QCOMPARE(editor.focusWidget()->objectName(), foco);
}

// The openers preset the fields, enable code and description for a new row only, and read
// the fields back on OK; Cancel leaves the row as it was.
void TestEditoresCatalogo::abridores()
{
    ConnectedDatabase bd;
    // 90 minutes of bonus time shows as 1 h 30 min; raising the hours to 2 reads back as 2*60+30 =
    // 150.
    TBono bono{QStringLiteral("B1"), QStringLiteral("Una hora"), 0, 90, {}};
    answerNextModal<TFrmnbonos>([](TFrmnbonos *e) {
        QVERIFY(!e->EditCodigo->isEnabled());
        QVERIFY(!e->EditDescripcion->isEnabled());
        QCOMPARE(e->Spinhoras->value(), 1);
        QCOMPARE(e->spinminutos->value(), 30);
        e->Spinhoras->setValue(2);
        e->BtnAceptarClick();
    });
    // false opens an existing row, so code and description are disabled; the opener returns true
    // on OK.
    QVERIFY(editar_bono(nullptr, bd.db(), bono, false));
    QCOMPARE(bono.tiempo_bono, 150);

    TCopia copia;
    answerNextModal<TFrmnCopias>([](TFrmnCopias *e) {
        QVERIFY(e->EditCodigo->isEnabled());
        e->EditCodigo->setText(QStringLiteral("P9"));
        e->EditDescripcion->setText(QStringLiteral("Nueve"));
        e->DBEditCopias->setValue(9);
        e->BtnAceptarClick();
    });
    // true opens a new row with the code enabled, and OK copies the fields back into copia.
    QVERIFY(editar_copia(nullptr, bd.db(), copia, true));
    QCOMPARE(copia.CODIGO, QStringLiteral("P9"));
    QCOMPARE(copia.NUM_COPIAS, 9);

    TLimite limite;
    limite.des = QStringLiteral("Tarde");
    limite.lim_sem = hm(12, 15);
    // A rejected editor makes the opener return false, and the day 2 limit stays 0.
    answerNextModal<Tfrmntarfija>([](Tfrmntarfija *e) {
        QCOMPARE(e->focusWidget(), e->Edit1);
        e->Spin_m_d[2]->setValue(45);
        e->reject();
    });
    QVERIFY(!editar_limite(nullptr, limite));
    QCOMPARE(limite.lim_dia[2], 0);
    // Limits appear as hours and minutes: the weekly 735 shows as 12 and 15, and day 2 set to 3:45
    // reads back as 225 with the week untouched.
    answerNextModal<Tfrmntarfija>([](Tfrmntarfija *e) {
        QCOMPARE(e->Spin_h_s->value(), 12);
        QCOMPARE(e->Spin_m_s->value(), 15);
        e->Spin_h_d[2]->setValue(3);
        e->Spin_m_d[2]->setValue(45);
        e->BtnAceptarClick();
    });
    QVERIFY(editar_limite(nullptr, limite));
    QCOMPARE(limite.lim_dia[2], hm(3, 45));
    QCOMPARE(limite.lim_sem, hm(12, 15));
}

// The time-limit editor opens wide enough for both page captions, whole, in the main window's
// font ("Límites por día" was cut).
void TestEditoresCatalogo::limite_con_sus_paginas_enteras()
{
    ProgramFolderFixture carpeta;   // the real captions, from the language files
    QWidget principal;
    QFont fuente = principal.font();
    fuente.setPointSize(13);
    // A 13-point font on the parent widens the captions; this widget is the parent given to
    // editar_limite.
    principal.setFont(fuente);
    TLimite limite;
    bool visto = false;
    answerNextModal<Tfrmntarfija>([&visto](Tfrmntarfija *e) {
        visto = true;
        const QTabBar *pestanas = e->PageControl->tabBar();
        QCOMPARE(pestanas->count(), 2);
        QCOMPARE(pestanas->tabText(1), QStringLiteral("Límites por día"));
        // As it opens, then as small as its layout lets it be (a small screen, a window manager).
        for (int vez = 0; vez < 2; ++vez) {
            if (vez == 1) {
                // processEvents lets the resize reach the tab bar before its width is read.
                e->resize(e->minimumSizeHint());
                QCoreApplication::processEvents();
            }
            // The bar has room for every tab at its natural width, and shows each whole.
            QVERIFY2(pestanas->width() >= pestanas->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 < %2").arg(pestanas->width()).arg(pestanas->sizeHint().width())));
            // Each tab's right edge must lie inside the bar, e.g. a bar 300 wide needs right() at
            // most 299.
            for (int i = 0; i < pestanas->count(); ++i)
                QVERIFY2(pestanas->tabRect(i).right() < pestanas->width(), qPrintable(pestanas->tabText(i)));
        }
        e->reject();
    });
    // The answer rejects, so the opener returns false; visto proves the answer ran at all.
    QVERIFY(!editar_limite(&principal, limite));
    QVERIFY(visto);
}

QTEST_MAIN(TestEditoresCatalogo)
#include "test_editores_catalogo.moc"
