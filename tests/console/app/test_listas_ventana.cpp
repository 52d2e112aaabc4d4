// The settings lists through the dialog's buttons: the editors they open, the rows written at
// once and the main window's lists kept in step; the monitored printers against a print
// server of the test's own; the state pictures; the summary-sheet designer.
#include "Ufrmopciones.h"

#include "ConnectedDatabase.h"
#include "CupsPrivado.h"
#include "EnterEnCaja.h"
#include "ModalAnswer.h"
#include "RejillaPrueba.h"
#include "TestPaths.h"

#include "Derechos.h"
#include "ElegirIcono.h"
#include "IconosEstado.h"
#include "IniFile.h"
#include "LanguageFile.h"
#include "ListasCuentas.h"
#include "MessageBox.h"
#include "Paths.h"
#include "ReportDesigner.h"
#include "ReportTemplate.h"
#include "UFrmNameObject.h"
#include "UFrmRates.h"
#include "Ufrmnimp.h"
#include "UnCopias.h"
#include "Unbonos.h"
#include "Untarfija.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

namespace {

// Message boxes recorded and answered with respuesta.
struct Cajas
{
    // Every box shown while the struct lives, in order, so tests can read the last one's text and
    // icon.
    QList<MessageBox::Shown> vistas;
    // The button returned for every box; tests change it between calls to choose Cancel, No, Yes
    // or Ok.
    QMessageBox::StandardButton respuesta = QMessageBox::Ok;
    Cajas()
    {
        // The lambda captures this, so the answerer must be cleared before the struct goes away;
        // the destructor does that.
        MessageBox::setAnswerer([this](const MessageBox::Shown &s) {
            vistas << s;
            return respuesta;
        });
    }
    ~Cajas() { MessageBox::setAnswerer({}); }
};

// One settings dialog on a fresh connected database, with an operator holding every configuration
// flag and the main window's account lists bound to it. Members are built in declaration order.
// derechos and dialogo read bd.datos, so bd must come first, and cajas answers boxes from the end
// of construction on.
struct Ventana
{
    ConnectedDatabase bd;
    TDerechos derechos{bd.datos};
    Tfrmopciones dialogo{bd.datos, derechos};
    TListasCuentas listas;
    Cajas cajas;

    Ventana()
    {
        // Every CONF column is set to 1 for this operator, so each page's add, modify and delete
        // buttons are open to the tests.
        bd.sql("INSERT INTO operadores (NOMBRE, PASS, CONFOP, CONFESQ, CONFCON, CONFBON, CONFBONCOPIAS, CONFPRINTER) "
               "VALUES ('marta', 'x', 1, 1, 1, 1, 1, 1)");
        // The dialog learns the current operator only through this callback.
        dialogo.operador = [] { return QStringLiteral("MARTA"); };
        // The lists are loaded before being handed to the dialog, so they start from what the
        // database holds; tests then check the dialog keeps them in step.
        listas.cargar(bd.datos);
        dialogo.listas = &listas;
    }
    // The text for key k from the dialog's own language file, which is the text its boxes carry.
    QString t(const char *k) const { return dialogo.traductor().text(QLatin1String(k)); }
    // The first column of the first row of sql, as an int; used for COUNT(*) and single values.
    int n(const char *sql, const QVariantList &v = {}) { return bd.valor(sql, v).toInt(); }
    // Sets both the current item and its selection on row fila before a modify or delete button is
    // used.
    void seleccionar(QTreeWidget *l, int fila)
    {
        l->setCurrentItem(l->topLevelItem(fila));
        l->topLevelItem(fila)->setSelected(true);
    }
};

// The child of w whose objectName is nombre, or null if there is none; used for widgets the dialog
// has no member for.
template<class T>
T *hijo(QWidget *w, const char *nombre)
{
    return w->findChild<T *>(QLatin1String(nombre));
}

// An .ico of n entries, entry i a 16 x 16 square of color(i).
QColor color(int i)
{
    // Hues step by 27 degrees and wrap at 360, so the first 40 entries get distinct hues; for
    // example, entry 12 has hue 324. Full saturation and value 200 keep each entry far from grey.
    return QColor::fromHsv((i * 27) % 360, 255, 200).toRgb();
}

// Builds an ICO container whose entries are PNG images: a 6-byte header, then n directory entries
// of 16 bytes each, then the PNG data in the same order.
QByteArray ico(int n)
{
    QList<QByteArray> pngs;
    for (int i = 0; i < n; ++i) {
        QImage img(16, 16, QImage::Format_ARGB32);
        img.fill(color(i));
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        pngs << png;
    }
    QByteArray out;
    // Little-endian writers, since every ICO field is stored that way; u32 writes the low 16 bits
    // and then the high 16 bits.
    auto u16 = [&out](int v) { out.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    auto u32 = [&](qint64 v) { u16(int(v & 0xffff)); u16(int((v >> 16) & 0xffff)); };
    // The header fields are reserved 0, type 1 (icon), and the entry count n.
    u16(0);
    u16(1);
    u16(n);
    // The first image starts after the header and every directory entry; for n = 13 that is 6 + 16
    // * 13 = 214.
    qint64 offset = 6 + 16 * n;
    for (const QByteArray &p : pngs) {
        // Width 16, height 16, no palette, and the reserved byte.
        out.append(char(16)).append(char(16)).append(char(0)).append(char(0));
        // One colour plane and 32 bits per pixel, followed by the PNG's length and its offset.
        u16(1);
        u16(32);
        u32(p.size());
        u32(offset);
        // Each image begins where the previous one ends, which matches the order the PNGs are
        // appended below.
        offset += p.size();
    }
    for (const QByteArray &p : pngs)
        out.append(p);
    return out;
}

// The window as a picture, when MV_SCREENSHOT_DIR names a folder.
void captura(QWidget *w, const char *nombre)
{
    // If the variable is unset or empty, no picture is taken and the widget's visibility is left
    // alone.
    const QString carpeta = qEnvironmentVariable("MV_SCREENSHOT_DIR");
    if (carpeta.isEmpty())
        return;
    // The widget is shown only for the grab and hidden afterwards, so later steps find it as
    // before.
    w->show();
    w->grab().save(carpeta + QLatin1Char('/') + QLatin1String(nombre));
    w->hide();
}

// The colour at the middle of the icon drawn at 16 x 16; it tells which ico entry or built-in
// picture an icon carries.
QColor centro(const QIcon &icono)
{
    return icono.pixmap(16, 16).toImage().pixelColor(8, 8);
}

} // namespace

// Each slot builds its own Ventana, so the database, dialog and answerer are fresh for every test.
// Only the print server and its receiver are shared, started once in initTestCase.
class TestListasVentana : public QObject
{
    Q_OBJECT

