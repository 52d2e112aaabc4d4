// The wake-on-LAN window over the wire, inside a private network namespace: a discovery started
// from the station editor fills its MAC parts, and Cancel during a run ends the worker.
#include "EspacioPrivado.h"
#include "RespondedorNbstat.h"
#include "SalaEnRed.h"

#include "UFrmWol.h"
#include "Unpuestos.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <memory>

namespace {

QHostAddress local(int n)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(n));
}

// The worker's threads alive now, by their name (other libraries start threads of their own).
int hilos()
{
    int n = 0;
    const QDir tareas(QStringLiteral("/proc/self/task"));
    for (const QString &t : tareas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tareas.filePath(t + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "wol")
            ++n;
    }
    return n;
}

} // namespace

class TestWolVentana : public QObject
{
    Q_OBJECT

    std::unique_ptr<SalaEnRed> s;
    std::map<int, std::unique_ptr<RespondedorNbstat>> respondedores;

    void responder(int n, const RespondedorNbstat::Respuesta &respuesta)
    {
        QVERIFY(s->puesto_en_bd(n, local(n).toString()));
        QVERIFY(s->sql("UPDATE puestos SET mac = ? WHERE npuesto = ?", {QStringLiteral("AA-00-00-00-00-01"), n}));
        auto r = std::make_unique<RespondedorNbstat>();
        QVERIFY(r->escuchar(local(n), 137, respuesta));
        respondedores[n] = std::move(r);
    }

private slots:
    void init()
    {
        MV_REQUIERE_ESPACIO_QT(preparar);
        s = std::make_unique<SalaEnRed>();
    }
    void cleanup()
    {
        respondedores.clear();
        s.reset();
    }

    void discoveryFillsTheOpenEditor()
    {
        const QByteArray mac = QByteArray::fromHex("0A1B2C3D4E5F");
        responder(5, [&](const QByteArray &p) { return Nbstat::respuesta(Nbstat::id_de(p), mac); });
        QVERIFY(s->arrancar());
        TFrmnpuestos editor(*s->consola, s->datos, false, false);
        editor.cargar(5);
        QCOMPARE(editor.DBEditMac[0]->text(), QStringLiteral("AA"));
        TFrmWol wol(s->datos, &editor);
        wol.registro = 5;
        wol.modo = TTrabajoWol::Modo::Descubrir;
        wol.editor = &editor;
        wol.consulta.espera_ms = 1000;
        wol.consulta.tabla_vecinos = QStringLiteral("/nonexistent");
        wol.show();
        wol.BtnOKClick();
        QTRY_COMPARE(wol.TreeView->topLevelItemCount(), 3);   // "Habilitando", the station, "fin"
        QCOMPARE(s->valor("SELECT mac FROM puestos WHERE npuesto = 5").toString(), QStringLiteral("0a-1b-2c-3d-4e-5f"));
        QStringList partes;
        for (QLineEdit *e : editor.DBEditMac)
            partes << e->text();
        QCOMPARE(partes.join(QLatin1Char('-')), QStringLiteral("0a-1b-2c-3d-4e-5f"));
    }

    // Cancel while the first of three silent stations is asked: the worker has ended when the
    // window closes, its thread is gone, and the next stations are never asked.
    void cancelDuringARunEndsTheWorker()
    {
        for (int n : {5, 6, 7})
            responder(n, {});
        TFrmWol wol(s->datos);
        wol.numeros = {5, 6, 7};
        wol.consulta.espera_ms = 1000;
        wol.consulta.tabla_vecinos = QStringLiteral("/nonexistent");
        wol.show();
        QCOMPARE(hilos(), 0);
        wol.BtnOKClick();
        QTRY_COMPARE(respondedores[5]->peticiones(), 1);
        QCOMPARE(hilos(), 1);
        QVERIFY(wol.trabajo().en_marcha());
        QTest::mouseClick(wol.BtnCancel, Qt::LeftButton);
        QVERIFY(!wol.isVisible());
        QCOMPARE(wol.result(), int(QDialog::Rejected));
        QVERIFY(!wol.trabajo().en_marcha());
        // The worker has ended; its detached thread leaves the process a moment later.
        QTRY_COMPARE(hilos(), 0);
        QCOMPARE(respondedores[6]->peticiones(), 0);
        QCOMPARE(respondedores[7]->peticiones(), 0);
    }
};

QTEST_MAIN(TestWolVentana)
#include "test_wol_ventana.moc"
