/*
 * Puts the supervision grid in a plain window and drives it as a user would: clicks on row cells
 * and header sections. It reads back the rows' station numbers, the marked rows of each tree node
 * and the model's marks for each column. BaseGrupos makes a database in a test program folder with
 * two groups.
 */
#pragma once

#include "PuestosPrueba.h"

#include "ProgramFolderFixture.h"
#include "Umdatos.h"

#include "ModeloPuestos.h"
#include "RejillaSupervision.h"
#include "VistaPuestos.h"

#include <QHeaderView>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// A window holding the supervision grid over a station list, with selection records for
// `nodos` tree nodes.
struct RejillaPrueba {
    TListaPuestos lista;
    QWidget ventana;
    std::unique_ptr<TRejillaSupervision> rejilla;

    // Each of the nodos selection records takes its node index and starts with no marked rows;
    // datos may stay null.
    explicit RejillaPrueba(TDatos *datos = nullptr, int nodos = 3)
    {
        auto *layout = new QVBoxLayout(&ventana);
        layout->setContentsMargins(0, 0, 0, 0);
        rejilla = std::make_unique<TRejillaSupervision>(lista, datos, &ventana);
        layout->addWidget(rejilla->vista());
        for (int i = 0; i < nodos; ++i)
            rejilla->selecciones.append(TFilas_seleccionadas{i, {}});
        ventana.resize(400, 300);
    }

    TVistaPuestos *vista() const { return rejilla->vista(); }
    TModeloPuestos *modelo() const { return rejilla->modelo(); }

    bool mostrar_ventana()
    {
        ventana.show();
        return QTest::qWaitForWindowExposed(&ventana);
    }

    // As the supervision tree does when a node is selected.
    void mostrar(int nodo = 0, qint32 grupo = 0)
    {
        rejilla->mostrar_supervision(nodo, grupo);
        rejilla->tag = EstadoRejilla::Normal;
    }

    QRect celda(int fila, int columna) const
    {
        // Rows count from 1 here, so row 1 is model row 0.
        return vista()->visualRect(modelo()->index(fila - 1, columna));
    }

    void clic(int fila, Qt::KeyboardModifiers teclas = {})
    {
        // Aims at the centre of the row's first cell, so the click lands on that row with the
        // given modifier keys.
        QTest::mouseClick(vista()->viewport(), Qt::LeftButton, teclas, celda(fila, 0).center());
    }

    void clic_cabecera(int seccion)
    {
        QHeaderView *cab = rejilla->cabecera();
        // sectionViewportPosition is relative to the header's viewport, so the point stays on the
        // section's middle even when the header is scrolled.
        const QPoint punto(cab->sectionViewportPosition(seccion) + cab->sectionSize(seccion) / 2,
                           cab->height() / 2);
        QTest::mouseClick(cab->viewport(), Qt::LeftButton, {}, punto);
    }

    QList<qint32> marcadas(int nodo = 0) const
    {
        return rejilla->selecciones[nodo].filas_marcadas;
    }

    // The station numbers of the grid rows, from row 1.
    QList<qint32> numeros()
    {
        QList<qint32> numeros;
        // The list stays locked while the indices are read, and each entry of mapa_filas is an
        // index into the locked list's puestos.
        auto bloqueo = lista.bloquear();
        for (qint32 indice : rejilla->mapa_filas)
            numeros.append(bloqueo.puestos()[indice]->num_puesto);
        return numeros;
    }

    QList<int> marcas() const
    {
        QList<int> m;
        for (int s = 0; s < NUM_COLUMNAS; ++s)
            m.append(modelo()->marca(s));
        return m;
    }
};

// A database whose Grupos table holds "G" (ID 1) and "H" (ID 2).
struct BaseGrupos {
    ProgramFolderFixture carpeta;
    TDatos datos;

    bool abrir()
    {
        carpeta.makeDatabase();
        // Succeeds only if both the connection to Orvel.mdb and the insert of the two groups
        // succeed.
        return datos.conectar(QStringLiteral("Orvel.mdb"), QString()) == Database::OpenResult::Ok &&
               datos.db().exec(QStringLiteral("INSERT INTO Grupos (ID, Nombre) VALUES (1, ?), (2, ?)"),
                               {QStringLiteral("G"), QStringLiteral("H")});
    }
};
