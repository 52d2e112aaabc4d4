#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class TDatos;

// The accounts grid's rows: the accounts query (Login, Nombre, Tipo, Tarifa, Escritorio of
// every account but access codes), in login or name order. The rows are read whole at each
// opening, so scrolling never touches the database.
class TModeloCuentas : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Orden { PorLogin = 0, PorNombre = 1 };

    explicit TModeloCuentas(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    // Reads the query afresh in the current order; false with error when it fails.
    bool abrir(TDatos &datos, QString *error = nullptr);
    void cerrar();
    void setOrden(Orden orden) { m_orden = orden; }
    Orden orden() const { return m_orden; }

    // Captions of the five columns.
    void setCabeceras(const QStringList &cabeceras);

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
    };
    QList<Fila> m_filas;
    QStringList m_cabeceras;
    Orden m_orden = PorLogin;
};