    // Started before any dialog lists the printers: libcups keeps the server it first asks.
    std::unique_ptr<CupsPrivado> cups;
    // Listens on the port that both private queues point at.
    std::unique_ptr<ReceptorImpresora> receptor;
    // The reason the private server cannot run, or empty when it can; impresoras skips or fails
    // with this text.
    QString sin_cups;

private slots:
    void initTestCase();
    // The receiver is dropped before the server, the reverse of the order they were started.
    void cleanupTestCase()
    {
        receptor.reset();
        cups.reset();
    }
    void esquemas();
    void fila_rechazada_por_la_base();
    void limites();
    void bonos_y_copias();
    void impresoras();
    void iconos_estado();
    void hoja_resumen();
    void enter_en_las_preguntas_de_borrar();
};

void TestListasVentana::initTestCase()
{
    // An empty reason means the server can run. Otherwise nothing is started, and only impresoras
    // is affected.
    sin_cups = CupsPrivado::no_disponible();
    if (!sin_cups.isEmpty())
        return;
    cups = std::make_unique<CupsPrivado>();
    receptor = std::make_unique<ReceptorImpresora>();
    QString error;
    QVERIFY2(cups->arrancar(&error), qPrintable(error));
    // Two queues, Tickets and Otra, on the same receiver port; the picker test expects exactly
    // these two.
    QVERIFY2(cups->crear_cola(QStringLiteral("Tickets"), receptor->puerto(), &error), qPrintable(error));
    QVERIFY2(cups->crear_cola(QStringLiteral("Otra"), receptor->puerto(), &error), qPrintable(error));
}

// Added then cancelled, added, renamed, deleted: the rows, their bands, the accounts and the
// main window's list follow each step.
void TestListasVentana::esquemas()
{
    Ventana v;
    // Page 2 holds the schedules list PTListView_P5.
    QVERIFY(v.dialogo.preparar(2));
    QTreeWidget *lista = v.dialogo.PTListView_P5;

    // Queued before the click, so it answers the editor that Btn5_1Click opens.
    answerNextModal<TFrmRates>([&v](TFrmRates *e) {
        // The editor writes its bands at once; Cancel must take them with the row.
        const qint64 id = v.bd.valor("SELECT MAX(ID_ESQ) FROM esquemas").toLongLong();
        QCOMPARE(v.bd.valor("SELECT NOM FROM esquemas WHERE ID_ESQ = ?", {id}).toString(), QStringLiteral("new"));
        QVERIFY(e->Edit_esquema->text().isEmpty());
        // A band written while the editor is open; the zero counts after Cancel prove both the row
        // and the band are removed.
        QVERIFY(v.bd.sql("INSERT INTO franjas (franja_ini, franja_fin, id_esq, acceso, dia) VALUES (0, 0, ?, 1, 0)", {id}));
        e->reject();
    });
    v.dialogo.Btn5_1Click();
    QCOMPARE(v.n("SELECT COUNT(*) FROM esquemas"), 0);
    QCOMPARE(v.n("SELECT COUNT(*) FROM franjas"), 0);
    QCOMPARE(lista->topLevelItemCount(), 0);

    answerNextModal<TFrmRates>([](TFrmRates *e) {
        // A name with an apostrophe and a non-ASCII letter, to see it stored unchanged.
        e->Edit_esquema->setText(QStringLiteral("Mañana's"));
        e->BtnAceptarClick();
    });
    v.dialogo.Btn5_1Click();
    const qint64 id = v.bd.valor("SELECT ID_ESQ FROM esquemas WHERE NOM = ?", {QStringLiteral("Mañana's")}).toLongLong();
    QVERIFY(id > 0);
    QCOMPARE(lista->topLevelItemCount(), 1);
    // The main window's list gains the row under the same ID.
    QCOMPARE(v.listas.lista_esquemas().size(), 1);
    QCOMPARE(v.listas.lista_esquemas().first().ID_ESQ, id);

    v.seleccionar(lista, 0);
    answerNextModal<TFrmRates>([](TFrmRates *e) {
        QCOMPARE(e->Edit_esquema->text(), QStringLiteral("Mañana's"));
        e->Edit_esquema->setText(QStringLiteral("Tarde"));
        e->BtnAceptarClick();
    });
    // Btn5_2 edits the selected row, and the editor opens with the stored name.
    v.dialogo.Btn5_2Click();
    QCOMPARE(v.bd.valor("SELECT NOM FROM esquemas WHERE ID_ESQ = ?", {id}).toString(), QStringLiteral("Tarde"));
    QCOMPARE(v.listas.lista_esquemas().first().NOM, QStringLiteral("Tarde"));
    QCOMPARE(lista->topLevelItem(0)->text(0), QStringLiteral("Tarde"));

    // Deleted with its bands; its three accounts freed; Cancel first keeps everything.
    QVERIFY(v.bd.sql("INSERT INTO franjas (franja_ini, franja_fin, id_esq, acceso, dia) VALUES (0, 0, ?, 0, 1)", {id}));
    for (const char *login : {"ana", "bea", "cris"}) {
        // Three accounts point at the schedule; deleting it must set their ID_ESQUEMA back to 0.
        QVERIFY(v.bd.cuenta_en_bd(QLatin1String(login), QStringLiteral("x"), "1", 0));
        QVERIFY(v.bd.sql("UPDATE cuentas SET ID_ESQUEMA = ? WHERE Login = ?", {id, QLatin1String(login)}));
    }
    v.seleccionar(lista, 0);
    // Cancel on the question keeps the schedule, its band and its accounts.
    v.cajas.respuesta = QMessageBox::Cancel;
    v.dialogo.Btn5_3Click();
    QCOMPARE(v.n("SELECT COUNT(*) FROM esquemas"), 1);
    v.cajas.respuesta = QMessageBox::Ok;
    v.dialogo.Btn5_3Click();
    QCOMPARE(v.cajas.vistas.last().text, v.t("del_esquema"));
    QCOMPARE(v.cajas.vistas.last().icon, MessageBox::Icon::Warning);
    QCOMPARE(v.n("SELECT COUNT(*) FROM esquemas"), 0);
    QCOMPARE(v.n("SELECT COUNT(*) FROM franjas"), 0);
    QCOMPARE(v.n("SELECT COUNT(*) FROM cuentas WHERE ID_ESQUEMA <> 0"), 0);
    QVERIFY(v.listas.lista_esquemas().isEmpty());
    QCOMPARE(lista->topLevelItemCount(), 0);
}

// 90 monthly minutes: stored, described as "str_1" + 1:30:00, edited as 1 h 30; deleting it
// frees its three accounts and leaves the main window's list.
// A row the database refuses is told in the console's language, not in the engine's words.
void TestListasVentana::fila_rechazada_por_la_base()
{
    Ventana v;
    QVERIFY(v.dialogo.preparar(2));
    // A trigger that aborts every insert into esquemas, so adding a schedule fails inside the
    // database.
    QVERIFY(v.bd.sql("CREATE TRIGGER sin_esquemas BEFORE INSERT ON esquemas BEGIN SELECT RAISE(ABORT, 'no new rows'); END"));
    // No editor answer is queued, and exactly one box must appear.
    v.dialogo.Btn5_1Click();
    QCOMPARE(v.cajas.vistas.size(), 1);
    // The text comes from the Datos file's ValorNoPermitido key, not from the trigger's message.
    QCOMPARE(v.cajas.vistas[0].text, LanguageFile(QStringLiteral("Datos")).text(QStringLiteral("ValorNoPermitido")));
    QCOMPARE(v.cajas.vistas[0].icon, MessageBox::Icon::Error);
    QCOMPARE(v.n("SELECT COUNT(*) FROM esquemas"), 0);
}

void TestListasVentana::limites()
{
    Ventana v;
    // Page 3 holds the limits list PTListView_P6.
    QVERIFY(v.dialogo.preparar(3));
    answerNextModal<Tfrmntarfija>([](Tfrmntarfija *e) {
        QVERIFY(e->Edit1->text().isEmpty());
        e->Edit1->setText(QStringLiteral("O'Brien"));
        // A monthly limit of 1 h 30 min, stored as 1 * 60 + 30 = 90 minutes.
        e->Spin_h_m->setValue(1);
        e->Spin_m_m->setValue(30);
        e->BtnAceptarClick();
    });
    v.dialogo.Btn4_1Click();
    const qint64 id = v.bd.valor("SELECT ID FROM limites WHERE des = ?", {QStringLiteral("O'Brien")}).toLongLong();
    QVERIFY(id > 0);
    QCOMPARE(v.n("SELECT lim_men FROM limites WHERE ID = ?", {id}), 90);
    QCOMPARE(v.dialogo.PTListView_P6->currentItem()->text(0), QStringLiteral("O'Brien"));
    // The monthly 90 minutes appear as 1:30:00 after the str_1 text.
    QVERIFY2(v.dialogo.lbl_des->text().startsWith(v.t("str_1") + QStringLiteral("1:30:00 ")), qPrintable(v.dialogo.lbl_des->text()));
    QCOMPARE(v.listas.lista_limites().size(), 1);
    QCOMPARE(v.listas.lista_limites().first().lim_men, 90);
    captura(&v.dialogo, "opciones_limites.png");

    int horas = -1, minutos = -1;
    // Reads the spin boxes as the editor opens, to check that the stored 90 minutes are split back
    // into 1 h and 30 min.
    answerNextModal<Tfrmntarfija>([&](Tfrmntarfija *e) {
        horas = e->Spin_h_m->value();
        minutos = e->Spin_m_m->value();
        e->Edit1->setText(QStringLiteral("Noche"));
        // Spin_m_s set to 45 is stored as lim_sem 45, as the query below checks.
        e->Spin_m_s->setValue(45);
        e->BtnAceptarClick();
        // The editor has closed itself by the time BtnAceptarClick returns.
        QVERIFY(!e->isVisible());
    });
    v.dialogo.Btn4_2Click();
    QCOMPARE(horas, 1);
    QCOMPARE(minutos, 30);
    QCOMPARE(v.bd.valor("SELECT des || '/' || lim_sem FROM limites WHERE ID = ?", {id}).toString(), QStringLiteral("Noche/45"));
    QCOMPARE(v.listas.lista_limites().first().des, QStringLiteral("Noche"));
    QCOMPARE(v.listas.lista_limites().first().lim_sem, 45);
    QCOMPARE(v.dialogo.PTListView_P6->currentItem()->text(0), QStringLiteral("Noche"));

    for (const char *login : {"ana", "bea", "cris"}) {
        QVERIFY(v.bd.cuenta_en_bd(QLatin1String(login), QStringLiteral("x"), "1", 0));
        QVERIFY(v.bd.sql("UPDATE cuentas SET ID_LIMITE = ? WHERE Login = ?", {id, QLatin1String(login)}));
    }
    v.seleccionar(v.dialogo.PTListView_P6, 0);
    // The answer is still Ok, which this question takes as confirmation; its No button is Cancel.
    v.dialogo.Btn4_3Click();
    QCOMPARE(v.n("SELECT COUNT(*) FROM limites"), 0);
    QCOMPARE(v.n("SELECT COUNT(*) FROM cuentas WHERE ID_LIMITE <> 0"), 0);
    QVERIFY(v.listas.lista_limites().isEmpty());
    QVERIFY(v.dialogo.lbl_des->text().isEmpty());
}

// Vouchers and packs: added, refused by the editor, refused by the table ("CodigoDup"),
// modified without touching the code, deleted only on Yes.
void TestListasVentana::bonos_y_copias()
{
    Ventana v;
    QVERIFY(v.dialogo.preparar(4));
    // Builds an editor answer that fills code, description and hours, then accepts. If the editor
    // refused to close, the answer rejects it, so a refused entry never leaves the test waiting.
    auto bono = [](const char *codigo, int horas) {
        return [codigo, horas](TFrmnbonos *e) {
            QVERIFY(e->EditCodigo->isEnabled());
            e->EditCodigo->setText(QLatin1String(codigo));
            e->EditDescripcion->setText(QStringLiteral("Bono ") + QLatin1String(codigo));
            e->Spinhoras->setValue(horas);
            e->BtnAceptarClick();
            if (e->isVisible())
                e->reject();
        };
    };
    answerNextModal<TFrmnbonos>(bono("ABC", 1));
    v.dialogo.Btn6_1Click();
    QCOMPARE(v.dialogo.DBGridbonos->topLevelItemCount(), 1);
    // Column 3 shows 60 minutes as 1:00:00.
    QCOMPARE(v.dialogo.DBGridbonos->topLevelItem(0)->text(3), QStringLiteral("1:00:00"));

    // The editor itself refuses the same code in other case, with its own text.
    answerNextModal<TFrmnbonos>(bono("abc", 2));
    v.dialogo.Btn6_1Click();
    QCOMPARE(v.cajas.vistas.size(), 1);
    QCOMPARE(v.cajas.vistas.first().text, LanguageFile(QStringLiteral("Frmnbonos")).text(QStringLiteral("CodigoExiste")));
    QCOMPARE(v.n("SELECT COUNT(*) FROM bonos"), 1);

    // A row the table refuses after the editor closed: the data module's "CodigoDup".
    QVERIFY(v.bd.sql("CREATE TRIGGER rechazo BEFORE INSERT ON bonos WHEN NEW.CODIGO = 'XYZ' "
                     "BEGIN SELECT RAISE(ABORT, 'UNIQUE constraint failed'); END"));
    answerNextModal<TFrmnbonos>(bono("XYZ", 3));
    v.dialogo.Btn6_1Click();
    // The box carries the data module's BonosPostError text.
    QCOMPARE(v.cajas.vistas.last().text, v.bd.datos.BonosPostError().texto);
    QCOMPARE(v.n("SELECT COUNT(*) FROM bonos"), 1);

    answerNextModal<TFrmnbonos>([](TFrmnbonos *e) {
        // When modifying, code and description are locked and the stored hours are shown.
        QVERIFY(!e->EditCodigo->isEnabled());
        QVERIFY(!e->EditDescripcion->isEnabled());
        QCOMPARE(e->Spinhoras->value(), 1);
        e->spinminutos->setValue(15);
        e->BtnAceptarClick();
    });
    v.dialogo.Btn6_2Click();
    // 1 h plus 15 min gives 75 minutes; the code stays ABC.
    QCOMPARE(v.bd.valor("SELECT CODIGO || '/' || tiempo_bono FROM bonos").toString(), QStringLiteral("ABC/75"));

    // No keeps the voucher; Yes, below, deletes it.
    v.cajas.respuesta = QMessageBox::No;
    v.dialogo.Btn6_3Click();
    QCOMPARE(v.n("SELECT COUNT(*) FROM bonos"), 1);
    v.cajas.respuesta = QMessageBox::Yes;
    v.dialogo.Btn6_3Click();
    QCOMPARE(v.cajas.vistas.last().text, v.t("MensajeEliminar"));
    QCOMPARE(v.n("SELECT COUNT(*) FROM bonos"), 0);

    QVERIFY(v.dialogo.preparar(5));
    answerNextModal<TFrmnCopias>([](TFrmnCopias *e) {
        e->EditCodigo->setText(QStringLiteral("C10"));
        e->EditDescripcion->setText(QStringLiteral("Diez copias"));
        e->DBEditCopias->setValue(10);
        e->BtnAceptarClick();
    });
    v.dialogo.Btn3_1Click();
    answerNextModal<TFrmnCopias>([](TFrmnCopias *e) {
        QVERIFY(!e->EditCodigo->isEnabled());
        e->DBEditCopias->setValue(12);
        e->BtnAceptarClick();
    });
    v.dialogo.Btn3_2Click();
    QCOMPARE(v.bd.valor("SELECT CODIGO || '/' || NUM_COPIAS FROM copias").toString(), QStringLiteral("C10/12"));
    QCOMPARE(v.dialogo.DBGridCopias->topLevelItem(0)->text(2), QStringLiteral("12"));
    // The answer is still Yes from above, so the pack is deleted.
    v.dialogo.Btn3_3Click();
    QCOMPARE(v.n("SELECT COUNT(*) FROM copias"), 0);
}

// Against a private print server with two queues: a printer added, refused in other case,
// modified (cod_art only), deleted; the reload runs once at OK of the page.
void TestListasVentana::impresoras()
{
    // Without the private server, CI fails the test; elsewhere it is skipped.
    if (!sin_cups.isEmpty()) {
        if (qgetenv("CI") == "true")
            QFAIL(qPrintable(sin_cups));
        QSKIP(qPrintable(sin_cups));
    }
    Ventana v;
    // IMP2 is the only article when the printer is added, and it is the one the new row gets.
    QVERIFY(v.bd.sql("INSERT INTO articulos (CODIGO, ARTICULO, PRECIO) VALUES ('IMP2', 'B', 0)"));
    int recargas = 0;
    // Counts monitor reloads instead of running them.
    v.dialogo.efectos.recargar_monitor = [&recargas] { ++recargas; };
    QVERIFY(v.dialogo.preparar(7));

    QStringList ofrecidas;
    answerNextModal<Tfrmnimp>([&ofrecidas](Tfrmnimp *p) {
        for (int i = 0; i < p->cbPrinters->count(); ++i)
            ofrecidas << p->cbPrinters->itemText(i);
        p->cbPrinters->setCurrentIndex(p->cbPrinters->findText(QStringLiteral("Tickets")));
        p->BtnOKClick();
        if (p->isVisible())
            p->reject();
    });
    v.dialogo.AddPrinterClick();
    // Both queues of the private server are offered, Otra first.
    QCOMPARE(ofrecidas, QStringList({QStringLiteral("Otra"), QStringLiteral("Tickets")}));
    QCOMPARE(v.bd.valor("SELECT Nom || '/' || cod_art FROM impresoras").toString(), QStringLiteral("Tickets/IMP2"));
    QCOMPARE(v.dialogo.DBGrid_Imp->topLevelItemCount(), 1);
    captura(&v.dialogo, "opciones_impresoras.png");

    // A name a row bears in other case is refused and the picker stays open.
    QVERIFY(v.bd.sql("INSERT INTO impresoras (Nom, cod_art) VALUES ('OTRA', '')"));
    bool abierto = false;
    answerNextModal<Tfrmnimp>([&abierto](Tfrmnimp *p) {
        p->cbPrinters->setCurrentIndex(p->cbPrinters->findText(QStringLiteral("Otra")));
        p->BtnOKClick();
        // Read before reject: a picker still open after OK shows the name was refused.
        abierto = p->isVisible();
        p->reject();
    });
    v.dialogo.AddPrinterClick();
    QVERIFY(abierto);
    QCOMPARE(v.cajas.vistas.last().text, LanguageFile(QStringLiteral("Frmnimp")).text(QStringLiteral("ImpresoraExiste")));
    QCOMPARE(v.n("SELECT COUNT(*) FROM impresoras"), 2);

    // Modified: the name shown and fixed; only cod_art changes.
    QVERIFY(v.bd.sql("INSERT INTO articulos (CODIGO, ARTICULO, PRECIO) VALUES ('IMP1', 'A', 0)"));
    // No row is current yet, so ModPrinter is off; the click handler is called directly once a row
    // is made current.
    QVERIFY(!v.dialogo.ModPrinter->isEnabled());
    answerNextModal<Tfrmnimp>([](Tfrmnimp *p) {
        // When modifying, the picker holds only the row's printer and cannot change it.
        QCOMPARE(p->cbPrinters->count(), 1);
        QCOMPARE(p->cbPrinters->currentText(), QStringLiteral("Tickets"));
        QVERIFY(!p->cbPrinters->isEnabled());
        p->BtnOKClick();
    });
    v.dialogo.DBGrid_Imp->setCurrentItem(v.dialogo.DBGrid_Imp->topLevelItem(0));
    v.dialogo.ModPrinterClick();
    QCOMPARE(v.bd.valor("SELECT Nom || '/' || cod_art FROM impresoras ORDER BY ID LIMIT 1").toString(), QStringLiteral("Tickets/IMP1"));

    v.dialogo.DBGrid_Imp->setCurrentItem(v.dialogo.DBGrid_Imp->topLevelItem(1));
    v.cajas.respuesta = QMessageBox::Yes;
    v.dialogo.DelPrinterClick();
    QCOMPARE(v.cajas.vistas.last().text, v.t("BorrarImpresora"));
    QCOMPARE(v.n("SELECT COUNT(*) FROM impresoras"), 1);

    // Adding, modifying and deleting trigger no reload. The first OK reloads once, and an OK on a
    // reopened page with no change does not reload.
    QCOMPARE(recargas, 0);
    v.dialogo.btnOKClick();
    QCOMPARE(recargas, 1);
    QVERIFY(v.dialogo.preparar(7));
    v.dialogo.btnOKClick();
    QCOMPARE(recargas, 1);
}

// Icon 12 of a 13-entry .ico for slot 3: stored as "file,12" and shown; Restore then OK empties
// Icon0..Icon7; the next start shows the built-in pictures.
void TestListasVentana::iconos_estado()
{
    Ventana v;
    const QString fichero = v.bd.folder.path() + QStringLiteral("/estados.ico");
    {
        QFile f(fichero);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ico(13));
    }
    // The file built above holds 13 images.
    QCOMPARE(TIconosEstado::imagenes_en(fichero), 13);
    TIconosEstado principal;
    principal.cargar(IniFile(Paths::configIni()));
    int alto = 0;
    v.dialogo.iconos_estado = &principal;
    // Captures the row height the dialog applies to the main window's grid.
    v.dialogo.aplicar_rejilla = [&alto](int a) { alto = a; };
    QVERIFY(v.dialogo.preparar(0));

