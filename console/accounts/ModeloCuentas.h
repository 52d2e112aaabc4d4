#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

class Database;
class TDatos;

// The accounts grid's rows: the accounts query (Login, Nombre, Tipo, Tarifa, Escritorio of
// every account but access codes), in login or name order (Login breaking ties of names),
// with each account's time and print balances beside it. The kind shows its name and the
// desktop its category's name; the time balance shows for accounts with time credit, the
// print balance for accounts whose print credit is on.
// Opening counts the rows; the rows themselves are read in blocks as the grid asks for them,
// each from the key of a neighbouring block read before or by its offset from the nearer end,
// and kept until the next opening.
class TModeloCuentas : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Orden { PorLogin = 0, PorNombre = 1 };
    static constexpr int kBloque = 256;

    explicit TModeloCuentas(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // Counts the query afresh in the current order; false with error when it fails.
    bool abrir(TDatos &datos, QString *error = nullptr);
    void cerrar();
    void setOrden(Orden orden) { m_orden = orden; }
    Orden orden() const { return m_orden; }

    enum Columna { ColLogin, ColNombre, ColTipo, ColTarifa, ColEscritorio, ColTiempo, ColCopias, kColumnas };

    // Captions of the columns, in Columna order.
    void setCabeceras(const QStringList &cabeceras);
    // The names of kinds "0", "1" and "2"; without them a kind shows its code.
    void setNombresTipo(const QStringList &nombres);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QString login(int fila) const;
    // The row of that login, letter case ignored; -1 when absent.
    int fila_de(const QString &login) const;

private:
    struct Fila
    {
        QString login;
        QString nombre;
        QString tipo;
        QString tarifa;
        qint64 escritorio = 0;
        qint64 tiempo = 0;
        qint64 copias = 0;
        bool copias_act = false;
    };
    // The row, its block read when needed; nullptr past the end or when the read fails.
    const Fila *fila(int i) const;
    // Reads block b: after or before a block already read when there is one nearby (by the
    // order's key), else by its offset from the nearer end.
    bool leer_bloque(int b, QList<Fila> &filas) const;
    // Rows of the query in its order (or reversed), after cond, skipping offset.
    bool leer(const QString &cond, const QVariantList &clave, bool inverso, int limite, qint64 salto,
              QList<Fila> &filas) const;

    Database *m_db = nullptr;
    QString m_sql;          // the ordered query
    QString m_sinOrden;     // the same without its ORDER BY
    QVariantList m_valores;
    int m_filas = 0;
    mutable QHash<int, QList<Fila>> m_bloques;
    mutable QList<int> m_leidos;    // block numbers, oldest first
    QHash<int, QList<Fila>> m_anteriores;   // the blocks of the previous opening
    QStringList m_cabeceras;
    QStringList m_nombresTipo;
    QHash<qint64, QString> m_categorias;   // categorias.ID -> des, read at opening
    Orden m_orden = PorLogin;
};
