// The station editor window: typing the address and the MAC, the level names, and a fault shown
// with its icon and the focus on its field.
#include "SalaEnRed.h"

#include "MessageBox.h"
#include "Unpuestos.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Each key goes where the focus is at that moment, as on a keyboard.
void teclear(const QString &texto)
{
    for (const QChar c : texto)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

} // namespace

class TestEditorPuesto : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;
    QList<MessageBox::Shown> cajas;

private slots:
    void init()
    {
        s = std::make_unique<SalaEnRed>();
        QVERIFY(s->puesto_en_bd(1, QStringLiteral("127.0.0.1")));
        QVERIFY(s->arrancar());
        cajas.clear();
        MessageBox::setAnswerer([this](const MessageBox::Shown &c) {
            cajas << c;
            return QMessageBox::Ok;
        });
    }
    void cleanup()
    {
        MessageBox::setAnswerer({});
        s.reset();
    }

    void typingMovesThroughTheParts()
    {
        TFrmnpuestos e(*s->consola, s->datos, true, false);
        e.show();
        QApplication::setActiveWindow(&e);
        QVERIFY(QTest::qWaitForWindowActive(&e));
        QVERIFY(!e.BtnWol->isEnabled());
        QCOMPARE(e.ComboBoxNivel->itemText(0), LanguageFile(QStringLiteral("frmopciones")).text(QStringLiteral("Level_Pre")));
        QCOMPARE(e.ComboBoxNivel->count(), 5);
        e.DBEditIp[0]->setFocus();
        teclear(QStringLiteral("192.168.1.20"));
        QStringList partes;
        for (QLineEdit *p : e.DBEditIp)
            partes << p->text();
        QCOMPARE(partes.join(QLatin1Char('.')), QStringLiteral("192.168.1.20"));
        // A full stop in an empty second part stays there.
        e.DBEditIp[1]->clear();
        e.DBEditIp[1]->setFocus();
        QTest::keyClick(e.DBEditIp[1], Qt::Key_Period);
        QCOMPARE(QApplication::focusWidget(), e.DBEditIp[1]);

        e.DBEditMac[0]->setFocus();
        teclear(QStringLiteral("0a1B2c3D4e5F"));
        QCOMPARE(QApplication::focusWidget(), e.cmb_tipo);
        QCOMPARE(e.DBEditMac[5]->text(), QStringLiteral("5F"));
        QCOMPARE(e.DBEdit7->maxLength(), 16);
    }

    void aFaultShowsItsBoxAndFocusesItsField()
    {
        TFrmnpuestos e(*s->consola, s->datos, true, false);
        e.show();
        QApplication::setActiveWindow(&e);
        QVERIFY(QTest::qWaitForWindowActive(&e));
        e.Spin_npuesto->setValue(2);
        const QStringList ip = QStringLiteral("127.0.0.256").split(QLatin1Char('.'));
        for (int i = 0; i < 4; ++i)
            e.DBEditIp[i]->setText(ip[i]);
        e.btnAceptar->click();
        QCOMPARE(cajas.size(), 1);
        QCOMPARE(cajas.first().icon, MessageBox::Icon::Error);
        QCOMPARE(cajas.first().text, LanguageFile(QStringLiteral("Frmnpuestos")).text(QStringLiteral("Rango_IP")));
        QCOMPARE(QApplication::focusWidget(), e.DBEditIp[0]);
        QVERIFY(e.isVisible());

        e.DBEditIp[3]->setText(QStringLiteral("2"));
        e.btnAceptar->click();
        QCOMPARE(cajas.size(), 1);
        QCOMPARE(e.result(), int(QDialog::Accepted));
        QVERIFY(s->puesto(2));
    }
};

QTEST_MAIN(TestEditorPuesto)
#include "test_editor_puesto.moc"
