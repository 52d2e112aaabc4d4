#pragma once

#include "AsistenteAcciones.h"
#include "LanguageFile.h"

#include <QDialog>
#include <QPoint>

#include <functional>

class QLabel;
class QTableWidget;

// The action wizard: a keypad window through which the operator confirms a station action and
// gives its details. It closes accepted once the action has been applied, rejected after Esc.
// The steps are TAsistenteAcciones'; this window shows them and feeds it the keys.
class TFrmOpen : public QDialog
{
    Q_OBJECT
public:
    using Modo = TAsistenteAcciones::Modo;

    // comprobar_permiso_accion: the operator's right for a switch-off option (0, 1 or 2); it
    // tells the operator of a refusal itself. The window takes its parent's font.
    TFrmOpen(TAccionesPuesto &acciones, std::function<bool(int)> comprobar_permiso_accion,
             const TOpcionesApertura &apertura, QWidget *parent = nullptr);

    // The action handler fills the list (TAccionesPuesto::recoger), sets the mode, and with
    // an empty list calls mostrar_error(5), before showing the window.
    QList<TPuestoAccion> &puestos_accion;
    void setModo(Modo modo) { m_asistente.modo = modo; }
    const TAsistenteAcciones &asistente() const { return m_asistente; }

    void mostrar_inicio();
    void mostrar_error(int numero);
    void Teclado_Num(int digito);
    void Teclado_Simb(const QString &nombre);

    QLabel *LabelTop = nullptr;
    QLabel *Lbl_aux = nullptr;
    QTableWidget *StringGrid = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void crear_teclado();
    void pintar();
    void terminar(TAsistenteAcciones::Fin fin);

    LanguageFile m_textos;
    TAsistenteAcciones m_asistente;
    bool m_pintando = false;
    bool m_arrastrando = false;
    QPoint m_arrastre;
};
