// The operators view's actions over a keyed database: only ADMIN adds, edits and deletes
// operators; names and passwords are bound values and the passwords are stored hashed.
#include "ConnectedDatabase.h"
#include "EnterEnCaja.h"
#include "ModalAnswer.h"

#include "Contenido.h"
#include "LanguageFile.h"
#include "MessageBox.h"
#include "Operadores.h"
#include "UAcceso.h"
#include "RegistroAcciones.h"
#include "Umenus.h"
#include "VistaContenido.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Fixture for each operators test: one database, the main-window language file, an action
// registry, a content view on a parent widget and the operator actions. Members are initialised in
// declaration order, so the translator, registry and window exist before contenido, and usuario
// exists before acciones.
struct EntornoOperadores
{
    ConnectedDatabase bd;
    LanguageFile traductor{QStringLiteral("FrmMain")};
    TRegistroAcciones registro;
    QWidget ventana;
    TContenido contenido{traductor, registro, &ventana};
    QString usuario = QStringLiteral("ADMIN");
    // The current user is read through the lambda each time an action runs, so assigning usuario
    // after construction changes who acts; solo_admin relies on this.
    TAccionesOperadores acciones{bd.db(), contenido, traductor, [this] { return usuario; }, &ventana};
    // cajas records every box shown, in order; respuestas holds queued answers that are used up
    // front to back.
    QList<MessageBox::Shown> cajas;
    QList<QMessageBox::StandardButton> respuestas;

    EntornoOperadores()
    {
        // The data are attached and the actions registered before the list is filled, so
        // registro.ejecutar can find nuevo_operador by name.
        contenido.setDatos(&bd.datos);
        acciones.registrar(registro);
        contestar();
        contenido.mostrar_operadores();
    }
    // Boxes are recorded and answered from respuestas (Ok when none is left).
    void contestar()
    {
        // The answerer is set on the MessageBox class, not on this object, and its lambda captures
        // this; that is why the destructor clears it.
        MessageBox::setAnswerer([this](const MessageBox::Shown &s) {
            cajas << s;
            // For example, with respuestas holding {No}, the first box is answered No and every
            // later box Ok.
            return respuestas.isEmpty() ? QMessageBox::Ok : respuestas.takeFirst();
        });
    }
    ~EntornoOperadores() { MessageBox::setAnswerer({}); }

    // Counts operator rows. A fresh database holds one row, ADMIN, so the tests expect 1 at the
    // start and 2 after one insert.
    qint64 filas() { return bd.valor("SELECT COUNT(*) FROM operadores").toLongLong(); }
    // Selects the operator of that name in the view.
    void seleccionar(const QString &nombre)
    {
        // The loop calls seleccionar for every row whose text matches. If no row matches, nothing
        // is called and the selection is left as it was.
        TVistaContenido *lista = contenido.lista();
        for (int i = 0; i < lista->count(); ++i)
            if (lista->texto(i) == nombre)
                lista->seleccionar(i);
    }
    // Looks up a text in the FrmMain language file, so box texts can be compared with what the
    // view shows.
    QString t(const char *clave) const { return traductor.text(QString::fromLatin1(clave)); }
};

// Builds a new Frmmenus language file on each call, to compare the operator dialog's list labels
// and messages.
QString menus(const char *clave)
{
    return LanguageFile(QStringLiteral("Frmmenus")).text(QString::fromLatin1(clave));
}

} // namespace

// Each slot builds its own EntornoOperadores, so database rows, triggers and queued answers never
// carry from one test to the next.
class TestOperadores : public QObject
{
    Q_OBJECT

private slots:
    void alta_de_admin();
    void nombre_existente_sin_mayusculas();
    void alta_rechazada_por_la_base();
    void solo_admin();
    void editar();
    void eliminar();
    void comprobaciones_del_dialogo_data();
    void comprobaciones_del_dialogo();
};

