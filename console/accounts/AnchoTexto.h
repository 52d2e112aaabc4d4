#pragma once

#include <QString>

// Declared text widths, in characters, of the account tables and catalogues. Writers cut
// longer values to these widths, as the database of the console always did.
namespace Ancho {

constexpr int Login = 10;
constexpr int Pass = 10;
constexpr int Nombre = 100;
constexpr int Tipo = 1;
constexpr int Tarifa = 20;
constexpr int Dir = 100;
constexpr int Localidad = 50;
constexpr int CP = 10;
constexpr int Provincia = 50;
constexpr int DNI = 20;
constexpr int EMAIL = 100;
constexpr int Telf = 20;
constexpr int Foto = 255;

constexpr int Cuenta = 10;        // movcuentas.CUENTA
constexpr int Concepto = 255;     // movcuentas.CONCEPTO
constexpr int SaldoMov = 20;      // movcuentas.SALDOTI_MOV

constexpr int Art = 50;           // udart.ART
constexpr int CodLimite = 10;     // limites.cod
constexpr int DesLimite = 50;     // limites.des
constexpr int Codigo = 20;        // bonos.CODIGO, copias.CODIGO
constexpr int Descripcion = 50;   // bonos.DESCRIPCION, copias.DESCRIPCION
constexpr int NomEsquema = 50;    // esquemas.NOM

} // namespace Ancho

// The first `ancho` characters of text, never splitting a surrogate pair.
QString cortar(const QString &text, int ancho);
