#pragma once

#include "VentanaTarjeta.h"

#include <QMap>
#include <QStringList>

#include <functional>

// The dialog's side of a card procedure, recorded: each line with its keys in angle brackets
// ("Error 101: <novalida>"), the buttons and the login read.
struct VentanaPrueba : TVentanaTarjeta
{
    QStringList lineas;
    bool aceptar = false;
    bool grabar = false;
    QString login_leido;
    QString actual = QStringLiteral("ana");
    QMap<QString, TFilaCuenta> cuentas{
        {QStringLiteral("ana"), {QStringLiteral("ana"), QStringLiteral("secreto"), QStringLiteral("Ana Muñoz")}}};

    void anadir_linea(const LineaTarjeta &linea) override
    {
        QString s;
        for (const ParteLinea &p : linea)
            s += p.clave ? QLatin1Char('<') + p.texto + QLatin1Char('>') : p.texto;
        lineas << s;
    }
    void limpiar_lineas() override { lineas.clear(); }
    void habilitar_aceptar(bool si) override { aceptar = si; }
    void habilitar_grabar(bool si) override { grabar = si; }
    void poner_login_leido(const QString &login) override { login_leido = login; }
    QString login_actual() override { return actual; }
    std::optional<TFilaCuenta> leer_cuenta(const QString &login) override
    {
        const auto it = cuentas.constFind(login);
        return it == cuentas.constEnd() ? std::nullopt : std::optional<TFilaCuenta>(*it);
    }
    // What a wait of the procedure does (nothing unless set): a test moves the card's clock.
    std::function<void(int)> al_esperar;
    void esperar(int ms) override
    {
        if (al_esperar)
            al_esperar(ms);
    }
};
