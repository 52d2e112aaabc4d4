#pragma once

#include <QString>

class Database;

// What an editor's check refused: the language key of the message and the name of the field
// that takes the focus. An empty key passes; error holds a failed look-up's database text.
struct TRechazo
{
    QString clave;
    QString campo;
    QString error;
    bool advertencia = false;   // shown with the warning icon, else the information icon
    bool acepta() const { return clave.isEmpty() && error.isEmpty(); }
};

// A row of limites as its editor edits it; every limit in minutes (hours * 60 + minutes).
struct TLimite
{
    QString des;
    int lim_men = 0;
    int lim_sem = 0;
    int lim_dia[7] = {0, 0, 0, 0, 0, 0, 0};   // Monday first
    bool act_lim_dia = false;
};

// A row of copias as its editor edits it.
struct TCopia
{
    QString CODIGO;
    QString DESCRIPCION;
    int NUM_COPIAS = 0;
};

// The time limit's checks, on the hours only, in their order; the daily switch changes nothing.
TRechazo comprobar_limite(const TLimite &limite);

// The voucher's checks. nuevo: the code and description are being entered, so they must be
// unique among vouchers (ignoring case) and the code not one of recargas.
TRechazo comprobar_bono(Database &db, const QString &codigo, const QString &descripcion, int horas,
                        int minutos, bool nuevo);

// The print pack's checks: code and description given, some copies and, for a new pack, code
// and description unique.
TRechazo comprobar_copia(Database &db, const QString &codigo, const QString &descripcion, int copias, bool nuevo);