// ADMIN adds "O'Brien" with three rights: those columns 1, the other 36 offered 0, EDITCAT
// left to its default, the password hashed and usable to log in.
void TestOperadores::alta_de_admin()
{
    EntornoOperadores e;
    // The handler must be queued before the action that opens the dialog; here registro.ejecutar
    // opens it.
    answerNextModal<TFrmmenus>([](TFrmmenus *d) {
        QVERIFY(d->EditOperador->isEnabled());
        QCOMPARE(d->focusWidget(), d->EditOperador);
        QCOMPARE(d->ListView->count(), 39);
        QCOMPARE(d->ListView->item(7)->text(), menus("Lista7"));
        d->EditOperador->setText(QStringLiteral("O'Brien"));
        d->EditPass1->setText(QStringLiteral("pa'ss"));
        d->EditPass2->setText(QStringLiteral("pa'ss"));
        // Checks list items 0, 20 and 38. The check on dados below expects them stored as CONFPUE,
        // CUEADD and DISINFORMES, and every other offered column as 0.
        for (int i : {0, 20, 38})
            d->ListView->item(i)->setCheckState(Qt::Checked);
        d->btnOK->click();
    });
    // Runs the action by its registered name, as a menu or button would.
    QVERIFY(e.registro.ejecutar(QStringLiteral("nuevo_operador")));
    QVERIFY(e.cajas.isEmpty());
    QCOMPARE(e.filas(), 2);

    const QStringList columnas = Operadores::columnas();
    // The right columns come from Operadores::columnas(), so the query follows that list. Result
    // column 0 is PASS, 1 is EDITCAT, and the rights start at 2, hence the i + 2 below.
    Statement q = e.bd.db().query(QStringLiteral("SELECT PASS, EDITCAT, ") + columnas.join(QLatin1String(", "))
                                      + QStringLiteral(" FROM operadores WHERE NOMBRE = ?"),
                                  {QStringLiteral("O'Brien")});
    QVERIFY(q.next());
    // The stored PASS must differ from the typed text, which shows it went through hashing.
    QVERIFY(q.text(0) != QLatin1String("pa'ss"));
    QCOMPARE(q.intValue(1), 0);
    QStringList dados;
    for (int i = 0; i < columnas.size(); ++i)
        if (q.intValue(i + 2) != 0)
            dados << columnas[i];
    QCOMPARE(dados, (QStringList{QStringLiteral("CONFPUE"), QStringLiteral("CUEADD"), QStringLiteral("DISINFORMES")}));
    QVERIFY(e.bd.datos.comprobar_pass_operador(QStringLiteral("O'Brien"), QStringLiteral("pa'ss")));
    // Dropping the quote makes the check fail, so the quote is part of the stored password and was
    // not lost on the way to the database.
    QVERIFY(!e.bd.datos.comprobar_pass_operador(QStringLiteral("O'Brien"), QStringLiteral("pass")));
    {
        // And through the login window, as the operator would.
        TDatos datos;
        // A second TDatos opens the same file with the fixture's key. The login window therefore
        // reads the new row through a connection of its own.
        QString clave = ConnectedDatabase::clave();
        TFrmAcceso acceso(datos, &clave);
        QCOMPARE(datos.conectar(QStringLiteral("Orvel.mdb"), clave), Database::OpenResult::Ok);
        // iniciar fills OPListView; the name is looked up only after that.
        acceso.iniciar();
        const auto items = acceso.OPListView->findItems(QStringLiteral("O'Brien"), Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        acceso.OPListView->setCurrentItem(items.first());
        acceso.Editpass->setText(QStringLiteral("pa'ss"));
        acceso.btnOK->click();
        QCOMPARE(acceso.result(), int(QDialog::Accepted));
        QCOMPARE(acceso.Usuario(), QStringLiteral("O'Brien"));
        QVERIFY(e.cajas.isEmpty());
    }
    // The view is refilled with its first item selected.
    QCOMPARE(e.contenido.lista()->count(), 2);
    QCOMPARE(e.contenido.lista()->seleccionado(), 0);
}

// The name check ignores case: "o'brien" is refused against the stored "O'Brien". One warning is
// shown, the dialog stays open with focus on the name, and no row is added.
void TestOperadores::nombre_existente_sin_mayusculas()
{
    EntornoOperadores e;
    // The doubled quote is SQL escaping inside the literal, so the stored name is O'Brien.
    QVERIFY(e.bd.sql("INSERT INTO operadores (NOMBRE, PASS) VALUES ('O''Brien', '')"));
    QList<MessageBox::Shown> vistas;
    answerNextModal<TFrmmenus>([&e, &vistas](TFrmmenus *d) {
        d->EditOperador->setText(QStringLiteral("o'brien"));
        d->btnOK->click();
        // The boxes are copied inside the handler, so they are known to have appeared while the
        // dialog was still open.
        vistas = e.cajas;
        QVERIFY(d->isVisible());
        QCOMPARE(d->focusWidget(), d->EditOperador);
        // Rejecting closes the dialog without adding, which lets nuevo_operador return.
        d->reject();
    });
    e.acciones.nuevo_operador();
    QCOMPARE(vistas.size(), 1);
    QCOMPARE(vistas[0].text, menus("NombreExistente"));
    QCOMPARE(vistas[0].icon, MessageBox::Icon::Warning);
    QCOMPARE(e.filas(), 2);
}

// A row the database refuses is told in the console's language, not in the engine's words.
void TestOperadores::alta_rechazada_por_la_base()
{
    EntornoOperadores e;
    // The trigger aborts every INSERT into operadores. The test expects the Datos file's
    // ValorNoPermitido text with an Error icon, and the count to stay at 1.
    QVERIFY(e.bd.sql("CREATE TRIGGER sin_altas BEFORE INSERT ON operadores BEGIN SELECT RAISE(ABORT, 'no new rows'); END"));
    answerNextModal<TFrmmenus>([](TFrmmenus *d) {
        d->EditOperador->setText(QStringLiteral("PEPE"));
        d->btnOK->click();
    });
    e.acciones.nuevo_operador();
    QCOMPARE(e.cajas.size(), 1);
    QCOMPARE(e.cajas[0].text, LanguageFile(QStringLiteral("Datos")).text(QStringLiteral("ValorNoPermitido")));
    QCOMPARE(e.cajas[0].icon, MessageBox::Icon::Error);
    QCOMPARE(e.filas(), 1);
}

// Any other operator, "admin" in other case included, gets the refusal and nothing changes.
void TestOperadores::solo_admin()
{
    // Each name gets a fresh fixture. The "admin" pass shows the ADMIN check is case-sensitive.
    for (const char *usuario : {"PEPE", "admin"}) {
        EntornoOperadores e;
        e.usuario = QString::fromLatin1(usuario);
        QVERIFY(e.bd.sql("INSERT INTO operadores (NOMBRE, PASS) VALUES ('PEPE', '')"));
        e.contenido.mostrar_operadores();
        // PEPE is selected so that edit and delete have a target; the refusal must still come
        // first.
        e.seleccionar(QStringLiteral("PEPE"));
        e.acciones.nuevo_operador();
        e.acciones.editar_permisos_operador();
        e.acciones.eliminar_operador();
        // Each of the three actions shows exactly one box, and none of them opens the dialog.
        QCOMPARE(e.cajas.size(), 3);
        for (const MessageBox::Shown &c : std::as_const(e.cajas)) {
            QCOMPARE(c.text, e.t("MensajeAdmin"));
            QCOMPARE(c.icon, MessageBox::Icon::Warning);
        }
        QCOMPARE(e.filas(), 2);
    }
}

// ADMIN's own row offers the password only; another operator's rights are shown and
// written back, EDITCAT untouched; empty password fields keep the stored password.
void TestOperadores::editar()
{
    EntornoOperadores e;
    // PEPE starts with EDITCAT 1, so the test can show that editing leaves a column outside the
    // offered list alone.
    QVERIFY(e.bd.sql("INSERT INTO operadores (NOMBRE, PASS, EDITCAT, LISTMOV) VALUES ('PEPE', ?, 1, 1)",
                     {QStringLiteral("x")}));
    // Gives PEPE a password through Operadores::actualizar, looking the row up by its ID.
    QVERIFY(Operadores::actualizar(e.bd.db(), e.bd.valor("SELECT ID FROM operadores WHERE NOMBRE = 'PEPE'").toLongLong(),
                                   QStringLiteral("vieja"), nullptr));
    e.contenido.mostrar_operadores();

    e.seleccionar(QStringLiteral("ADMIN"));
    // ADMIN's stored hash is kept so it can be compared after OK is pressed with both password
    // fields empty.
    const QVariant pass_admin = e.bd.valor("SELECT PASS FROM operadores WHERE NOMBRE = 'ADMIN'");
    answerNextModal<TFrmmenus>([](TFrmmenus *d) {
        QVERIFY(!d->EditOperador->isEnabled());
        // ADMIN's own dialog offers a single item and disables the name field and both selection
        // buttons.
        QCOMPARE(d->ListView->count(), 1);
        QCOMPARE(d->ListView->item(0)->text(), menus("operador"));
        QVERIFY(!d->Btn_sel->isEnabled());
        QVERIFY(!d->ButtonBorrar->isEnabled());
        QVERIFY(d->EditPass1->text().isEmpty());
        QCOMPARE(d->focusWidget(), d->EditPass1);
        d->btnOK->click();
    });
    e.acciones.editar_permisos_operador();
    QCOMPARE(e.bd.valor("SELECT PASS FROM operadores WHERE NOMBRE = 'ADMIN'"), pass_admin);

    e.seleccionar(QStringLiteral("PEPE"));
    answerNextModal<TFrmmenus>([](TFrmmenus *d) {
        QCOMPARE(d->EditOperador->text(), QStringLiteral("PEPE"));
        QCOMPARE(d->ListView->count(), 39);
        QCOMPARE(d->ListView->item(35)->checkState(), Qt::Checked);   // LISTMOV
        // The test expects Btn_selClick to check every item: after OK, CONFPUE + GRUPOS + CUECOP
        // is 3, while LISTMOV, unchecked alone afterwards, is 0.
        d->Btn_selClick();
        d->ListView->item(35)->setCheckState(Qt::Unchecked);
        d->EditPass1->setText(QStringLiteral("nueva"));
        d->EditPass2->setText(QStringLiteral("nueva"));
        d->btnOK->click();
    });
    e.acciones.editar_permisos_operador();
    QCOMPARE(e.bd.valor("SELECT LISTMOV FROM operadores WHERE NOMBRE = 'PEPE'").toInt(), 0);
    QCOMPARE(e.bd.valor("SELECT CONFPUE + GRUPOS + CUECOP FROM operadores WHERE NOMBRE = 'PEPE'").toInt(), 3);
    QCOMPARE(e.bd.valor("SELECT EDITCAT FROM operadores WHERE NOMBRE = 'PEPE'").toInt(), 1);
    QVERIFY(e.bd.datos.comprobar_pass_operador(QStringLiteral("PEPE"), QStringLiteral("nueva")));
    QVERIFY(e.cajas.isEmpty());
}

// The delete cases run in order on one fixture: ADMIN refused, a No answer, a real box left at its
// default, a database refusal, and finally a Yes that deletes.
void TestOperadores::eliminar()
{
    EntornoOperadores e;
    QVERIFY(e.bd.sql("INSERT INTO operadores (NOMBRE, PASS) VALUES ('O''Brien', '')"));
    e.contenido.mostrar_operadores();

    e.seleccionar(QStringLiteral("ADMIN"));
    e.acciones.eliminar_operador();
    QCOMPARE(e.cajas.size(), 1);
    // Deleting ADMIN is refused with BorrarAdmin and no question is asked.
    QCOMPARE(e.cajas[0].text, e.t("BorrarAdmin"));
    QCOMPARE(e.filas(), 2);

    e.cajas.clear();
    e.seleccionar(QStringLiteral("O'Brien"));
    e.respuestas << QMessageBox::No;
    e.acciones.eliminar_operador();
    QCOMPARE(e.cajas.size(), 1);
    // The confirmation puts the name in as typed, quote included.
    QCOMPARE(e.cajas[0].text, QStringLiteral("¿Eliminar el operador O'Brien?"));
    QCOMPARE(e.filas(), 2);
    // The question really shown, and Enter pressed at once: No.
    {
        EnterEnCaja enter;
        e.acciones.eliminar_operador();
        QVERIFY(enter.vista);
        QCOMPARE(enter.pulsado, QMessageBox::No);
        QCOMPARE(e.filas(), 2);
    }
    // Installs the fixture's answerer again, so the following boxes are recorded in cajas and
    // answered from respuestas.
    e.contestar();

    // A delete the database refuses is told with the data module's text; the operator stays.
    QVERIFY(e.bd.sql("CREATE TRIGGER sin_borrar BEFORE DELETE ON operadores BEGIN SELECT RAISE(ABORT, 'no'); END"));
    e.cajas.clear();
    e.seleccionar(QStringLiteral("O'Brien"));
    e.respuestas << QMessageBox::Yes;
    e.acciones.eliminar_operador();
    // Two boxes: the confirmation, answered Yes from respuestas, then the error for the aborted
    // DELETE.
    QCOMPARE(e.cajas.size(), 2);
    QCOMPARE(e.cajas[1].text, LanguageFile(QStringLiteral("Datos")).text(QStringLiteral("ValorNoPermitido")));
    QCOMPARE(e.cajas[1].icon, MessageBox::Icon::Error);
    QCOMPARE(e.filas(), 2);
    // The view still lists both operators after the failed delete.
    QCOMPARE(e.contenido.lista()->count(), 2);
    // Dropping the trigger lets the final Yes really delete.
    QVERIFY(e.bd.sql("DROP TRIGGER sin_borrar"));

    e.seleccionar(QStringLiteral("O'Brien"));
    e.respuestas << QMessageBox::Yes;
    e.acciones.eliminar_operador();
    QCOMPARE(e.filas(), 1);
    QCOMPARE(e.contenido.lista()->count(), 1);
}

// The rows fix the order of the checks: an empty name first, then an existing name (checked even
// when the passwords differ), then the passwords, compared with case. An empty clave marks a row
// that must be accepted.
void TestOperadores::comprobaciones_del_dialogo_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("pass1");
    QTest::addColumn<QString>("pass2");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("foco");

    QTest::newRow("no name") << "" << "a" << "b" << "NombreUsuario" << "EditOperador";
    // "admin" clashes with the stored ADMIN whatever its case, and is reported before the
    // mismatched passwords.
    QTest::newRow("existing before passwords") << "admin" << "a" << "b" << "NombreExistente" << "EditOperador";
    QTest::newRow("passwords differ in case") << "Nuevo" << "abc" << "ABC" << "PassIncorrecta" << "EditPass1";
    QTest::newRow("passes") << "Nuevo" << "abc" << "abc" << "" << "";
}

void TestOperadores::comprobaciones_del_dialogo()
{
    QFETCH(QString, nombre);
    QFETCH(QString, pass1);
    QFETCH(QString, pass2);
    QFETCH(QString, clave);
    QFETCH(QString, foco);

    EntornoOperadores e;
    // The dialog is built straight on the fixture's database and shown, so focus can be checked.
    // btnOKClick is called directly rather than through a click.
    TFrmmenus d(e.bd.db());
    d.show();
    d.EditOperador->setText(nombre);
    d.EditPass1->setText(pass1);
    d.EditPass2->setText(pass2);
    d.btnOKClick();
    if (clave.isEmpty()) {
        QVERIFY(e.cajas.isEmpty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(e.cajas.size(), 1);
    QCOMPARE(e.cajas[0].text, menus(clave.toLatin1().constData()));
    // Focus is compared by object name, so foco must match the widget's objectName.
    QCOMPARE(d.focusWidget()->objectName(), foco);
}

QTEST_MAIN(TestOperadores)
#include "test_operadores.moc"
