#pragma once

// The main window's modes, with the numbers the console has always given them.

// What the content list shows (its tag).
enum class ModoContenido : int {
    Ninguno = -1,   // before the first view
    Parametros = 100,
    Operadores = 200,
    Informes = 300,
    Movimientos = 400,
    PuestosIP = 500,
    PuestosHost = 501,
};

// A navigation tree's flag: rebuild the action bars at its next selection change.
enum class Reconstruir : int { No = 0, Si = 1 };

// The pages of the navigation pane, in order.
enum class Pagina : int { Equipos = 0, Supervision = 1, Administracion = 2, Informes = 3 };

// The detail panels under the content.
enum class TipoDetalle : int {
    Ninguno = 0,
    Operadores = 1,
    Puestos = 2,
    Reiniciar = 3,
    Supervision = 4,        // no single station selected
    PuestoSupervision = 5,  // exactly one station selected
};