    answerNextModal<TFrmElegirIcono>([&fichero](TFrmElegirIcono *d) {
        // Loads the file into the picker and chooses entry 12, the last one.
        d->poner(fichero);
        QCOMPARE(d->ListaIconos->count(), 13);
        d->ListaIconos->setCurrentRow(12);
        d->accept();
    });
    hijo<QPushButton>(&v.dialogo, "ButtonAdministrador")->click();
    // The label shows entry 12, identified by its centre colour.
    QCOMPARE(centro(QIcon(hijo<QLabel>(&v.dialogo, "ImageAdministrador")->pixmap())), color(12));
    // Nothing reaches the main window before OK.
    QVERIFY(principal.fichero[3].isEmpty());
    // Row height 30 is chosen; it is applied only at OK.
    v.dialogo.ComboAlto->setCurrentIndex(v.dialogo.ComboAlto->findText(QStringLiteral("30")));
    v.dialogo.btnOKClick();
    // Stored as the file path, a comma and the entry index.
    QCOMPARE(IniFile(Paths::configIni()).readString(QStringLiteral("JvContenidoStringGrid"), QStringLiteral("Icon3")),
             fichero + QStringLiteral(",12"));
    QCOMPARE(principal.fichero[3], fichero + QStringLiteral(",12"));
    QCOMPARE(centro(principal.iconos[3]), color(12));
    QCOMPARE(alto, 30);
    QVERIFY(v.dialogo.preparar(0));
    captura(&v.dialogo, "opciones_generales.png");
    {
        // The grid draws a station in administrator mode with it.
        RejillaPrueba r;
        // A station in ADM mode, whose state cell must draw the administrator picture.
        agregar_puesto(r.lista, {1, ADM, ADM, 0, {}, false});
        r.rejilla->poner_iconos_estado(&principal.iconos);
        r.rejilla->poner_altura_filas(alto);
        QVERIFY(r.mostrar_ventana());
        r.mostrar();
        const QImage img = r.vista()->viewport()->grab().toImage();
        const QRect c = r.celda(1, COLUMNA_ESTADO);
        // The centre of a 16 x 16 icon centred in the state cell. For a cell 40 wide, that is left
        // + (40 - 16) / 2 + 8 = left + 20.
        QCOMPARE(img.pixelColor(c.left() + (c.width() - 16) / 2 + 8, c.top() + (c.height() - 16) / 2 + 8), color(12));
    }

