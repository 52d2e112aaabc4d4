#pragma once

#include "LanguageFile.h"

#include <QMainWindow>
#include <QStringList>

#include <optional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class TFrmPass;
class VncViewer;

// Ocularo's one window: the screen of one station, watched or controlled, always on top.
// Built from the program's own command words (address and station number); when they are
// wrong, ending() is true at once and nothing is connected or shown.
class TFrmMainOcularo : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFrmMainOcularo(const QStringList &words, QWidget *parent = nullptr);

    bool ending() const { return m_ending; }

    VncViewer *OcularoViewer = nullptr;
    QFrame *PanelOcularo = nullptr;
    QLabel *lblmessages = nullptr;
    QMenu *Visor = nullptr;
    QMenu *Resolucion = nullptr;
    QMenu *ZoomMenu = nullptr;
    QAction *VerSolo = nullptr;
    QAction *TomarControl = nullptr;
    QAction *bits_8 = nullptr;
    QAction *bits_16 = nullptr;
    QAction *bits_32 = nullptr;
    QAction *EnviarCtrlAltSupr = nullptr;
    QAction *Salir = nullptr;
    QAction *veinticinco = nullptr;
    QAction *Cincuenta = nullptr;
    QAction *Setentaycinco = nullptr;
    QAction *Cien = nullptr;
    QAction *Cientoveinticinco = nullptr;

public slots:
    void OcularoViewerConnected();
    void OcularoViewerDisconnected();
    void OcularoViewerPassword();
    void OcularoViewerError(int number, const QString &message);
    void OcularoViewerWarning(int number, const QString &message);
    void TomarControlClick();
    void VerSoloClick();
    void EnviarCtrlAltSuprClick();
    void bits_8Click();
    void bits_16Click();
    void bits_32Click();
    void veinticincoClick();
    void CincuentaClick();
    void SetentaycincoClick();
    void CienClick();
    void CientoveinticincoClick();
    void SalirClick();
    void Zoom(int percent);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate(const QStringList &words);
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void connectViewer();
    std::optional<QString> askPassword(const QString &label);
    QString errorText(int number, const QString &message) const;
    void buildWindow();
    void buildMenus();
    void setControlMode(bool control);
    void setDepth(QAction *item, int bits);
    void setZoom(QAction *item, int percent);
    // At 100 % the window takes the remote screen's size, as far as the desktop has room.
    void fitRemoteScreen();
    void storePassword(const QString &password);
    QString text(const QString &key) const;
    QString text(const char *key) const;

    LanguageFile m_texts;
    bool m_ending = false;
    bool m_shown = false;
    bool m_connected = false;
    QString m_configPath;
    QString m_stationAddress;
    QString m_stationNumber;
    int m_viewerPort = 0;
    QString m_password;
};
