#pragma once

#include <QIcon>
#include <QList>
#include <QPair>
#include <QStackedWidget>
#include <QStringList>
#include <QVariant>

class QListWidget;
class QTreeWidget;

// The content list of the main window: a report (columns) or large icons. Its tag is the
// content mode (-1 before the first view).
class TVistaContenido : public QStackedWidget
{
    Q_OBJECT
public:
    explicit TVistaContenido(QWidget *parent = nullptr);

    int tag = -1;

    // Empties the list and sets its style and columns (caption, width).
    void preparar(bool iconos, const QList<QPair<QString, int>> &columnas, bool ordenable);
    void setAnchoColumna(int columna, int ancho);
    void agregar(const QStringList &textos, const QIcon &icono, const QVariant &dato);
    int count() const;
    // Position of the selected item, or -1.
    int seleccionado() const;
    QVariant dato(int posicion) const;
    QString texto(int posicion) const;
    void seleccionar(int posicion);
    QWidget *vistaActiva() const;

signals:
    void dobleClic();
    void intro();
    void seleccionCambiada();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidget *m_informe;
    QListWidget *m_iconos;
};