    // A start reads it back.
    TIconosEstado segundo;
    segundo.cargar(IniFile(Paths::configIni()));
    QCOMPARE(centro(segundo.iconos[3]), color(12));

    QVERIFY(v.dialogo.preparar(0));
    // Restore changes principal's pictures at once, before OK, and sets the row height back to 18.
    v.dialogo.Restore->click();
    QCOMPARE(centro(principal.iconos[3]), centro(TIconosEstado::integrado(3)));
    QCOMPARE(v.dialogo.ComboAlto->currentText(), QStringLiteral("18"));
    v.dialogo.btnOKClick();
    const IniFile config(Paths::configIni());
    // Keys Icon0..Icon7 stay present with empty values rather than being removed.
    for (int i = 0; i < 8; ++i) {
        QVERIFY(config.valueExists(QStringLiteral("JvContenidoStringGrid"), QStringLiteral("Icon%1").arg(i)));
        QCOMPARE(config.readString(QStringLiteral("JvContenidoStringGrid"), QStringLiteral("Icon%1").arg(i)), QString());
    }
    QCOMPARE(config.readInteger(QStringLiteral("JvContenidoStringGrid"), QStringLiteral("RowHeight")), 18);
    TIconosEstado tercero;
    tercero.cargar(config);
    // Every one of the kSlots slots is empty and shows its built-in picture.
    for (int i = 0; i < TIconosEstado::kSlots; ++i) {
        QVERIFY(tercero.fichero[i].isEmpty());
        QCOMPARE(centro(tercero.iconos[size_t(i)]), centro(TIconosEstado::integrado(i)));
    }
}

