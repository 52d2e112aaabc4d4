#pragma once

#include "LanguageFile.h"

#include <QWidget>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The please-wait window of slow work: two notices and a bar (0 to 100 unless the caller
// sets another maximum). The main window's lives as long as it and follows its language.
class TFrmprogress : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmprogress(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *Cancelar = nullptr;   // shown only over work that can be cancelled

    void aplicar_textos();

    // The progress window of the nearest of w and its owners that holds one; nullptr when none
    // does.
    static TFrmprogress *de(QWidget *w);

    // Runs trabajo on a worker thread while this window shows over the others (modal) and the
    // window thread goes on with its events: it paints, and takes what the worker posts back.
    // Returns when trabajo has ended. trabajo must never wait for the window thread; it tells
    // how far it has gone with avance (the bar only moves to and fro when it cannot) and, when
    // cancelable, asks cancelado.
    void ejecutar(const std::function<void()> &trabajo, bool cancelable = false, bool conAvance = true);
    // These three may be called from the worker. detalle shows what the work is at in place of
    // the second notice, until the work ends.
    void avance(int porcentaje);
    void detalle(const QString &texto);
    bool cancelado() const { return m_cancelado.load(); }
    bool ocupada() const { return m_ocupada; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void mostrarCancelar(bool visible);

    LanguageFile m_traductor;
    std::atomic_bool m_cancelado{false};
    bool m_ocupada = false;
};
