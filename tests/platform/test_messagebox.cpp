// The one message box of the console: its buttons in the active language, its text as typed.
// Plain literals read best in the tables below.
#undef QT_NO_CAST_FROM_ASCII
#undef QT_NO_CAST_TO_ASCII
#include "LanguageFile.h"
#include "MessageBox.h"
#include "ModalAnswer.h"
#include "ProgramFolderFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

class TestMessageBox : public QObject
{
    Q_OBJECT

    ProgramFolderFixture folder;

    // Shows a real box and returns what it showed: its buttons' texts in order and its label.
    struct Visto {
        QStringList botones;
        QString texto;
        Qt::TextFormat formato = Qt::AutoText;
    };
    static Visto mostrar(const QString &texto, QMessageBox::StandardButtons botones, QMessageBox::StandardButton pulsar,
                         QMessageBox::StandardButton *respuesta)
    {
        Visto v;
        answerNextModal<QMessageBox>([&v, pulsar](QMessageBox *box) {
            for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel}) {
                if (QAbstractButton *w = box->button(b))
                    v.botones << w->text();
            }
            const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            v.texto = label ? label->text() : QString();
            v.formato = box->textFormat();
            box->button(pulsar)->click();
        });
        *respuesta = MessageBox::show(nullptr, QStringLiteral("Atención"), texto, MessageBox::Icon::Question, botones);
        return v;
    }

private slots:
    void buttonsInTheActiveLanguage_data()
    {
        QTest::addColumn<int>("idioma");
        QTest::addColumn<QStringList>("siNo");
        QTest::addColumn<QStringList>("aceptarCancelar");
        QTest::newRow("Spanish") << 1 << QStringList{"&Sí", "&No"} << QStringList{"&Aceptar", "&Cancelar"};
        QTest::newRow("English") << 2 << QStringList{"&Yes", "&No"} << QStringList{"&OK", "&Cancel"};
    }

    void buttonsInTheActiveLanguage()
    {
        QFETCH(int, idioma);
        QFETCH(QStringList, siNo);
        QFETCH(QStringList, aceptarCancelar);
        ActiveLanguage::instance().set(idioma);
        QMessageBox::StandardButton respuesta{};
        Visto v = mostrar(QStringLiteral("¿Cerrar?"), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, &respuesta);
        QCOMPARE(v.botones, siNo);
        QCOMPARE(respuesta, QMessageBox::Yes);
        v = mostrar(QStringLiteral("¿Seguir?"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, &respuesta);
        QCOMPARE(v.botones, aceptarCancelar);
        QCOMPARE(respuesta, QMessageBox::Cancel);
        ActiveLanguage::instance().set(1);
    }

    // A login or a name with markup in it is shown as typed: no picture is drawn, nothing is
    // read from the disk.
    void textIsPlain()
    {
        const QString texto = QStringLiteral("¿Eliminar el operador «<img src=\"/etc/hostname\"><b>alvaro</b>»?");
        QMessageBox::StandardButton respuesta{};
        const Visto v = mostrar(texto, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, &respuesta);
        QCOMPARE(v.formato, Qt::PlainText);
        QCOMPARE(v.texto, texto);
        QCOMPARE(respuesta, QMessageBox::No);
    }
};

QTEST_MAIN(TestMessageBox)
#include "test_messagebox.moc"
