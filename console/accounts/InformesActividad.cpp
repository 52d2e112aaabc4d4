/*
 * Builds the data file of the activity reports from the deciphered daily log files. A Lector,
 * shared read-only, parses each day's lines into a Dia. Worker threads claim day numbers from an
 * atomic counter and write each result into its own slot, so the results are merged afterwards in
 * day order. Kind 2 writes the formatted lines of each day. Kinds 11 and 12 sum an amount per key
 * across all days, sort the totals in ascending order and write one line per key. The file is
 * created exclusively for its owner and removed again when any later step fails.
 */
#include "InformesActividad.h"

#include "Cp1252.h"
#include "DayNumber.h"
#include "EscrituraFd.h"
#include "TextCipher.h"
#include "URegistroActividad.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// A merged total whose key is already decoded to Unicode.
struct Parcial {
    QString clave;
    qint64 total = 0;
};

// A per-day total whose key is still raw bytes.
struct ParcialBytes {
    QByteArray clave;   // Windows-1252, as in the log
    qint64 total = 0;
};

// What one day gives: the lines of the listing, or the day's totals in order of first
// appearance; an error names the day file and the line.
struct Dia {
    QByteArray salida;
    std::vector<ParcialBytes> totales;
    // Lines returned by the log reader.
    qint64 leidas = 0;
    // Listing lines written, for kind 2 only.
    qint64 escritas = 0;
    // Lines the reader could not take, counted by leer_lineas.
    qint64 ilegibles = 0;
    // Set even when the day has no log, so errors and damaged counts can name it.
    QString fichero;
    QString error;
};

// H:MM:SS of the seconds' time of day.
void horaDelDia(qint64 segundos, QByteArray *out)
{
    // Wraps into 0..86399 even for negative input: -60 becomes 86340, written as "23:59:00".
    const int s = int(((segundos % 86400) + 86400) % 86400);
    const int h = s / 3600;
    const int m = (s / 60) % 60;
    const int x = s % 60;
    // Eight bytes are enough for the longest text, "23:59:59"; an hour below ten has a single
    // digit, as in 3725 → "1:02:05".
    char buffer[8];
    int n = 0;
    if (h >= 10)
        buffer[n++] = char('0' + h / 10);
    buffer[n++] = char('0' + h % 10);
    buffer[n++] = ':';
    buffer[n++] = char('0' + m / 10);
    buffer[n++] = char('0' + m % 10);
    buffer[n++] = ':';
    buffer[n++] = char('0' + x / 10);
    buffer[n++] = char('0' + x % 10);
    out->append(buffer, n);
}

