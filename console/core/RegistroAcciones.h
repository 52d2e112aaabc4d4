#pragma once

#include <QHash>
#include <QString>

#include <functional>

// The console's actions by name. The module that owns an action registers it; the action
// bars, the popup menu and the list's double click run it by name. An action nobody
// registered is offered disabled.
class TRegistroAcciones
{
public:
    using Accion = std::function<void()>;
    using Disponible = std::function<bool()>;

    // disponible: whether the action does something now (none: always).
    void registrar(const QString &nombre, Accion accion, Disponible disponible = {});
    void quitar(const QString &nombre);
    // Registered and available.
    bool registrada(const QString &nombre) const;
    // False when the action is not registered or not available.
    bool ejecutar(const QString &nombre) const;

private:
    struct Entrada {
        Accion accion;
        Disponible disponible;
    };
    QHash<QString, Entrada> m_acciones;
};
