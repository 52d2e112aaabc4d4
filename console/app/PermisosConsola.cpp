/*
 * Checks the logged-in operator's right to a column. The rights object is created from the data on
 * first use, and its operator is refreshed before each check; a refusal is shown as a warning box.
 */
#include "PermisosConsola.h"

#include "Derechos.h"
#include "LanguageFile.h"
#include "MessageBox.h"

TPermisosConsola::TPermisosConsola(QWidget &ventana, const LanguageFile &traductor, std::function<QString()> operador)
    : m_ventana(ventana), m_traductor(traductor), m_operador(std::move(operador))
{
}

TPermisosConsola::~TPermisosConsola() = default;

TDerechos &TPermisosConsola::derechos()
{
    // Dereferences m_datos without a check, so setDatos must come first.
    if (!m_derechos)
        m_derechos = std::make_unique<TDerechos>(*m_datos);
    return *m_derechos;
}

bool TPermisosConsola::comprobar(const QString &columna)
{
    if (!m_derechos && m_datos)
        m_derechos = std::make_unique<TDerechos>(*m_datos);
    if (!m_derechos)
        return false;
    // The operator is read anew on every check, so a new login is seen without rebuilding
    // m_derechos.
    m_derechos->setOperador(m_operador());
    return comprobar_derecho(*m_derechos, columna, &m_ventana, m_traductor);
}

bool comprobar_derecho(const TDerechos &derechos, const QString &columna, QWidget *ventana,
                       const LanguageFile &traductor)
{
    switch (derechos.consultar(columna)) {
    case TDerechos::Resultado::Concedido:
        return true;
    case TDerechos::Resultado::SinOperador:
        return false;
    case TDerechos::Resultado::Denegado:
        // Only a denial falls through to the warning box.
        break;
    }
    MessageBox::show(ventana, traductor.text(QStringLiteral("Atencion")),
                     derechos.texto_rechazo(traductor.text(QStringLiteral("NoPermiso"))), MessageBox::Icon::Warning);
    return false;
}
