#pragma once

#include "LanguageFile.h"
#include "VentaCredito.h"

#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TDatos;

// What the four top-up windows share: the labels "Cuenta:" to "Saldo resultante:", the
// account's fields, the choice of voucher or pack, the quantity and the line's result; the
// window's own language file and the main window's font.
class TVentanaRecarga : public QDialog
{
    Q_OBJECT
public:
    enum class Tipo { Tiempo, Copias };

    QLineEdit *Editcuenta = nullptr;
    QLineEdit *Editde = nullptr;
    QLineEdit *Editsaldo = nullptr;
    QComboBox *combo = nullptr;         // DBLookCombo / DBLookupComboBox
    QLineEdit *cantidad = nullptr;      // DBEditcan / EditCan
    QLineEdit *resultado = nullptr;     // DBtiempo / DBCopias
    QLineEdit *Editsaldores = nullptr;

    // The chosen voucher or pack; nullptr when none.
    const ArticuloRecarga *elegido() const;

    // Called with the account's new balance text after a sale, or with the pending total.
    std::function<void(const QString &)> al_cambiar_saldo;

protected:
    TVentanaRecarga(const QString &nombre, Tipo tipo, TDatos &datos, QWidget *parent,
                    const char *nombre_combo, const char *nombre_cantidad);

    QString t(const char *clave) const;
    void aviso(const char *clave);
    QPushButton *boton(const char *nombre);
    virtual void aplicar_textos();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The quantity as a decimal in the locale; false when the text is not one.
    bool leer_decimal(double &valor) const;
    // The quantity as a whole number; false when the text is not one.
    bool leer_entero(qint64 &valor) const;
    // A balance as the window shows it: hours:minutes:seconds of time, or a number of copies.
    QString texto_saldo(qint64 valor) const;
    // A pack sale starts at no copies; a voucher's quantity is set when it is chosen.
    void poner_cantidad_inicial();

    // Hooks of the controls.
    virtual void eleccion() {}          // a voucher chosen with the list, or a key released in it
    virtual void intro_eleccion() {}    // Enter released in the choice
    virtual void salida_cantidad() {}   // the quantity left
    virtual void intro_cantidad() {}    // Enter in the quantity
    // The quantity was left by Tab or Shift+Tab (not by a click elsewhere nor by Enter's own move).
    bool salida_por_teclado() const { return m_razon_salida == Qt::TabFocusReason || m_razon_salida == Qt::BacktabFocusReason; }

    LanguageFile m_traductor;
    TDatos &m_datos;
    Tipo m_tipo;
    QList<ArticuloRecarga> m_articulos;
    QHBoxLayout *m_botones = nullptr;
    QList<QPair<QWidget *, const char *>> m_textos;
    Qt::FocusReason m_razon_salida = Qt::OtherFocusReason;
    bool m_tomar_al_soltar = false;   // the quantity took the focus by a click not yet released
};
