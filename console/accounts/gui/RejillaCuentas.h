#pragma once

#include "ModeloCuentas.h"

#include <QStringList>
#include <QTableView>
#include <QWidget>

class LanguageFile;
class QLabel;
class TDatos;

// The accounts grid: tells a press of the mouse after the grid has moved its current row.
class TGridCuentas : public QTableView
{
    Q_OBJECT
public:
    using QTableView::QTableView;

signals:
    void pulsada();
    void dobleClic();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// The accounts panel of the content area: the grid JvContenidoDBGridCuentas over the accounts
// query and the label LabelCuentasActuales. The current account is kept by login across
// every reload; the marks of the e-mail action last until the list is read again.
class TRejillaCuentas : public QWidget
{
    Q_OBJECT
public:
    TRejillaCuentas(const LanguageFile &traductor, TDatos &datos, QWidget *parent = nullptr);

    TGridCuentas *JvContenidoDBGridCuentas() const { return m_grid; }
    QLabel *LabelCuentasActuales() const { return m_label; }
    TModeloCuentas &modelo() { return m_modelo; }

    // Reads the query afresh in the grid's order, the current account kept (or login when
    // given); false with error when it fails.
    bool abrir(QString *error = nullptr, const QString &login = {});
    int filas() const { return m_modelo.rowCount(); }
    // The grid's Tag: 0 by login, 1 by name.
    int orden() const { return m_grid->property("Tag").toInt(); }
    bool ordenar(int orden, QString *error = nullptr);

    // The login of the current row; empty when the grid is empty.
    QString login_actual() const;
    void ir_a(const QString &login);

    // cuentasexistentes + the number of accounts.
    void contar_cuentas(qint64 n);

    // The e-mail action's marked rows, by login, in marking order.
    QStringList &marcas() { return m_marcas; }

    void aplicar_textos();

private:
    const LanguageFile &m_traductor;
    TDatos &m_datos;
    TModeloCuentas m_modelo;
    TGridCuentas *m_grid;
    QLabel *m_label;
    QStringList m_marcas;
    qint64 m_cuenta = 0;
};
