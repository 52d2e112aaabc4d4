#pragma once

#include <QString>

class TDatos;

// The station actions' rights checks, by their numbers (0 to 2: the switch-off options).
enum class OperacionAccion : int {
    Apagar1 = 0,
    Apagar2 = 1,
    Apagar3 = 2,
    SinDerecho = 3,   // always granted
    Administrador = 4,
    DetenerContador = 5,
    Visor = 6,
    ApagarTodos = 7,
    Desactivar = 8,
    Activar = 9,
};

// The operator rights: one Boolean column of operadores per right. The current operator is
// the row whose NOMBRE equals the login name, letter case ignored.
class TDerechos
{
public:
    enum class Resultado { Concedido, Denegado, SinOperador };

    explicit TDerechos(TDatos &datos) : m_datos(datos) {}

    // The login name as the operator typed it at login.
    void setOperador(const QString &nombre) { m_operador = nombre; }
    QString operador() const { return m_operador; }

    // An empty column is a right nobody is asked for.
    Resultado consultar(const QString &columna) const;

    // The columns behind the numbered checks; empty when the number asks for nothing.
    static QString columna_cuentas(uint operacion);
    static QString columna_accion(OperacionAccion operacion);

    // The refusal text: the operator's name, ":", two carriage returns and the language text.
    QString texto_rechazo(const QString &noPermiso) const;

private:
    TDatos &m_datos;
    QString m_operador;
};
