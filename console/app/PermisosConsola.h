#pragma once

#include <QString>

#include <functional>
#include <memory>

class LanguageFile;
class QWidget;
class TDatos;
class TDerechos;

// Asks the rights for a column of operadores: true when granted; a refusal is told in a box over
// ventana with traductor's texts ("Atencion", "NoPermiso"); no operator row is refused silently.
bool comprobar_derecho(const TDerechos &derechos, const QString &columna, QWidget *ventana,
                       const LanguageFile &traductor);

// The operator's rights checks of the console: each is false when refused, the operator told
// why, unless no operator row exists, which is refused silently.
class TPermisosConsola
{
public:
    TPermisosConsola(QWidget &ventana, const LanguageFile &traductor, std::function<QString()> operador);
    ~TPermisosConsola();

    void setDatos(TDatos *datos) { m_datos = datos; }
    // The right of a column of operadores.
    bool comprobar(const QString &columna);
    // The rights of the logged-in operator, shared with the settings; the data must be set.
    TDerechos &derechos();

private:
    QWidget &m_ventana;
    const LanguageFile &m_traductor;
    std::function<QString()> m_operador;
    TDatos *m_datos = nullptr;
    std::unique_ptr<TDerechos> m_derechos;
};
