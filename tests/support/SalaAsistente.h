#pragma once

#include "ProgramFolderFixture.h"

#include "AccionesPuesto.h"
#include "AsistenteAcciones.h"
#include "ConsolaSala.h"
#include "Sala.h"
#include "Supervision.h"
#include "Uclient.h"
#include "Umdatos.h"

#include <memory>

// A room of three stations (3, 7 and 12, loaded from a real database) and the station
// actions over it (the main window's TConsolaSala, loaded but not started), as the action
// wizard's tests need it.
class SalaAsistente
{
public:
    ProgramFolderFixture folder;
    TDatos datos;
    TConsolaSala consola{datos};
    TSala &sala = consola.sala();
    TSupervision *supervision = &consola.supervision();
    TAccionesPuesto *acciones = &consola.acciones();

    bool preparar(QString *error)
    {
        folder.makeDatabase();
        if (datos.conectar(QStringLiteral("Orvel.mdb"), QString()) != Database::OpenResult::Ok) {
            *error = datos.ultimoError();
            return false;
        }
        if (!datos.db().execScript(QStringLiteral(
                "INSERT INTO puestos (npuesto, ip) VALUES (12, '127.0.0.12'), (3, '127.0.0.3'), "
                "(7, '127.0.0.7');"))) {
            *error = datos.ultimoError();
            return false;
        }
        // Loaded only: these tests run no event loop, so no worker or server is started.
        sala.operador = QStringLiteral("ADMIN");
        return consola.registro().cargar_puestos(false, error);
    }

    TTareaCliente *puesto(int numero) { return sala.lista_puestos.buscar(numero); }

    // What an action handler does before showing the wizard: the selected stations, in row
    // order, that the action applies to go into puestos_accion.
    int elegir(TAccionesPuesto::Accion accion, const QList<int> &numeros)
    {
        QList<int> indices;
        {
            auto bloqueo = sala.lista_puestos.bloquear();
            for (int n : numeros)
                indices << int(bloqueo.puestos().indexOf(puesto(n)));
        }
        return acciones->recoger(accion, indices);
    }

    // Each station as "number:state", with its granted seconds, automatic resume and the
    // command left for it when there are any: "3:2+2700s", "7:5 r300000", "12:0 OFF2".
    QString describir()
    {
        QStringList partes;
        for (int n : {3, 7, 12}) {
            const TTareaCliente &p = *puesto(n);
            QString d = QStringLiteral("%1:%2").arg(n).arg(p.estado_puesto);
            if (p.segundos_concedidos != 0)
                d += QStringLiteral("+%1s").arg(p.segundos_concedidos);
            if (p.reanudar_en_ms != -1)
                d += QStringLiteral(" r%1").arg(p.reanudar_en_ms);
            if (p.orden_pendiente() == ORDEN_OFF)
                d += QStringLiteral(" OFF%1").arg(p.argumento);
            if (p.orden_pendiente() == ORDEN_OFFGNIP)
                d += QStringLiteral(" OFFGNIP");
            partes << d;
        }
        return partes.join(QStringLiteral(", "));
    }
};