// The designer on reports/Monitor.rtm: a new label is offered the names no label bears under
// either of its names; with all eight taken it keeps its own. Saved as the template.
void TestListasVentana::hoja_resumen()
{
    Ventana v;
    QVERIFY(QDir().mkpath(Paths::reportsFolder()));
    const QString ruta = Paths::reportsFolder() + QStringLiteral("/Monitor.rtm");
    // A fresh copy of the shipped sheet, so the test may edit it.
    QVERIFY(QFile::copy(QStringLiteral(MV_RESOURCES_DIR "/reports/Monitor.rtm"), ruta));
    // The summary button is used with page 7 prepared.
    QVERIFY(v.dialogo.preparar(7));

    // The shipped sheet bears all eight under the monitor's names.
    QStringList ofrecidos = {QStringLiteral("x")};
    bool combo = true;
    answerNextModal<ReportDesigner>([&](ReportDesigner *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Template"));
        QCOMPARE(d->paletteKinds(), QStringList({QStringLiteral("label"), QStringLiteral("image"),
                                                 QStringLiteral("shape"), QStringLiteral("line")}));
        // Queued inside the designer's answer, so it catches the naming box that addComponent
        // opens.
        answerNextModal<TFrmNameObject>([&](TFrmNameObject *n) {
            ofrecidos.clear();
            for (int i = 0; i < n->cmbopciones->count(); ++i)
                ofrecidos << n->cmbopciones->itemText(i);
            combo = n->cmbopciones->isEnabled();
            n->reject();
        });
        d->addComponent(QStringLiteral("label"), ReportTemplate::Detail, QPointF(5, 85));
        // Rejected, so nothing from this run is saved.
        d->done(QDialog::Rejected);
    });
    v.dialogo.BtnResumenClick();
    // No names are offered and the combo is disabled, so the label keeps its own name.
    QVERIFY(ofrecidos.isEmpty());
    QVERIFY(!combo);

    // ppDocumento0 and ppUser gone: those two offered, in the table's order; the first chosen.
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray texto = f.readAll();
    f.close();
    // Renames two labels in the file before the designer reopens.
    texto.replace("\"ppDocumento0\"", "\"OtroDocumento\"").replace("\"ppUsuario0\"", "\"OtroUsuario\"");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto);
    f.close();
    answerNextModal<ReportDesigner>([&](ReportDesigner *d) {
        answerNextModal<TFrmNameObject>([&](TFrmNameObject *n) {
            ofrecidos.clear();
            for (int i = 0; i < n->cmbopciones->count(); ++i)
                ofrecidos << n->cmbopciones->itemText(i);
            // The first name offered is also put in the edit field.
            QCOMPARE(n->Edit1->text(), QStringLiteral("ppDocument"));
            n->accept();
        });
        ReportComponent *c = d->addComponent(QStringLiteral("label"), ReportTemplate::Detail, QPointF(5, 85));
        QVERIFY(c);
        QCOMPARE(c->name, QStringLiteral("ppDocument"));
        QString error;
        // Saved to the template path before the designer closes.
        QVERIFY2(d->save(&error), qPrintable(error));
        d->done(QDialog::Accepted);
    });
    v.dialogo.BtnResumenClick();
    QCOMPARE(ofrecidos, QStringList({QStringLiteral("ppDocument"), QStringLiteral("ppUser")}));
    ReportTemplate guardada;
    QString error;
    QVERIFY2(guardada.load(ruta, &error), qPrintable(error));
    QVERIFY(guardada.find(QStringLiteral("ppDocument")));
    QCOMPARE(guardada.find(QStringLiteral("ppDocument"))->kind, QStringLiteral("label"));
}

