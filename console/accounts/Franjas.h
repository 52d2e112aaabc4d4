#pragma once

#include <QList>
#include <QString>

class Database;

// A time band of a schedule's weekday; times are seconds of the day.
struct TFranja
{
    qint64 id_fran = 0;
    int franja_ini = 0;
    int franja_fin = 0;
    int acceso = 0;   // 0 allowed, 1 denied
};

// The bands of one schedule, written at once. Each change and the chaining of its day are one
// transaction, so a day's bands always cover the whole day: in end order each band starts
// where the one before ends, and the first where the last ends.
class TFranjasEsquema
{
public:
    TFranjasEsquema(Database &db, qint64 id_esq) : m_db(db), m_id_esq(id_esq) {}

    qint64 id_esq() const { return m_id_esq; }
    // The bands of a weekday (0 Monday) in end order.
    QList<TFranja> dia(int dia);
    // Whether a band of that day already ends at that time of day.
    bool fin_existe(int dia, int fin);
    bool leer(qint64 id_fran, TFranja *franja);

    bool anadir(int dia, int fin, int acceso);
    bool modificar(qint64 id_fran, int dia, int acceso);
    bool borrar(qint64 id_fran, int dia);
    // Replaces the bands of hacia with copies of those of desde; the same day changes nothing.
    bool pegar(int desde, int hacia);

    QString error() const { return m_error; }

    // The weekday remembered by the last copy, for the whole program; -1 before any.
    static int dia_copiado;

private:
    bool encadenar(int dia);
    bool fallo();

    Database &m_db;
    qint64 m_id_esq;
    QString m_error;
};
