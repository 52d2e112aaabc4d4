#include "URegistroActividad.h"
#include "ErrorOut.h"

#include "Clock.h"
#include "Cp1252.h"
#include "DayNumber.h"
#include "EscrituraFd.h"
#include "Paths.h"
#include "SetupSettings.h"
#include "TextCipher.h"
#include "TextosConsola.h"

#include <QFile>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// flock, retried when a signal interrupts the wait.
bool lock(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc < 0 && errno == EINTR);
    return rc == 0;
}

// What the lines of the log need, kept between events: the cipher of the pass phrase, whose
// key schedule costs more than the lines it enciphers, and the file of the day the events go
// to, whose name is matched against the folders on disk. Each is made again when the pass
// phrase, the day or the program folder changes. The reports read from other threads.
struct Guardado
{
    QMutex mutex;
    QByteArray frase;
    std::optional<TextCipher> cifra;
    QString carpeta;
    QDate dia;
    QString fichero;
};

Guardado &guardado()
{
    static Guardado g;
    return g;
}

QString nombre_del_dia(const QDate &dia)
{
    return Paths::resolveIn(Paths::databaseFolder(),
                            dia.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
}

} // namespace

namespace RegistroActividad {

QString fichero_del_dia(const QDate &dia)
{
    const QString carpeta = Paths::programFolder();
    Guardado &g = guardado();
    {
        const QMutexLocker bloqueo(&g.mutex);
        if (g.dia == dia && g.carpeta == carpeta)
            return g.fichero;
    }
    const QString fichero = nombre_del_dia(dia);
    // A file not there yet keeps its name until it is: the first event creates it.
    if (QFile::exists(fichero)) {
        const QMutexLocker bloqueo(&g.mutex);
        g.carpeta = carpeta;
        g.dia = dia;
        g.fichero = fichero;
    }
    return fichero;
}

QByteArray linea_plana(double momento, int puesto, int codigo, const QString &cuenta, int modo,
                       qint64 numero, const QString &operador)
{
    QByteArray modoTexto;
    if (modo == 1)
        modoTexto = "CONTADOR";
    else if (modo == 2)
        modoTexto = "PREPAGO";
    const QByteArray fields[] = {
        // Shortest text of at most 15 significant digits, "." as separator whatever the locale.
        QByteArray::number(momento, 'g', 15),
        QByteArray::number(puesto),
        QByteArray::number(codigo),
        Cp1252::fromUnicode(cuenta),
        modoTexto,
        QByteArray::number(numero),
        QByteArray(),
        QByteArray(),
        Cp1252::fromUnicode(operador),
    };
    QByteArray line;
    for (const QByteArray &field : fields)
        line += field + '\t';
    return line;
}

QByteArray cifrar_linea(const QByteArray &plana)
{
    return cifra_registro().encrypt(plana);
}

bool descifrar_linea(const QByteArray &guardada, QByteArray *plana)
{
    return cifra_registro().decrypt(guardada, plana);
}

bool registrar_evento(int puesto, const QString &cuenta, int codigo, const QString &operador,
                      int modo, qint64 numero, QString *error)
{
    return registrar_eventos({Suceso{puesto, cuenta, codigo, modo, numero}}, operador, error);
}

bool registrar_eventos(const QList<Suceso> &eventos, const QString &operador, QString *error)
{
    if (eventos.isEmpty())
        return true;
    const QDateTime now = Clock::current().now().toLocalTime();
    const QString path = fichero_del_dia(now.date());
    const double momento = DayNumber::serial(now);
    const TextCipher cifra = cifra_registro();
    QByteArray stored;
    for (const Suceso &e : eventos)
        stored += cifra.encrypt(linea_plana(momento, e.puesto, e.codigo, e.cuenta, e.modo, e.numero, operador))
            + "\r\n";

    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(error, texto_principal("NoAbreRegistro").arg(path, systemError()));
    // Exclusive while these lines go in: no reader sees half of them.
    struct stat before {};
    bool ok = lock(fd, LOCK_EX) && ::fstat(fd, &before) == 0;
    QString reason = ok ? QString() : systemError();
    if (ok && !escribir_todo(fd, stored)) {
        ok = false;
        reason = systemError();
        // Take back what went in so that the file stays a list of whole lines.
        if (::ftruncate(fd, before.st_size) != 0)
            reason += texto_principal("LineaParcial");
    }
    ::close(fd);
    if (!ok)
        return fail(error, texto_principal("NoEscribeRegistro").arg(path, reason));
    return true;
}

QStringList campos(const QString &plana)
{
    QStringList fields = plana.split(QLatin1Char('\t'));
    fields.removeLast();   // the text after the last TAB is no field
    return fields;
}

bool leer_registro(const QString &fichero, QStringList *lineas, QString *error)
{
    return leer_registro(fichero, cifra_registro(), lineas, error);
}

TextCipher cifra_registro()
{
    const QByteArray frase = SetupSettings::logPassPhrase();
    Guardado &g = guardado();
    const QMutexLocker bloqueo(&g.mutex);
    if (!g.cifra || g.frase != frase) {
        g.cifra.emplace(frase);
        g.frase = frase;
    }
    return *g.cifra;
}

bool leer_registro(const QString &fichero, const TextCipher &cipher, QStringList *lineas, QString *error)
{
    QList<QByteArray> planas;
    if (!leer_lineas(fichero, cipher, &planas, error))
        return false;
    QStringList result;
    result.reserve(planas.size());
    for (const QByteArray &plain : std::as_const(planas))
        result << Cp1252::toUnicode(plain);
    *lineas = result;
    return true;
}

bool leer_lineas(const QString &fichero, const TextCipher &cipher, QList<QByteArray> *planas, QString *error,
                 qint64 *ilegibles)
{
    QFile file(fichero);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, texto_principal("NoAbreRegistro").arg(fichero, file.errorString()));
    if (!lock(file.handle(), LOCK_SH))
        return fail(error, texto_principal("NoBloqueaRegistro").arg(fichero, systemError()));
    const QByteArray content = file.readAll();
    file.close();

    QList<QByteArray> result;
    result.reserve(content.size() / 64 + 1);
    // Each line is looked at in place, without a copy of its own, trimmed as QByteArray::trimmed.
    const auto blanco = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char *base = content.constData();
    const qsizetype total = content.size();
    qsizetype numero = 0;
    for (qsizetype inicio = 0; inicio <= total; ++numero) {
        const void *nl = std::memchr(base + inicio, '\n', size_t(total - inicio));
        const qsizetype fin = nl ? static_cast<const char *>(nl) - base : total;
        qsizetype a = inicio;
        qsizetype b = fin;
        while (a < b && blanco(base[a]))
            ++a;
        while (b > a && blanco(base[b - 1]))
            --b;
        inicio = fin + 1;
        if (a == b)
            continue;
        QByteArray plain;
        if (!cipher.decrypt(QByteArray::fromRawData(base + a, b - a), &plain)) {
            if (!ilegibles)
                return fail(error, texto_principal("LineaNoRegistro").arg(numero + 1).arg(fichero));
            ++*ilegibles;
            continue;
        }
        result << plain;
    }
    *planas = std::move(result);
    return true;
}

} // namespace RegistroActividad
