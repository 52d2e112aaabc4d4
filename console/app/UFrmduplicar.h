#pragma once

#include "LanguageFile.h"

#include <QDialog>

#include <atomic>

class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class TDatos;

// The replica wizard: the working database is copied to an archive, then its history is
// purged and it is compacted. Three pages: the archive's name, the tables and the purge, the
// progress. The copy, the purge and the compaction run off the window thread, on a connection
// of their own; page 3 shows their lines as they come and keeps "&Cancelar" working.
class TFrmduplicar : public QDialog
{
    Q_OBJECT
public:
    TFrmduplicar(TDatos &datos, const QString &pass_bd, QWidget *parent = nullptr);

    QString bd_origen;           // the working database's file name
    std::atomic_bool cancelar_replica{false};   // read by the purge's worker

    QWidget *Panel1 = nullptr;
    QWidget *Panel2 = nullptr;
    QWidget *Panel3 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *lblsize = nullptr;
    QTreeWidget *ListViewTablas = nullptr;
    QButtonGroup *Opciones = nullptr;
    QDateEdit *HastaFecha = nullptr;
    QTreeWidget *progreso = nullptr;
    QLabel *lblCompletado = nullptr;
    QProgressBar *Gauge = nullptr;
    QPushButton *Btnant = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *Btnsig = nullptr;
    QPushButton *btnfin = nullptr;

    QString texto(const char *key) const;
    void cancelar_purga();
    // The question asked once before a purge: the ticked tables and what goes of them; empty
    // when no table is ticked.
    QString pregunta_purga() const;

    // While the purge runs, closing the wizard (Esc, its close box) is "&Cancelar".
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *crearPagina1();
    QWidget *crearPagina2();
    QWidget *crearPagina3();
    void BtnantClick();
    void btnCancelClick();
    void BtnsigClick();
    void purgar();
    void linea(const QString &text);

    TDatos &m_datos;
    QString m_pass_bd;
    LanguageFile m_texts;
    QStackedWidget *m_paginas = nullptr;
    bool m_purgando = false;
};
