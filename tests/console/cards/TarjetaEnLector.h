#pragma once

#include "EmuladorTarjeta.h"
#include "EspacioPcscd.h"
#include "ProgramFolderFixture.h"

#include <gtest/gtest.h>

// pcscd with vpcd naming its reader as asked, and the card emulator ready to go in.
class TarjetaEnLector : public ::testing::Test
{
protected:
    explicit TarjetaEnLector(const QString &lector = QStringLiteral("C3PO LTC31")) : pcscd(lector) {}

    void SetUp() override
    {
        MV_REQUIERE_PCSCD();
        QString error;
        ASSERT_TRUE(pcscd.arrancar(&error)) << error.toStdString();
    }

    // The card goes in with these bytes (a personal card of "ana" unless given).
    void insertar(const QByteArray &memoria = EmuladorTarjeta::tarjeta_personal("ana", "secreto", "Ana Mu\xF1oz"))
    {
        sacar();
        tarjeta.setMemoria(memoria);
        ASSERT_TRUE(tarjeta.insertar());
        ASSERT_TRUE(pcscd.esperar_tarjeta(true));
        tarjeta.limpiar_registro();
    }
    void sacar()
    {
        tarjeta.retirar();
        ASSERT_TRUE(pcscd.esperar_tarjeta(false));
    }

    ProgramFolderFixture carpeta;
    PcscdPrivado pcscd;
    EmuladorTarjeta tarjeta;
};
