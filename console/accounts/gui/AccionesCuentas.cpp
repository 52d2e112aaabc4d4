/*
 * Runs the account actions of the main window on the grid's current account. Each action is
 * registered by name and checks the operator's right through Entorno::permiso, which lets
 * everything when unset. Each action then opens TFrmModusr, a top-up window or a database call,
 * and afterwards reloads the grid, recounts it and reports the actions' state through
 * Entorno::estado. While an editor is open, m_editor points at it, so top-ups open over it and
 * copy their new balance into its fields. Station use, through Entorno::sala, blocks deleting an
 * account in use.
 */
#include "AccionesCuentas.h"
#include "Latin1.h"

#include "ConsultasCuenta.h"
#include "DuracionTexto.h"
#include "LanguageFile.h"
#include "MessageBox.h"
#include "RegistroAcciones.h"
#include "RejillaCuentas.h"
#include "UFrmLabelUsr.h"
#include "UCodigosCaducidad.h"
#include "UFrmbusqcue.h"
#include "Ucuentas.h"
#include "Umdatos.h"
#include "Umodusr.h"
#include "Umovcueimpresiones.h"
#include "Umovcuetiempo.h"
#include "UsosCuenta.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QUrl>

namespace {

// The numbered rights of the account actions.
enum : uint { CUEADD = 0, CUEMOD = 1, CUEELI = 2, CUECRE = 3, CUECOP = 4, PRINTLABEL1 = 6, IMPLOGPAS = 9, DELCUECAD = 10 };

} // namespace

// A click on the grid only refreshes the actions' state, while a double click edits the account or
// creates one.
TAccionesCuentas::TAccionesCuentas(const Entorno &entorno, TRejillaCuentas &rejilla, QObject *parent)
    : QObject(parent), m_e(entorno), m_rejilla(rejilla)
{
    connect(rejilla.JvContenidoDBGridCuentas(), &TGridCuentas::pulsada, this,
            &TAccionesCuentas::JvContenidoDBGridCuentasMouseDown);
    connect(rejilla.JvContenidoDBGridCuentas(), &TGridCuentas::dobleClic, this,
            &TAccionesCuentas::JvContenidoDBGridCuentasDblClick);
}

// imprimir_login calls imprimir_ticket_cuenta without checking it, so it is registered only when
// that callback is set.
void TAccionesCuentas::registrar(TRegistroAcciones &r)
{
    r.registrar(L("nueva_cuenta"), [this] { nueva_cuenta(); });
    r.registrar(L("modificar_cuenta"), [this] { modificar_cuenta(); });
    r.registrar(L("eliminar_cuenta"), [this] { eliminar_cuenta(); });
    r.registrar(L("ficha_cliente"), [this] { ficha_cliente(); });
    r.registrar(L("enviar_email"), [this] { enviar_email(); });
    r.registrar(L("modificar_credito_tiempo"), [this] { modificar_credito_tiempo(); });
    r.registrar(L("modificar_credito_copias"), [this] { modificar_credito_copias(); });
    r.registrar(L("imprimir_etiquetas"), [this] { imprimir_etiquetas(); });
    if (m_e.imprimir_ticket_cuenta)
        r.registrar(L("imprimir_login"), [this] { imprimir_login(); });
    r.registrar(L("buscar_cuenta"), [this] { buscar_cuenta(); });
    r.registrar(L("eliminar_cuentas_caducadas"), [this] { eliminar_cuentas_caducadas(); });
    r.registrar(L("ordenar_cuentas_login"), [this] { ordenar_cuentas_login(); });
    r.registrar(L("ordenar_cuentas_nombre"), [this] { ordenar_cuentas_nombre(); });
}

QString TAccionesCuentas::t(const char *clave) const
{
    // Without a translator the key itself is shown.
    return m_e.traductor ? m_e.traductor->text(L(clave)) : L(clave);
}

void TAccionesCuentas::error(const QString &texto)
{
    MessageBox::show(m_e.ventana, t("Atencion"), texto, MessageBox::Icon::Error);
}

bool TAccionesCuentas::hay_filas() const
{
    return m_rejilla.filas() > 0;
}

// An empty login keeps the grid on its current account, and a reload failure is shown to the
// operator.
void TAccionesCuentas::recargar(const QString &login)
{
    QString e;
    if (!m_rejilla.abrir(&e, login))
        error(e);
}

void TAccionesCuentas::mostrar()
{
    // The grid is read before counting, since contar_cuentas takes the row count the reload left.
    recargar();
    contar_cuentas();
    estado_acciones_cuentas();
}

void TAccionesCuentas::estado_acciones_cuentas()
{
    if (m_e.estado)
        m_e.estado(hay_filas(), m_rejilla.orden());
}

void TAccionesCuentas::buscar_cuenta()
{
    ::buscar_cuenta(m_e.ventana, m_rejilla);
    estado_acciones_cuentas();
}

