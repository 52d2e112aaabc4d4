#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class Database;

// The account search's filter over the accounts grid's rows: the login or the name begins
// with, or holds, the text typed, taken literally and ignoring the case of every letter as
// the database's text comparison does. An empty text shows every row. Each change of the text
// rebuilds the row map at once and resets the views, rather than removing rows one range at a
// time.
// The rows' texts are read from the source in turns of the event loop, each turn a few
// milliseconds long, so that opening the search over a hundred thousand accounts never holds
// the window: rows that match come in at the end of the filter as they are read.
class TFiltroCuentas : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Campo { Login = 0, Nombre = 1 };
    enum Modo { EmpiezaPor = 0, Contiene = 1 };
    // The longest a turn of reading may take.
    static constexpr int kTurnoMs = 10;

    explicit TFiltroCuentas(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *modelo);
    void filtrar(Campo campo, Modo modo, const QString &texto);
    bool activo() const { return !m_texto.isEmpty(); }
    // Every source row's texts are read.
    bool completo() const;

    int rowCount(const QModelIndex &padre = {}) const override;
    int columnCount(const QModelIndex &padre = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The last rows' texts were read.
    void leidos();

private:
    bool coincide(int fila) const;
    void reconstruir();
    // The login and name of every source row, read once and again after a change of the rows,
    // so that a keystroke compares texts in memory: from the first row again, the first turn
    // at once.
    void releer();
    void leer_turno();

    QPointer<QAbstractItemModel> m_origen;
    QStringList m_valores[2];
    QTimer m_lector;
    Campo m_campo = Login;
    Modo m_modo = EmpiezaPor;
    QString m_texto;
    QList<int> m_filas;   // source rows shown, when the filter is on
};

// The purge of idle accounts: every account but access codes created (por_alta) or last used
// before the day number dia. Selection, in-use check and deletion are one transaction: when
// an account of the selection is in use, nothing is deleted.
struct TPurgaCuentas
{
    bool ok = true;
    QStringList en_uso;   // the selected logins in use, in login order
    int borradas = 0;
    QString error;
};
TPurgaCuentas purgar_cuentas(Database &db, bool por_alta, qint64 dia,
                             const std::function<bool(const QString &)> &en_uso);
// How many accounts that purge would delete now; -1 when they cannot be counted.
qint64 contar_purga(Database &db, bool por_alta, qint64 dia);
