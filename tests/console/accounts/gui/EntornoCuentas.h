#pragma once

#include "ConnectedDatabase.h"
#include "ModalAnswer.h"

#include "AccionesCuentas.h"
#include "RegistroAcciones.h"
#include "Clock.h"
#include "Derechos.h"
#include "LanguageFile.h"
#include "MessageBox.h"
#include "RejillaCuentas.h"
#include "Sala.h"
#include "Ucuentas.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

// Records and closes every modal dialog that opens while it watches (the one open when it
// starts excepted): for the paths that must open none.
class VigiaModales
{
public:
    VigiaModales() : m_base(QApplication::activeModalWidget())
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (w && w != m_base) {
                abiertos << QString::fromLatin1(w->metaObject()->className());
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
            }
        });
        m_timer.start();
    }
    QStringList abiertos;

private:
    QWidget *m_base;
    QTimer m_timer;
};

// The accounts view as the main window holds it, over a keyed database: the grid, its
// actions with the operator's rights, the logins in use, and every message box recorded and
// answered from a queue (Ok when the queue is empty).
struct EntornoCuentas
{
private:
    // The clock, database, accounts and room of its own, when none are given.
    struct Propios {
        ManualClock reloj{QDateTime(QDate(2026, 12, 16), QTime(10, 0))};
        ConnectedDatabase bd;
        TCuentas cuentas{bd.datos};
        TSala sala;
    };
    std::unique_ptr<Propios> m_propios;

public:
    ManualClock &reloj;
    ConnectedDatabase &bd;
    TCuentas &cuentas;
    TSala &sala;
    LanguageFile traductor{QStringLiteral("FrmMain")};
    QWidget ventana;
    QString operador = QStringLiteral("ADMIN");
    QList<MessageBox::Shown> cajas;
    QList<QMessageBox::StandardButton> respuestas;
    QList<QPair<bool, int>> estados;
    QList<QStringList> tickets;   // credentials receipts printed: login, password, time
    std::unique_ptr<TRejillaCuentas> rejilla;
    std::unique_ptr<TAccionesCuentas> acciones;

    EntornoCuentas() : EntornoCuentas(std::make_unique<Propios>()) {}
    // Over a room that runs on the network (SalaEnRed): its clock, database, accounts and
    // logins in use.
    EntornoCuentas(ManualClock &r, ConnectedDatabase &b, TCuentas &c, TSala &s)
        : reloj(r), bd(b), cuentas(c), sala(s)
    {
        preparar();
    }

private:
    explicit EntornoCuentas(std::unique_ptr<Propios> p)
        : m_propios(std::move(p)), reloj(m_propios->reloj), bd(m_propios->bd), cuentas(m_propios->cuentas),
          sala(m_propios->sala)
    {
        preparar();
    }

    void preparar()
    {
        Clock::set(&reloj);
        bd.datos.OpcionesAfterOpen();
        MessageBox::setAnswerer([this](const MessageBox::Shown &s) {
            cajas << s;
            return respuestas.isEmpty() ? QMessageBox::Ok : respuestas.takeFirst();
        });
        rejilla = std::make_unique<TRejillaCuentas>(traductor, bd.datos, &ventana);
        TAccionesCuentas::Entorno e;
        e.ventana = &ventana;
        e.datos = &bd.datos;
        e.cuentas = &cuentas;
        e.sala = &sala;
        e.traductor = &traductor;
        e.permiso = [this](uint op) {
            TDerechos d(bd.datos);
            d.setOperador(operador);
            const TDerechos::Resultado r = d.consultar(TDerechos::columna_cuentas(op));
            if (r == TDerechos::Resultado::Denegado)
                MessageBox::show(&ventana, traductor.text(QStringLiteral("Atencion")),
                                 d.texto_rechazo(traductor.text(QStringLiteral("NoPermiso"))),
                                 MessageBox::Icon::Warning);
            return r == TDerechos::Resultado::Concedido;
        };
        e.derecho = [this](const QString &col) {
            TDerechos d(bd.datos);
            d.setOperador(operador);
            return d.consultar(col) == TDerechos::Resultado::Concedido;
        };
        e.estado = [this](bool filas, int orden) { estados << qMakePair(filas, orden); };
        e.imprimir_ticket_cuenta = [this](const QString &login, const QString &pass, const QString &tiempo) {
            tickets << QStringList{login, pass, tiempo};
        };
        acciones = std::make_unique<TAccionesCuentas>(e, *rejilla);
    }
public:
    ~EntornoCuentas()
    {
        acciones.reset();
        rejilla.reset();
        MessageBox::setAnswerer({});
        Clock::set(nullptr);
    }

    bool cuenta(const char *login, const char *nombre, const char *tipo = "0", const char *email = nullptr)
    {
        return bd.sql("INSERT INTO cuentas (Login, Nombre, Tipo, EMAIL, BonoTiempo, BonoCopias) VALUES (?, ?, ?, ?, 0, 0)",
                      {QString::fromUtf8(login), QString::fromUtf8(nombre), QString::fromLatin1(tipo),
                       email ? QVariant(QString::fromLatin1(email)) : QVariant()});
    }
    // An operator with no right at all.
    bool operador_sin_derechos(const char *nombre)
    {
        return bd.sql("INSERT INTO operadores (NOMBRE, PASS) VALUES (?, '')", {QString::fromLatin1(nombre)});
    }
    qint64 filas(const char *sql, const QVariantList &v = {}) { return bd.valor(sql, v).toLongLong(); }
    QStringList textos() const
    {
        QStringList r;
        for (const MessageBox::Shown &s : cajas)
            r << s.text;
        return r;
    }
    QString t(const char *clave) const { return traductor.text(QString::fromLatin1(clave)); }
};
