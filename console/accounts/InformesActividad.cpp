#include "InformesActividad.h"

#include "DayNumber.h"
#include "TextCipher.h"
#include "URegistroActividad.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InformesActividad {

namespace {

struct Parcial {
    QString clave;
    qint64 total = 0;
};

// What one day gives: the lines of the listing, or the day's totals in order of first
// appearance; an error names the day file and the line.
struct Dia {
    QByteArray salida;
    std::vector<Parcial> totales;
    qint64 leidas = 0;
    qint64 escritas = 0;
    QString error;
};

QString horaDelDia(qint64 segundos)
{
    const qint64 s = ((segundos % 86400) + 86400) % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

class Lector
{
public:
    Lector(const Opciones &o, const TextCipher &cifra) : m_o(o), m_cifra(cifra) {}

    Dia leer(int dia) const
    {
        Dia d;
        const QString fichero = RegistroActividad::fichero_del_dia(DayNumber::toDate(dia));
        QStringList lineas;
        // A day without a log, or one that cannot be read, is left out without a word.
        if (!QFile::exists(fichero) || !RegistroActividad::leer_registro(fichero, m_cifra, &lineas))
            return d;
        d.leidas = lineas.size();
        QHash<QString, size_t> indice;
        for (qsizetype i = 0; i < lineas.size(); ++i) {
            QStringList f = RegistroActividad::campos(lineas.at(i));
            while (f.size() < 9)
                f << QString();
            if (!linea(f, &d, &indice)) {
                d.error = m_o.texto(QStringLiteral("LineaNoNumero")).arg(fichero).arg(i + 1);
                return d;
            }
        }
        return d;
    }

private:
    // An amount: empty when the field is missing or empty; false when it is no whole number.
    static bool cantidad(const QString &campo, qint64 *valor)
    {
        *valor = 0;
        if (campo.isEmpty())
            return true;
        bool ok = false;
        *valor = campo.toLongLong(&ok);
        return ok;
    }

    bool linea(const QStringList &f, Dia *d, QHash<QString, size_t> *indice) const
    {
        bool ok = false;
        // QString reads "." as the separator whatever the locale.
        const double momento = f.at(0).toDouble(&ok);
        if (!ok)
            return false;
        if (m_o.tipo == 2) {
            if (!m_o.puesto.isEmpty() && f.at(1) != m_o.puesto)
                return true;
            qint64 segundos = 0;
            if (!cantidad(f.at(5), &segundos))
                return false;
            const QDateTime t = DayNumber::fromSerial(momento);
            QString modo = f.at(4);
            if (modo == QLatin1String("CONTADOR"))
                modo = m_o.texto(QStringLiteral("tiempoilimitado"));
            else if (modo == QLatin1String("PREPAGO"))
                modo = m_o.texto(QStringLiteral("tiempolimitado"));
            const QString valores[] = {
                QLocale().toString(t.date(), QLocale::ShortFormat),
                t.time().toString(QStringLiteral("H:mm:ss")),
                f.at(1),
                m_o.texto(QStringLiteral("log") + f.at(2)),
                f.at(3),
                modo,
                f.at(5).isEmpty() ? QString() : horaDelDia(segundos),
                f.at(8),
            };
            QString out;
            for (const QString &v : valores)
                out += v + QLatin1Char('\t');
            d->salida += out.toUtf8() + '\n';
            ++d->escritas;
            return true;
        }
        const QString codigo = (m_o.tipo == 11 && m_o.copias) ? QStringLiteral("6") : QStringLiteral("1");
        if (f.at(2) != codigo)
            return true;
        const QString &clave = m_o.tipo == 11 ? f.at(3) : f.at(1);
        if (m_o.tipo == 11 && clave.isEmpty())
            return true;
        qint64 n = 0;
        if (!cantidad(f.at(5), &n))
            return false;
        const auto it = indice->constFind(clave);
        if (it == indice->constEnd()) {
            indice->insert(clave, d->totales.size());
            d->totales.push_back({clave, n});
        } else {
            d->totales[it.value()].total += n;
        }
        return true;
    }

    const Opciones &m_o;
    const TextCipher &m_cifra;
};

double segundos(QElapsedTimer &t)
{
    const double s = double(t.nsecsElapsed()) / 1e9;
    t.restart();
    return s;
}

} // namespace

bool crear_fichero_datos(const QString &carpeta, int *fd, QString *ruta, QString *error,
                         const std::function<QString(const QString &)> &texto)
{
    QStringList nombres = {QStringLiteral("temp001.txt")};
    for (int n = 0; n < 100; ++n)
        nombres << QStringLiteral("temp00%1.txt").arg(n);
    int causa = 0;
    for (const QString &nombre : nombres) {
        const QString path = carpeta + QLatin1Char('/') + nombre;
        const int f = ::open(QFile::encodeName(path).constData(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (f >= 0) {
            // A file left by an earlier run keeps its mode; this one is the owner's only.
            if (::fchmod(f, 0600) != 0) {
                causa = errno;
                ::close(f);
                continue;
            }
            *fd = f;
            *ruta = path;
            return true;
        }
        causa = errno;
    }
    if (error)
        *error = texto(QStringLiteral("NoFicheroDatos")).arg(carpeta, QString::fromLocal8Bit(std::strerror(causa)));
    return false;
}

bool construir(const Opciones &o, const QString &carpeta, Resultado *r, QString *error)
{
    int fd = -1;
    if (!crear_fichero_datos(carpeta, &fd, &r->fichero, error, o.texto))
        return false;
    auto abandonar = [&](const QString &texto) {
        ::close(fd);
        QFile::remove(r->fichero);
        if (error)
            *error = texto;
        return false;
    };

    QElapsedTimer reloj;
    reloj.start();
    const int dias = o.hasta >= o.desde ? o.hasta - o.desde + 1 : 0;
    std::vector<Dia> resultados(size_t(std::max(0, dias)));
    const TextCipher cifra = RegistroActividad::cifra_registro();
    const Lector lector(o, cifra);
    const int hilos = std::max(1, std::min(dias, o.hilos > 0 ? o.hilos : int(std::thread::hardware_concurrency())));
    r->hilos = dias > 0 ? hilos : 0;
    std::atomic<int> siguiente{0};
    auto trabajo = [&] {
        for (int i = siguiente++; i < dias; i = siguiente++)
            resultados[size_t(i)] = lector.leer(o.desde + i);
    };
    if (dias > 0) {
        std::vector<std::thread> pool;
        for (int i = 1; i < hilos; ++i)
            pool.emplace_back(trabajo);
        trabajo();
        for (std::thread &t : pool)
            t.join();
    }
    r->segundos_lectura = segundos(reloj);

    for (const Dia &d : resultados) {
        r->lineas_leidas += d.leidas;
        if (!d.error.isEmpty())
            return abandonar(d.error);
    }

    if (o.tipo == 2) {
        for (Dia &d : resultados) {
            if (!writeAll(fd, d.salida))
                return abandonar(o.texto(QStringLiteral("NoFicheroDatos"))
                                     .arg(carpeta, QString::fromLocal8Bit(std::strerror(errno))));
            r->lineas_datos += d.escritas;
            d.salida.clear();
        }
        r->segundos_escritura = segundos(reloj);
    } else {
        std::vector<Parcial> lista;
        QHash<QString, size_t> indice;
        for (const Dia &d : resultados) {
            for (const Parcial &p : d.totales) {
                const auto it = indice.constFind(p.clave);
                if (it == indice.constEnd()) {
                    indice.insert(p.clave, lista.size());
                    lista.push_back(p);
                } else {
                    lista[it.value()].total += p.total;
                }
            }
        }
        r->segundos_fusion = segundos(reloj);
        std::stable_sort(lista.begin(), lista.end(),
                         [](const Parcial &a, const Parcial &b) { return a.total < b.total; });
        r->segundos_orden = segundos(reloj);
        QByteArray salida;
        for (const Parcial &p : lista)
            salida += p.clave.toUtf8() + '\t' + QByteArray::number(p.total) + "\t\n";
        if (!writeAll(fd, salida))
            return abandonar(o.texto(QStringLiteral("NoFicheroDatos"))
                                 .arg(carpeta, QString::fromLocal8Bit(std::strerror(errno))));
        r->lineas_datos = qint64(lista.size());
        r->segundos_escritura = segundos(reloj);
    }
    if (::close(fd) != 0) {
        QFile::remove(r->fichero);
        if (error)
            *error = o.texto(QStringLiteral("NoFicheroDatos")).arg(carpeta, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

QList<TextPipeline::Field> campos(int tipo, bool copias)
{
    auto texto = [](const char *n, int len = 10) {
        return TextPipeline::Field{QLatin1String(n), QLatin1String(n), len, false};
    };
    auto entero = [](const char *n) { return TextPipeline::Field{QLatin1String(n), QLatin1String(n), 10, true}; };
    switch (tipo) {
    case 2:
        return {texto("Fecha"),   texto("Hora"), texto("NPuesto"), texto("Log", 25),
                texto("Cliente"), texto("Modo"), texto("Tiempo"),  texto("Operador")};
    case 11:
        if (copias)
            return {texto("Cliente"), entero("SumaDeCopias"), entero("Suma")};
        return {texto("Cliente"), entero("SumaDeTiempo")};
    case 12:
        return {entero("Terminal"), entero("SumaDeTiempo")};
    }
    return {};
}

QString Est_cli_GetText(qint64 s)
{
    const qint64 horas = s / 3600;
    return QString::number(horas) + QStringLiteral("  Horas  ") + QString::number((s / 60) % 60) +
           QStringLiteral("  Min.  ") + QString::number(s % 60) + QStringLiteral("  Seg.  ");
}

} // namespace InformesActividad