// Lets pure ASCII text skip the Windows-1252 decoding.
bool ascii(QByteArrayView v)
{
    for (char c : v)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

// A log text (Windows-1252) as UTF-8 for the data file.
void texto(QByteArrayView v, QByteArray *out)
{
    if (ascii(v))
        out->append(v.data(), v.size());
    else
        out->append(Cp1252::toUnicode(v.toByteArray()).toUtf8());
}

class Lector
{
public:
    Lector(const Opciones &o, const TextCipher &cifra)
        : m_o(o)
        , m_cifra(cifra)
        , m_puesto(Cp1252::fromUnicode(o.puesto))
    {
        // Only the listing needs the language texts; they are looked up once here instead of once
        // per line.
        if (o.tipo == 2) {
            for (int codigo = 0; codigo < 10; ++codigo)
                m_sucesos << o.texto(QStringLiteral("log%1").arg(codigo)).toUtf8();
            m_contador = o.texto(QStringLiteral("tiempoilimitado")).toUtf8();
            m_prepago = o.texto(QStringLiteral("tiempolimitado")).toUtf8();
            // Kept as a QString because it is filled in per line with .arg.
            m_copias = o.texto(QStringLiteral("copiaslog"));
        }
    }

    Dia leer(int dia) const
    {
        Dia d;
        const QString fichero = RegistroActividad::fichero_del_dia(DayNumber::toDate(dia));
        QList<QByteArray> lineas;
        d.fichero = fichero;
        // A day without a log, or one that cannot be read, is left out without a word.
        if (!QFile::exists(fichero) || !RegistroActividad::leer_lineas(fichero, m_cifra, &lineas, nullptr, &d.ilegibles))
            return d;
        d.leidas = lineas.size();
        if (m_o.tipo == 2)
            d.salida.reserve(lineas.size() * 80);
        // Maps a key to its slot in totales, so the totals keep the order in which keys first
        // appear.
        QHash<QByteArray, size_t> indice;
        // Caches each date's formatted text, since many lines share one day.
        QHash<qint64, QByteArray> fechas;
        for (qsizetype i = 0; i < lineas.size(); ++i) {
            if (!linea(lineas.at(i), &d, &indice, &fechas)) {
                // The first line that cannot be parsed stops the day; the reported line number
                // starts at 1.
                d.error = m_o.texto(QStringLiteral("LineaNoNumero")).arg(fichero).arg(i + 1);
                return d;
            }
        }
        return d;
    }

private:
    // An amount: 0 when the field is missing or empty; false when it is no whole number.
    static bool cantidad(QByteArrayView campo, qint64 *valor)
    {
        *valor = 0;
        // A missing field counts as zero rather than as an error.
        if (campo.isEmpty())
            return true;
        bool ok = false;
        *valor = QByteArray::fromRawData(campo.data(), campo.size()).toLongLong(&ok);
        return ok;
    }

    bool linea(const QByteArray &plana, Dia *d, QHash<QByteArray, size_t> *indice,
               QHash<qint64, QByteArray> *fechas) const
    {
        // The fields before each TAB; those missing are empty.
        QByteArrayView f[9];
        qsizetype from = 0;
        for (int n = 0; n < 9; ++n) {
            const qsizetype tab = plana.indexOf('\t', from);
            if (tab < 0)
                break;
            f[n] = QByteArrayView(plana.constData() + from, tab - from);
            from = tab + 1;
        }
        bool ok = false;
        // Read with "." as the separator whatever the locale.
        const double momento = QByteArray::fromRawData(f[0].data(), f[0].size()).toDouble(&ok);
        if (!ok || !std::isfinite(momento))
            return false;
        if (m_o.tipo == 2) {
            // With a station chosen, lines from other stations are skipped and do not count as
            // errors.
            if (!m_o.puesto.isEmpty() && f[1] != QByteArrayView(m_puesto))
                return true;
            qint64 segundos = 0;
            if (!cantidad(f[5], &segundos))
                return false;
            // As DayNumber::fromSerial: the moment rounded to the millisecond.
            const qint64 ms = std::llround(momento * 86400000.0);
            qint64 dias = ms / 86400000;
            qint64 resto = ms % 86400000;
            // Rounds toward minus infinity: -0.25 gives ms -21600000, so the day is -1 and the
            // remainder is 64800000, that is 18:00:00.
            if (resto < 0) {
                resto += 86400000;
                --dias;
            }
            auto fecha = fechas->find(dias);
            if (fecha == fechas->end())
                fecha = fechas->insert(
                    dias, QLocale().toString(DayNumber::toDate(int(dias)), QLocale::ShortFormat).toUtf8());
            QByteArray &out = d->salida;
            out += fecha.value();
            out += '\t';
            horaDelDia(resto / 1000, &out);
            out += '\t';
            texto(f[1], &out);
            out += '\t';
            bool esNumero = false;
            const int codigo = QByteArray::fromRawData(f[2].data(), f[2].size()).toInt(&esNumero);
            // Only the number's own spelling: one digit, as the codes are below ten.
            if (esNumero && codigo >= 0 && codigo < m_sucesos.size() && f[2].size() == 1)
                out += m_sucesos.at(codigo);
            else
                out += m_o.texto(QStringLiteral("log") + Cp1252::toUnicode(f[2].toByteArray())).toUtf8();
            out += '\t';
            texto(f[3], &out);
            out += '\t';
            if (f[4] == QByteArrayView("CONTADOR"))
                out += m_contador;
            else if (f[4] == QByteArrayView("PREPAGO"))
                out += m_prepago;
            else
                texto(f[4], &out);
            out += '\t';
            // A print charge holds the copies charged, not seconds.
            if (!f[5].isEmpty() && f[2] == QByteArrayView("6"))
                out += m_copias.arg(segundos).toUtf8();
            else if (!f[5].isEmpty())
                horaDelDia(segundos, &out);
            out += '\t';
            texto(f[8], &out);
            // Each line ends with a TAB before the newline, as the totals' lines do.
            out += "\t\n";
            ++d->escritas;
            return true;
        }
        // Kind 12 always counts code 1 and uses the station as its key; kind 11 uses the client as
        // its key, and code 6 when counting copies.
        const QByteArrayView codigo = (m_o.tipo == 11 && m_o.copias) ? QByteArrayView("6") : QByteArrayView("1");
        if (f[2] != codigo)
            return true;
        const QByteArrayView clave = m_o.tipo == 11 ? f[3] : f[1];
        if (m_o.tipo == 11 && clave.isEmpty())
            return true;
        qint64 n = 0;
        if (!cantidad(f[5], &n))
            return false;
        // Looked up without a copy; copied only when it is new.
        const QByteArray k = QByteArray::fromRawData(clave.data(), clave.size());
        const auto it = indice->constFind(k);
        if (it == indice->constEnd()) {
            const QByteArray nueva = clave.toByteArray();
            indice->insert(nueva, d->totales.size());
            d->totales.push_back({nueva, n});
        } else {
            d->totales[it.value()].total += n;
        }
        return true;
    }

    const Opciones &m_o;
    const TextCipher &m_cifra;
    QList<QByteArray> m_sucesos;
    QByteArray m_contador;
    QByteArray m_prepago;
    QString m_copias;
    QByteArray m_puesto;
};

// Returns the lap time in seconds and starts the next lap, so each phase is timed on its own.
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
    // Tries temp001.txt first, then temp000.txt to temp009.txt and temp0010.txt to temp0099.txt.
    QStringList nombres = {QStringLiteral("temp001.txt")};
    for (int n = 0; n < 100; ++n)
        nombres << QStringLiteral("temp00%1.txt").arg(n);
    int causa = 0;
    for (const QString &nombre : nombres) {
        const QString path = carpeta + QLatin1Char('/') + nombre;
        // O_NOFOLLOW refuses a name that is a symbolic link; O_TRUNC empties a file left by an
        // earlier run.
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
        // Only the last failure's errno is reported.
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
    // Closes the descriptor, removes the partly written file and sets the error text, so each
    // failure after creation returns through it.
    auto abandonar = [&](const QString &texto) {
        ::close(fd);
        QFile::remove(r->fichero);
        if (error)
            *error = texto;
        return false;
    };

    QElapsedTimer reloj;
    reloj.start();
    // An empty or reversed range gives zero days, and then no thread is started.
    const int dias = o.hasta >= o.desde ? o.hasta - o.desde + 1 : 0;
    std::vector<Dia> resultados(size_t(std::max(0, dias)));
    const TextCipher cifra = RegistroActividad::cifra_registro();
    const Lector lector(o, cifra);
    // For example, 3 days with 8 cores gives 3 threads; never more threads than days, and at least
    // one.
    const int hilos = std::max(1, std::min(dias, o.hilos > 0 ? o.hilos : int(std::thread::hardware_concurrency())));
    r->hilos = dias > 0 ? hilos : 0;
    std::atomic<int> siguiente{0};
    auto trabajo = [&] {
        // Each index is handed out once, so the slots of resultados are written without a lock;
        // join makes them visible to the merge.
        for (int i = siguiente++; i < dias; i = siguiente++)
            resultados[size_t(i)] = lector.leer(o.desde + i);
    };
    if (dias > 0) {
        std::vector<std::thread> pool;
        for (int i = 1; i < hilos; ++i)
            pool.emplace_back(trabajo);
        // The calling thread works too, so hilos counts it as one of the threads.
        trabajo();
        for (std::thread &t : pool)
            t.join();
    }
    r->segundos_lectura = segundos(reloj);

    // Errors are reported in day order, so the earliest failing day is named whatever thread read
    // it first.
    for (size_t i = 0; i < resultados.size(); ++i) {
        const Dia &d = resultados[i];
        r->lineas_leidas += d.leidas;
        if (!d.error.isEmpty())
            return abandonar(d.error);
        if (d.ilegibles > 0)
            r->ilegibles.append({o.desde + int(i), d.fichero, d.ilegibles});
    }

    if (o.tipo == 2) {
        for (Dia &d : resultados) {
            if (!escribir_todo(fd, d.salida))
                return abandonar(o.texto(QStringLiteral("NoFicheroDatos"))
                                     .arg(carpeta, QString::fromLocal8Bit(std::strerror(errno))));
            r->lineas_datos += d.escritas;
            // Each day's buffer is freed once written, so the peak memory is the whole listing
            // only once.
            d.salida.clear();
        }
        r->segundos_escritura = segundos(reloj);
    } else {
        // Merges across days by first appearance, decoding each key from Windows-1252 only once.
        std::vector<Parcial> lista;
        QHash<QByteArray, size_t> indice;
        for (const Dia &d : resultados) {
            for (const ParcialBytes &p : d.totales) {
                const auto it = indice.constFind(p.clave);
                if (it == indice.constEnd()) {
                    indice.insert(p.clave, lista.size());
                    lista.push_back({Cp1252::toUnicode(p.clave), p.total});
                } else {
                    lista[it.value()].total += p.total;
                }
            }
        }
        r->segundos_fusion = segundos(reloj);
        // Ascending by total; stable_sort keeps equal totals in the order their keys first
        // appeared.
        std::stable_sort(lista.begin(), lista.end(),
                         [](const Parcial &a, const Parcial &b) { return a.total < b.total; });
        r->segundos_orden = segundos(reloj);
        QByteArray salida;
        for (const Parcial &p : lista)
            salida += p.clave.toUtf8() + '\t' + QByteArray::number(p.total) + "\t\n";
        if (!escribir_todo(fd, salida))
            return abandonar(o.texto(QStringLiteral("NoFicheroDatos"))
                                 .arg(carpeta, QString::fromLocal8Bit(std::strerror(errno))));
        r->lineas_datos = qint64(lista.size());
        r->segundos_escritura = segundos(reloj);
    }
    // A failure on close also removes the file, since its data may not all have been written.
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
    // Text fields are 10 wide unless a width is given, as Log's 25.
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

// For example, 90061 seconds gives "25  Horas  1  Min.  1  Seg.  ".
QString Est_cli_GetText(qint64 s)
{
    const qint64 horas = s / 3600;
    return QString::number(horas) + QStringLiteral("  Horas  ") + QString::number((s / 60) % 60) +
           QStringLiteral("  Min.  ") + QString::number(s % 60) + QStringLiteral("  Seg.  ");
}

} // namespace InformesActividad
