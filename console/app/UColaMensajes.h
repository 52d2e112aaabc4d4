#pragma once

#include "ColaMensajes.h"
#include "LanguageFile.h"
#include "UFrmMen.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The conversation queue's window: one line per station that has written (its number and the
// time of its last text), the unread texts waiting in it, and the stations' chat windows. A
// text updates its own line only; the list paints what changed once per turn of the event
// loop, however many texts came in it.
class TFrmColaMensajes : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRolPuesto = Qt::UserRole;
    static constexpr int kRolNoLeido = Qt::UserRole + 1;   // 120 unread, 0 read

    explicit TFrmColaMensajes(QWidget *parent = nullptr);
    ~TFrmColaMensajes() override;

    // Sends an operator's text to a station (the station actions' enviar_mensaje).
    TFrmMen::Enviar enviar_mensaje;

    TColaMensajes &cola() { return m_cola; }

    // A text from a station (the supervision tick).
    void MensajeRecibido(qint32 puesto, const QString &texto);
    // Older texts of a station dropped in a flood (the supervision tick, before its texts).
    void MensajesDescartados(qint32 puesto, qint64 cuantos);
    void LoadListViewConversacion(qint32 puesto, const QString &texto, bool no_leido);
    // Shows the station's chat window (created when needed) with the texts, each whole, after
    // the count of older ones that were dropped.
    void MuestraConversacion(qint32 puesto, const QStringList &textos, qint64 descartados = 0);
    void cerrar_conversacion(qint32 puesto);
    // The supervision's chat action: the station's line and its window.
    void IniciarConversacion(qint32 puesto);
    // The window's own texts in the active language (its set-up).
    void rotular();
    // The main window's language switch: the lines and the chat windows take the new texts.
    void cambiar_idioma(int idioma);

    void JvListViewMensajesDblClick();
    void BorrarConversacionClick();
    void BorrartodaslasconversacionesClick();

    // Column widths in Config.ini.
    void leer_columnas();
    void guardar_columnas();

    TFrmMen *ventana(qint32 puesto) const;
    QTreeWidget *lista() const { return JvListViewMensajes; }
    QMenu *popup() const { return JvListViewMensajesPopup; }

signals:
    // The window was closed (hidden): the main window's menu item follows.
    void cerrado();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Every line again (a language switch, all of them deleted).
    void redibujar();
    // The station's line as the queue holds it: updated, added or removed.
    void actualizar(qint32 puesto);
    void pintar(QTreeWidgetItem &item, const TConversacion &c) const;
    bool activa(const TFrmMen *v) const;
    void colorear_cabecera(bool foco);
    QString titulo(qint32 puesto) const;

    LanguageFile m_idioma;
    TColaMensajes m_cola;
    QTreeWidget *JvListViewMensajes = nullptr;
    QMenu *JvListViewMensajesPopup = nullptr;
    QAction *BorrarConversacion = nullptr;
    QAction *Borrartodaslasconversaciones = nullptr;
    std::map<qint32, std::unique_ptr<TFrmMen>> m_ventanas;
    QHash<qint32, QTreeWidgetItem *> m_items;
    QIcon m_icono;
    bool m_con_texto_puesto = false;
};
