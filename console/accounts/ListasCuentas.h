#pragma once

#include <QList>
#include <QString>

#include <array>

class TDatos;

// One time limit (a row of limites); minutes, 0 = no limit. lim_dia[0] is Monday.
struct TLimites
{
    qint64 ID = 0;
    QString des;
    int lim_men = 0;
    int lim_sem = 0;
    std::array<int, 7> lim_dia{};
    bool act_lim_dia = false;   // the daily limits are switched on
};

// One access schedule (a row of esquemas).
struct TEsquemas
{
    QString NOM;
    qint64 ID_ESQ = 0;
};

// The in-memory lists of time limits and access schedules that the account editor offers:
// the tables' rows in table order at loading, then the entries added since.
class TListasCuentas
{
public:
    const QList<TLimites> &lista_limites() const { return m_limites; }
    const QList<TEsquemas> &lista_esquemas() const { return m_esquemas; }

    // Fills both lists afresh from limites and esquemas.
    bool cargar(TDatos &datos, QString *error = nullptr);

    void agregar_limite(const TLimites &limite) { m_limites.append(limite); }
    void agregar_esquema(const TEsquemas &esquema) { m_esquemas.append(esquema); }
    // Appends a copy of the row of that key (a row just saved); false when there is none.
    bool agregar_limite(TDatos &datos, qint64 id, QString *error = nullptr);
    bool agregar_esquema(TDatos &datos, qint64 id, QString *error = nullptr);

    // Keeps the lists in step with the settings: a renamed schedule, a deleted entry.
    void renombrar_esquema(qint64 id, const QString &nom);
    // The entry with limite's ID takes its description and limits.
    void cambiar_limite(const TLimites &limite);
    void quitar_esquema(qint64 id);
    void quitar_limite(qint64 id);

private:
    QList<TLimites> m_limites;
    QList<TEsquemas> m_esquemas;
};