// The right is asked first, so that an operator without it is refused on an empty grid too.
void TAccionesCuentas::eliminar_cuentas_caducadas()
{
    if ((m_e.permiso && !m_e.permiso(DELCUECAD)) || !hay_filas())
        return;
    // The lambda copies the pointer. Without stations it answers false, so no account counts as in
    // use.
    TUsosCuenta *sala = m_e.sala;
    ::eliminar_cuentas_caducadas(
        m_e.ventana, *m_e.datos, [sala](const QString &login) { return sala && sala->cuenta_activa(login); },
        [this] { recargar(); });
    contar_cuentas();
    estado_acciones_cuentas();
}

void TAccionesCuentas::contar_cuentas()
{
    m_rejilla.contar_cuentas(m_rejilla.filas());
}

void TAccionesCuentas::abrir_editor(TFrmModusr &editor)
{
    // The editor gets the same rights and can start both top-ups. m_editor is a QPointer, so it
    // reads null once the editor is destroyed, and each caller clears it after exec.
    editor.permiso = m_e.permiso;
    editor.derecho = m_e.derecho;
    editor.credito_tiempo = [this] { modificar_credito_tiempo(); };
    editor.credito_copias = [this] { modificar_credito_copias(); };
    m_editor = &editor;
}

void TAccionesCuentas::nueva_cuenta()
{
    if (m_e.permiso && !m_e.permiso(CUEADD))
        return;
    TFrmModusr editor(*m_e.datos, *m_e.cuentas, m_e.sala, m_e.ventana);
    abrir_editor(editor);
    editor.preparar_nueva();
    bool mostrar_ventana = true;
    // Only when option op2_8 is nonzero and the operator answers Yes is the account generated.
    // Then, if op2_1 is nonzero, the editor's accept runs without showing the window. The window
    // opens only if that accept did not end Accepted. Otherwise, when op2_1 is zero, the operator
    // is told with nologin and the window opens as usual.
    if (m_e.datos->opcion(L("op2_8")).toInt() != 0
        && MessageBox::show(m_e.ventana, t("atencion"), t("generacuenta"), MessageBox::Icon::Question,
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        if (m_e.datos->opcion(L("op2_1")).toInt() != 0) {
            editor.BtnAceptarClick();
            mostrar_ventana = editor.result() != QDialog::Accepted;
        } else {
            MessageBox::show(m_e.ventana, t("atencion"), t("nologin"), MessageBox::Icon::Error);
        }
    }
    if (mostrar_ventana)
        editor.exec();
    const bool creada = editor.result() == QDialog::Accepted;
    // The login is read before the editor goes out of scope, so the reload can land on the new
    // account.
    const QString login = editor.EDITCUENTA->text();
    m_editor.clear();
    if (creada) {
        recargar(login);
        contar_cuentas();
    }
    estado_acciones_cuentas();
}

void TAccionesCuentas::modificar_cuenta()
{
    if (!hay_filas() || (m_e.permiso && !m_e.permiso(CUEMOD)))
        return;
    TFrmModusr editor(*m_e.datos, *m_e.cuentas, m_e.sala, m_e.ventana);
    abrir_editor(editor);
    // When the account cannot be prepared, no window opens and the grid is not reloaded.
    if (editor.preparar_modificacion(m_rejilla.login_actual(), m_e.derecho)) {
        editor.exec();
        if (editor.result() == QDialog::Accepted)
            recargar(editor.EDITCUENTA->text());
    }
    m_editor.clear();
    estado_acciones_cuentas();
}

void TAccionesCuentas::ficha_cliente()
{
    if (!hay_filas())
        return;
    TFrmModusr editor(*m_e.datos, *m_e.cuentas, m_e.sala, m_e.ventana);
    abrir_editor(editor);
    if (editor.preparar_ficha(m_rejilla.login_actual()))
        editor.exec();
    m_editor.clear();
    estado_acciones_cuentas();
}

void TAccionesCuentas::eliminar_cuenta()
{
    if (!hay_filas() || (m_e.permiso && !m_e.permiso(CUEELI)))
        return;
    const QString login = m_rejilla.login_actual();
    if (MessageBox::show(m_e.ventana, t("Atencion"), t("Elim_Reg").arg(login), MessageBox::Icon::Warning,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        estado_acciones_cuentas();
        return;
    }
    // The in-use check comes after the confirmation and refuses even a confirmed deletion.
    if (m_e.sala && m_e.sala->cuenta_activa(login)) {
        MessageBox::show(m_e.ventana, t("Atencion"), t("cuentaenuso"), MessageBox::Icon::Warning);
        return;
    }
    // The journal rows of the account stay.
    if (!ConsultasCuenta::eliminar(m_e.datos->db(), login)) {
        error(m_e.datos->ultimoError());
        return;
    }
    recargar();
    contar_cuentas();
    estado_acciones_cuentas();
}

// The right is asked first, so that an operator without it is refused on an empty grid too.
void TAccionesCuentas::imprimir_login()
{
    if ((m_e.permiso && !m_e.permiso(IMPLOGPAS)) || !hay_filas())
        return;
    const QString login = m_rejilla.login_actual();
    QString pass;
    qint64 tiempo = 0;
    QString e;
    if (!ConsultasCuenta::credenciales(m_e.datos->db(), login, &pass, &tiempo, &e)) {
        // A failure that gave no text shows nothing.
        if (!e.isEmpty())
            error(e);
        return;
    }
    m_e.imprimir_ticket_cuenta(login, pass, segundos_a_texto(qint32(tiempo)));
}

void TAccionesCuentas::enviar_email()
{
    const QString actual = m_rejilla.login_actual();
    // The current account is added to the grid's marks and stays marked afterwards, since marcas()
    // is changed in place.
    if (!actual.isEmpty() && !m_rejilla.marcas().contains(actual))
        m_rejilla.marcas().append(actual);
    const QStringList marcas = m_rejilla.marcas();
    QString lista;
    for (int i = 0; i < marcas.size(); ++i) {
        // Each marked login is made current in turn, so the grid ends on the last one. Logins
        // without an email add nothing.
        m_rejilla.ir_a(marcas.at(i));
        const QString email = ConsultasCuenta::email(m_e.datos->db(), marcas.at(i));
        if (!email.trimmed().isEmpty()) {
            lista += email;
            if (i + 1 < marcas.size())
                lista += QLatin1Char(',');
        }
    }
    if (lista.isEmpty()) {
        MessageBox::show(m_e.ventana, t("Atencion"), t("MensajeMail"), MessageBox::Icon::Information);
        return;
    }
    QUrl url;
    // The addresses go in the mailto path with an empty subject, for the desktop's mail handler.
    url.setScheme(L("mailto"));
    url.setPath(lista);
    url.setQuery(L("subject="));
    if (!QDesktopServices::openUrl(url))
        error(t("Errormensaje1") + L("\r\n") + t("errormensaje2"));
}

QWidget *TAccionesCuentas::padre_de_venta() const
{
    return m_editor ? static_cast<QWidget *>(m_editor.data()) : m_e.ventana;
}

// The pointer to member chooses which editor field shows the new balance. The callback holds its
// own QPointer, so a sale after the editor is gone writes nothing. When cargar refuses the
// account, nothing opens.
void TAccionesCuentas::vender(TVentanaVentaCuenta &ventana, QLineEdit *TFrmModusr::*campo_editor)
{
    if (!ventana.cargar(m_rejilla.login_actual()))
        return;
    if (m_editor) {
        QPointer<TFrmModusr> editor = m_editor;
        ventana.al_cambiar_saldo = [editor, campo_editor](const QString &s) {
            if (editor)
                (editor->*campo_editor)->setText(s);
        };
    }
    ventana.exec();
}

void TAccionesCuentas::modificar_credito_tiempo()
{
    if (!hay_filas() || (m_e.permiso && !m_e.permiso(CUECRE)))
        return;
    Tfrmmovcuetiempo ventana(*m_e.datos, *m_e.cuentas, m_e.sala, padre_de_venta());
    vender(ventana, &TFrmModusr::Edittiempo);
}

void TAccionesCuentas::modificar_credito_copias()
{
    if (!hay_filas() || (m_e.permiso && !m_e.permiso(CUECOP)))
        return;
    Tfrmmovcueimpresiones ventana(*m_e.datos, *m_e.cuentas, m_e.sala, padre_de_venta());
    vender(ventana, &TFrmModusr::EditCopias);
}

void TAccionesCuentas::imprimir_etiquetas()
{
    // Needs no rows: the right alone.
    if (m_e.permiso && !m_e.permiso(PRINTLABEL1))
        return;
    // Order 1 is the by-name order of the grid, so the labels follow the grid's order.
    mostrar_etiquetas(*m_e.datos, m_rejilla.orden() == 1, m_e.ventana);
}

void TAccionesCuentas::ordenar_cuentas_login()
{
    QString e;
    // 0 sorts by login and 1 by name; RejillaCuentas::abrir uses the name order only for 1.
    if (!m_rejilla.ordenar(0, &e))
        error(e);
    estado_acciones_cuentas();
}

void TAccionesCuentas::ordenar_cuentas_nombre()
{
    QString e;
    if (!m_rejilla.ordenar(1, &e))
        error(e);
    estado_acciones_cuentas();
}

void TAccionesCuentas::JvContenidoDBGridCuentasMouseDown()
{
    estado_acciones_cuentas();
}

void TAccionesCuentas::JvContenidoDBGridCuentasDblClick()
{
    // An empty grid turns a double click into creating an account.
    if (hay_filas())
        modificar_cuenta();
    else
        nueva_cuenta();
}
