#pragma once

#include "EdicionPuesto.h"
#include "LanguageFile.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class TConsolaSala;
class TDatos;

// The station editor: a new station or a change of one, checked and saved by TEdicionPuesto.
class TFrmnpuestos : public QDialog
{
    Q_OBJECT
public:
    TFrmnpuestos(TConsolaSala &consola, TDatos &datos, bool nuevo, bool modo_host, QWidget *parent = nullptr);

    // Change mode: the row's values, the fields filled from them.
    void cargar(qint32 npuesto);
    // A discovered MAC ("aa-bb-...") into the six parts.
    void poner_mac(const QString &mac);
    // The entries as OK reads them.
    EntradaPuesto entrada() const;

    QSpinBox *Spin_npuesto = nullptr;
    QWidget *panelip = nullptr;
    std::array<QLineEdit *, 4> DBEditIp{};   // DBEdit2 .. DBEdit5
    QLineEdit *DBEdit7 = nullptr;
    std::array<QLineEdit *, 6> DBEditMac{};  // DBEdit8 .. DBEdit13
    QComboBox *cmb_tipo = nullptr;
    QComboBox *ComboBoxNivel = nullptr;
    QComboBox *cmb_grupo = nullptr;
    QPushButton *BtnWol = nullptr;
    QLabel *Labeliphost = nullptr;
    QPushButton *btnAceptar = nullptr;
    QPushButton *BtnCancelar = nullptr;

    void btnAceptarClick();
    void BtnCancelarClick();
    void BtnWolClick();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool mostrar(const FalloPuesto &f);
    QString texto(const char *clave) const { return m_texts.text(QLatin1String(clave)); }

    TConsolaSala &m_consola;
    TDatos &m_datos;
    TEdicionPuesto m_edicion;
    bool m_nuevo;
    bool m_modoHost;
    QString m_ip, m_host, m_mac;
    LanguageFile m_texts;
};
