#pragma once

#include "EspacioPrivado.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>


// pcscd with the virtual reader vpcd, inside the private namespace. vpcd offers two slots,
// "<nombre> 00 00" on port 35963 and "<nombre> 00 01" on 35964; a card emulator connects there.
class PcscdPrivado
{
public:
    explicit PcscdPrivado(const QString &nombreLector = QStringLiteral("C3PO LTC31"));
    ~PcscdPrivado();

    // Why the daemon cannot run here (missing binary or driver, not in a namespace); empty: it can.
    static QString no_disponible();

    // Starts pcscd and waits until it lists the reader.
    bool arrancar(QString *error);
    void parar();
    bool en_marcha() const;
    // Waits until the reader of that slot reports a card (or no card).
    bool esperar_tarjeta(bool presente, int ranura = 0);
    // The names pcscd lists now.
    QStringList lectores() const;

private:
    QString m_nombre;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_proceso;
};

// In a test body: skips (or fails under CI) when the daemon cannot run here.
#define MV_REQUIERE_PCSCD()                                                                      \
    do {                                                                                         \
        const QString motivo_ = PcscdPrivado::no_disponible();                                   \
        if (!motivo_.isEmpty()) {                                                                \
            if (qEnvironmentVariableIsSet("CI"))                                                 \
                FAIL() << motivo_.toStdString();                                                 \
            GTEST_SKIP() << motivo_.toStdString();                                               \
        }                                                                                        \
    } while (0)
