// The print monitor and the conversations on a real X display (Xvfb), as a new operator meets
// them: printer HP holding two jobs, one job printed; station 07's line and its chat window.
// The pictures go to MV_SCREENSHOT_DIR when it is set.
#include "SalaEnRed.h"

#include "Cp1252.h"
#include "MonitorImpresion.h"
#include "RegistroAcciones.h"
#include "UColaMensajes.h"
#include "UMonitor.h"
#include "PantallaXvfb.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

// Qt Test runs each private slot as a test case, and this class has just one, driving both windows
// against the same simulated room.
class TestVentanasColaXvfb : public QObject
{
    Q_OBJECT
private slots:
    void monitorAndConversations()
    {
        MV_REQUIERE_PANTALLA();
        SalaEnRed s;
        // The two stations and printer HP go into the database before arrancar(); if starting
        // fails, its collected errors are joined one per line into the failure message.
        QVERIFY(s.puesto_en_bd(3, QStringLiteral("127.0.0.3")));
        QVERIFY(s.puesto_en_bd(7, QStringLiteral("127.0.0.7")));
        QVERIFY(s.sql("INSERT INTO impresoras (Nom) VALUES ('HP')"));
        QVERIFY(s.sql("UPDATE opciones SET Activar_Monitor = 1"));
        QVERIFY2(s.arrancar(), qPrintable(s.errores.join(QLatin1Char('\n'))));
        TRegistroAcciones registro;
        TFrmMonitor monitor(registro);
        // The print logic registers with the console's handler before the form takes ownership, so
        // the form never holds logic that misses agent messages.
        auto logica = std::make_unique<TMonitorImpresion>(*s.sala, s.consola->cuentas(), s.datos);
        logica->escuchar(s.consola->manejador());
        monitor.setMonitor(std::move(logica));
        monitor.registrar(registro);
        monitor.cargar_impresoras(true);
        TFrmColaMensajes cola;
        // Sending from any chat window goes through the room's actions, which is how the reply
        // typed below reaches agent 7.
        cola.enviar_mensaje = [&](qint32 n, const QString &t) { return s.acciones->enviar_mensaje(n, t); };
        QObject::connect(s.supervision, &TSupervision::mensaje_recibido, &cola,
                         [&](int n, const QString &t) { cola.MensajeRecibido(n, t); });

        FakeAgent *a3 = s.agente(3);
        FakeAgent *a7 = s.agente(7);
        QVERIFY(a3 && a7);
        {
            // The station list stays locked until the closing brace, so station 3's session fields
            // are changed together.
            auto bloqueo = s.sala->lista_puestos.bloquear();
            s.puesto(3)->cuenta_sesion = QStringLiteral("ANA");
            s.puesto(3)->credito_copias = -1;
            s.puesto(3)->pausar_trabajos = true;
        }
        // Each message is prefixed with station 3's address twice and uses tab-separated fields;
        // the three give printer HP jobs 15, 16 and 17.
        for (const char *m : {"IMPPAU\tHP\t15\tinforme.pdf\t4\t1", "IMPPAU\tHP\t16\tentradas.doc\t2\t3",
                              "IMPPAU\tHP\t17\tcarta.doc\t1\t1"})
            QVERIFY(s.enviar(*a3, QByteArray("127.0.0.3\t127.0.0.3\t") + m));
        // The third job listed for HP is printed, and the IMPCON that follows names job 17,
        // leaving two jobs held.
        monitor.monitor()->imprimir(monitor.monitor()->trabajos_de(QStringLiteral("HP")).at(2), false);
        QVERIFY(s.enviar(*a3, "127.0.0.3\t127.0.0.3\tIMPCON\t2\tHP\t17\t1"));
        // Selecting the first child of the first top-level row makes a job appear highlighted in
        // the picture.
        monitor.arbol()->setCurrentItem(monitor.arbol()->topLevelItem(0)->child(0));
        monitor.move(20, 20);
        monitor.resize(760, 260);
        monitor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&monitor));

        QVERIFY(s.enviar(*a7, "127.0.0.7\t127.0.0.7\tMSG\t" + Cp1252::fromUnicode(QStringLiteral("¿Me quedan 10 €?"))));
        s.segundos(1);
        cola.move(20, 320);
        cola.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cola));
        const QPoint sobre_linea = cola.lista()->visualItemRect(cola.lista()->topLevelItem(0)).center();
        // A single click followed by a double-click at the centre of the first row opens station
        // 7's chat.
        QTest::mouseClick(cola.lista()->viewport(), Qt::LeftButton, {}, sobre_linea);
        QTest::mouseDClick(cola.lista()->viewport(), Qt::LeftButton, {}, sobre_linea);
        TFrmMen *chat = cola.ventana(7);
        QVERIFY(chat);
        QVERIFY(QTest::qWaitForWindowExposed(chat));
        chat->move(300, 320);
        chat->EditDown->setText(QStringLiteral("Sí, 10 € de crédito"));
        QTest::keyClick(chat->EditDown, Qt::Key_Return);
        QCOMPARE(SalaEnRed::esperar(*a7, "MSG\t"), "MSG\t" + Cp1252::fromUnicode(QStringLiteral("Sí, 10 € de crédito")));
        // The log must contain exactly three line breaks once the received question and the sent
        // reply are both shown.
        QCOMPARE(chat->EditUp->toPlainText().count(QLatin1Char('\n')), 3);

        QTemporaryDir out;
        // Without the variable, the pictures go to a temporary directory that is deleted when
        // `out` goes out of scope.
        const QString shots = qEnvironmentVariableIsSet("MV_SCREENSHOT_DIR") ? qEnvironmentVariable("MV_SCREENSHOT_DIR")
                                                                            : out.path();
        // Flushing pending window-system work first keeps the grabs from catching half-drawn
        // windows.
        QGuiApplication::sync();
        QVERIFY(monitor.grab().save(shots + QStringLiteral("/monitor.png")));
        QVERIFY(cola.grab().save(shots + QStringLiteral("/conversaciones.png")));
        QVERIFY(chat->grab().save(shots + QStringLiteral("/chat-07.png")));
        // The whole screen, as the operator sees the three windows.
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + QStringLiteral("/pantalla.png")));
    }
};

MV_MAIN_XVFB(TestVentanasColaXvfb)

#include "test_ventanas_cola_xvfb.moc"
