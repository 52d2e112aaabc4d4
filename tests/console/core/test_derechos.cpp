/*
 * Checks TDerechos against operator rows inserted into a test database. Each case sets the
 * operator, asks consultar about one column and compares the answer with Concedido, Denegado or
 * SinOperador. The cases cover a name matched regardless of case, an action that asks for no
 * right, account columns above 11, an unknown operator, and a row deleted between queries. A
 * second test checks the text built for a refusal.
 */
#include "ProgramFolderFixture.h"
#include "QtPrinters.h"

#include "Derechos.h"
#include "PasswordHash.h"
#include "Umdatos.h"

#include <gtest/gtest.h>

using R = TDerechos::Resultado;

TEST(Derechos, OperatorRowsAgainstActions)
{
    ProgramFolderFixture folder;
    // The database must exist before conectar can open it.
    folder.makeDatabase();
    TDatos datos;
    ASSERT_EQ(datos.conectar(QStringLiteral("Orvel.mdb"), QString()), Database::OpenResult::Ok);
    // Marta may only deactivate; Luis may switch off with option 1 and stop counters.
    ASSERT_TRUE(datos.db().exec(QStringLiteral(
        "INSERT INTO operadores (NOMBRE, PASS, DESACTIVA, APAGA2, DETCONT, CUEELI) VALUES "
        "('MARTA', 'x', 1, 0, 0, 0), ('Luis', 'x', 0, 1, 1, 1)")));
    // TDerechos reads its answers from datos, so it sees the rows inserted above.
    TDerechos derechos(datos);
    const struct {
        const char *operador;
        QString columna;
        R esperado;
    } cases[] = {
        {"marta", TDerechos::columna_accion(OperacionAccion::Desactivar), R::Concedido},   // the row holds it in capitals
        {"Marta", TDerechos::columna_accion(OperacionAccion::Activar), R::Denegado},
        {"Marta", TDerechos::columna_accion(OperacionAccion::Apagar2), R::Denegado},
        {"Luis", TDerechos::columna_accion(OperacionAccion::Apagar2), R::Concedido},
        {"Luis", TDerechos::columna_accion(OperacionAccion::Apagar1), R::Denegado},
        {"Luis", TDerechos::columna_accion(OperacionAccion::DetenerContador), R::Concedido},
        {"Luis", TDerechos::columna_accion(OperacionAccion::SinDerecho), R::Concedido},     // asks for nothing
        {"Luis", TDerechos::columna_cuentas(2), R::Concedido},
        {"Marta", TDerechos::columna_cuentas(2), R::Denegado},
        {"Marta", TDerechos::columna_cuentas(12), R::Concedido},  // above 11: granted
        {"ADMIN", TDerechos::columna_accion(OperacionAccion::ApagarTodos), R::Concedido},
        {"Nadie", TDerechos::columna_accion(OperacionAccion::Desactivar), R::SinOperador},
        {"Nadie", TDerechos::columna_accion(OperacionAccion::SinDerecho), R::Concedido},
        {"Marta", QStringLiteral("CONFPUE"), R::Denegado},
        {"Marta", QStringLiteral("GRUPOS"), R::Denegado},
    };
    for (const auto &c : cases) {
        // The operator is set again before every query, and the result depends only on that
        // operator and the column.
        derechos.setOperador(QLatin1String(c.operador));
        EXPECT_EQ(derechos.consultar(c.columna), c.esperado) << c.operador << " " << c.columna.toStdString();
    }
    // A deleted row refuses everything without a message.
    ASSERT_TRUE(datos.db().exec(QStringLiteral("DELETE FROM operadores WHERE NOMBRE = 'Luis'")));
    derechos.setOperador(QStringLiteral("Luis"));
    // After the delete, setting the same name again gives SinOperador, so consultar reads the
    // current table.
    EXPECT_EQ(derechos.consultar(QStringLiteral("APAGA2")), R::SinOperador);
}

TEST(Derechos, RefusalText)
{
    // No database is created here; building the refusal text needs none.
    ProgramFolderFixture folder;
    TDatos datos;
    TDerechos derechos(datos);
    derechos.setOperador(QStringLiteral("marta"));
    // The operator name is kept as it was set, followed by a colon, two carriage returns and the
    // message.
    EXPECT_EQ(derechos.texto_rechazo(QStringLiteral("No tiene permiso.")),
              QStringLiteral("marta:\r\rNo tiene permiso."));
}
