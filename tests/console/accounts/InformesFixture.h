#pragma once

#include "ProgramFolderFixture.h"
#include "TestPaths.h"

#include "Clock.h"
#include "LanguageFile.h"
#include "Paths.h"
#include "URegistroActividad.h"

#include <QDir>
#include <QFile>

// A program folder with reports/ (the shipped templates) and the console's own log writer on
// a manual clock.
struct InformesFixture
{
    ProgramFolderFixture folder;
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
    LanguageFile textos{QStringLiteral("Frmlistados")};

    InformesFixture()
    {
        Clock::set(&clock);
        QDir().mkpath(reports());
        const QDir source(QStringLiteral(MV_RESOURCES_DIR "/reports"));
        for (const QString &f : source.entryList(QDir::Files))
            QFile::copy(source.filePath(f), reports() + QLatin1Char('/') + f);
    }
    ~InformesFixture() { Clock::set(nullptr); }

    QString reports() const { return folder.path() + QStringLiteral("/reports"); }

    std::function<QString(const QString &)> texto() const
    {
        return [this](const QString &k) { return textos.text(k); };
    }

    // One event written by the console's writer at the given moment.
    void evento(const QDateTime &cuando, int puesto, const QString &cuenta, int codigo, int modo, qint64 numero,
                const QString &operador = QStringLiteral("ADMIN"))
    {
        clock.setNow(cuando);
        QString error;
        if (!RegistroActividad::registrar_evento(puesto, cuenta, codigo, operador, modo, numero, &error))
            throw std::runtime_error(error.toStdString());
    }

    // A stored line of any plain text appended to a day's log.
    void linea_cruda(const QDate &dia, const QByteArray &plana)
    {
        QFile f(RegistroActividad::fichero_del_dia(dia));
        if (!f.open(QIODevice::Append))
            throw std::runtime_error("log");
        f.write(RegistroActividad::cifrar_linea(plana) + "\r\n");
    }
};