// Each question that deletes a row of the settings' lists, really shown: Enter pressed at once
// answers No (Cancel) and the row stays.
void TestListasVentana::enter_en_las_preguntas_de_borrar()
{
    Ventana v;
    // One row per table, so each list shows exactly one row.
    QVERIFY(v.bd.sql("INSERT INTO esquemas (NOM) VALUES ('Mañana')"));
    QVERIFY(v.bd.sql("INSERT INTO limites (des, lim_men) VALUES ('Noche', 90)"));
    QVERIFY(v.bd.sql("INSERT INTO bonos (CODIGO, DESCRIPCION, tiempo_bono) VALUES ('ABC', 'Bono', 60)"));
    QVERIFY(v.bd.sql("INSERT INTO copias (CODIGO, DESCRIPCION, NUM_COPIAS) VALUES ('C10', 'Diez', 10)"));
    QVERIFY(v.bd.sql("INSERT INTO impresoras (Nom, cod_art) VALUES ('Tickets', '')"));
    v.listas.cargar(v.bd.datos);
    // For each list: its page, widget, delete handler, table, question key and the button Enter
    // must give.
    const struct {
        const char *nombre;
        int pagina;
        QTreeWidget *lista;
        void (Tfrmopciones::*borrar)();
        const char *tabla;
        const char *pregunta;
        QMessageBox::StandardButton no;
    } casos[] = {
        {"schedule", 2, v.dialogo.PTListView_P5, &Tfrmopciones::Btn5_3Click, "esquemas", "del_esquema", QMessageBox::Cancel},
        {"limit", 3, v.dialogo.PTListView_P6, &Tfrmopciones::Btn4_3Click, "limites", "del_esquema", QMessageBox::Cancel},
        {"voucher", 4, v.dialogo.DBGridbonos, &Tfrmopciones::Btn6_3Click, "bonos", "MensajeEliminar", QMessageBox::No},
        {"print pack", 5, v.dialogo.DBGridCopias, &Tfrmopciones::Btn3_3Click, "copias", "MensajeEliminar", QMessageBox::No},
        {"printer", 7, v.dialogo.DBGrid_Imp, &Tfrmopciones::DelPrinterClick, "impresoras", "BorrarImpresora", QMessageBox::No},
    };
    for (const auto &c : casos) {
        QVERIFY2(v.dialogo.preparar(c.pagina), c.nombre);
        QVERIFY2(c.lista->topLevelItemCount() == 1, c.nombre);
        v.seleccionar(c.lista, 0);
        // Records whether a box was shown, its text, and the button Enter chose.
        EnterEnCaja enter;
        (v.dialogo.*c.borrar)();
        QVERIFY2(enter.vista, c.nombre);
        QCOMPARE(enter.texto, v.t(c.pregunta));
        QCOMPARE(enter.pulsado, c.no);
        // The row survives: its table still holds one.
        QCOMPARE(v.n((QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(c.tabla)).toUtf8().constData()), 1);
    }
}

QTEST_MAIN(TestListasVentana)
#include "test_listas_ventana.moc"
