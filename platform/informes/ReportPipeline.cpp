/*
 * Gives report pipelines a shared way to reach records and provides two data sources: rows of a
 * database statement held in memory, and a TAB-separated text file mapped into memory with an
 * index of its lines. Report code asks ReportPipeline for limited record numbers, which are
 * shifted by the start record and passed to each class's rawValue. A TextPipeline needs declare()
 * before values can be read, because its fields come from the declaration and not from the file.
 * open() then maps the file and indexLines() records where each line starts, so a line is only
 * split when one of its values is asked for.
 */
#include "ReportPipeline.h"

#include "Database.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include <sys/mman.h>

int ReportPipeline::recordCount() const
{
    // Clamped at 0, so a start past the end gives no records. For example, with 100 raw records,
    // start 90 and count 20, available is 10 and 10 is returned.
    const int available = qMax(0, rawCount() - m_start);
    return m_count < 0 ? available : qMin(available, m_count);
}

int ReportPipeline::fieldIndex(const QString &field) const
{
    // fields() is rebuilt on every lookup, and the first name that matches ignoring case wins when
    // two names differ only in case.
    const QStringList names = fields();
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportPipeline::value(int record, const QString &field) const
{
    const int index = fieldIndex(field);
    // record is counted from the range start, as in the index overload; an unknown field gives a
    // null QVariant.
    return index < 0 ? QVariant() : value(record, index);
}

bool QueryPipeline::read(Statement &statement, QString *error)
{
    // Clearing first means a second read replaces the earlier rows instead of adding to them.
    m_fields.clear();
    m_rows.clear();
    while (statement.next()) {
        if (m_fields.isEmpty())
            for (int i = 0; i < statement.columnCount(); ++i)
                m_fields << statement.columnName(i);
        QVariantList row;
        row.reserve(statement.columnCount());
        for (int i = 0; i < statement.columnCount(); ++i)
            row << statement.value(i);
        m_rows.append(row);
    }
    // With no rows the loop never took the names, so they are taken here; an empty result still
    // reports its columns.
    if (m_fields.isEmpty())
        for (int i = 0; i < statement.columnCount(); ++i)
            m_fields << statement.columnName(i);
    // When the statement fails part-way, the rows read so far stay in m_rows and false is
    // returned.
    if (!statement.ok()) {
        if (error)
            *error = statement.error();
        return false;
    }
    return true;
}

void QueryPipeline::setData(const QStringList &fields, QList<QVariantList> rows)
{
    m_fields = fields;
    m_rows = std::move(rows);
}

QVariant QueryPipeline::rawValue(int record, int field) const
{
    // A record out of range, or a field past the end of a shorter row, gives a null QVariant.
    if (record < 0 || record >= m_rows.size())
        return {};
    const QVariantList &row = m_rows.at(record);
    return field >= 0 && field < row.size() ? row.at(field) : QVariant();
}

TextPipeline::TextPipeline() = default;

TextPipeline::~TextPipeline() = default;

bool TextPipeline::open(const QString &path, QString *error)
{
    // The old content is cleared before m_file is replaced, so no view into the old mapping
    // outlives it. m_content points into the mapping and is only valid while m_file stays open.
    m_lines.clear();
    m_content.clear();
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + m_file->errorString();
        return false;
    }
    const qint64 size = m_file->size();
    if (size > 0) {
        uchar *data = m_file->map(0, size);
        if (data) {
#ifdef MADV_POPULATE_READ
            // The pages are mapped in one call rather than faulted in one by one.
            ::madvise(data, size_t(size), MADV_POPULATE_READ);
#endif
            m_content = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
        } else {
            m_content = m_file->readAll();
            m_file.reset();
        }
    }
    indexLines();
    return true;
}

namespace {

// Calls each(start, length) for every line of base[from, to) that is not empty; a line ends
// at LF, a CR before it is not part of it.
template <typename Each>
void forEachLine(const char *base, qsizetype from, qsizetype to, Each each)
{
    // Example: "a\r\n\nb" gives each(0, 1) and each(4, 1); the empty middle line is skipped, and a
    // line holding only CR is skipped too.
    qsizetype start = from;
    while (start < to) {
        const void *nl = std::memchr(base + start, '\n', size_t(to - start));
        const qsizetype end = nl ? static_cast<const char *>(nl) - base : to;
        qsizetype length = end - start;
        if (length > 0 && base[start + length - 1] == '\r')
            --length;
        if (length > 0)
            each(start, length);
        start = end + 1;
    }
}

} // namespace

void TextPipeline::indexLines()
{
    m_lines.clear();
    const char *base = m_content.constData();
    const qsizetype total = m_content.size();
    // A large file is cut at line ends into parts that threads go through together: each
    // counts its lines, then writes them at its place in the index.
    constexpr qsizetype kPorHilo = qsizetype(8) << 20;
    // One thread per full kPorHilo bytes (8 MiB), at least one and at most the hardware's thread
    // count. A 20 MiB file on 8 cores gets 2 threads; a small file gets 1.
    const int hilos = int(std::clamp<qsizetype>(total / kPorHilo, 1,
                                                qsizetype(std::max(1u, std::thread::hardware_concurrency()))));
    std::vector<qsizetype> cortes(size_t(hilos) + 1, total);
    cortes[0] = 0;
    for (int i = 1; i < hilos; ++i) {
        // Each cut falls just after the first LF at or after an even share of the file, and never
        // before the previous cut, so no line is split between two parts. With no LF left, the
        // rest of the parts are empty.
        const qsizetype desde = std::max(cortes[size_t(i) - 1], total / hilos * i);
        const void *nl = std::memchr(base + desde, '\n', size_t(total - desde));
        cortes[size_t(i)] = nl ? static_cast<const char *>(nl) - base + 1 : total;
    }
    std::vector<size_t> primeras(size_t(hilos) + 1, 0);
    // Part 0 runs on the calling thread while the others run on new threads; all are joined before
    // returning.
    auto enParalelo = [hilos](const std::function<void(int)> &parte) {
        std::vector<std::thread> pool;
        for (int i = 1; i < hilos; ++i)
            pool.emplace_back(parte, i);
        parte(0);
        for (std::thread &t : pool)
            t.join();
    };
    enParalelo([&](int i) {
        size_t n = 0;
        forEachLine(base, cortes[size_t(i)], cortes[size_t(i) + 1], [&n](qsizetype, qsizetype) { ++n; });
        primeras[size_t(i) + 1] = n;
    });
    // Running sum turns counts into each part's first index. Counts 3 and 5 give primeras [0, 3,
    // 8], and 8 lines in all.
    for (int i = 0; i < hilos; ++i)
        primeras[size_t(i) + 1] += primeras[size_t(i)];
    m_lines.resize(primeras.back());
    // Each part writes only its own slice of m_lines, which was sized before, so the threads need
    // no lock.
    enParalelo([&](int i) {
        size_t at = primeras[size_t(i)];
        forEachLine(base, cortes[size_t(i)], cortes[size_t(i) + 1],
                    [&](qsizetype start, qsizetype length) { m_lines[at++] = {start, length}; });
    });
}

QStringList TextPipeline::fields() const
{
    // Names come only from the declared fields in their order; the file has no header line.
    QStringList names;
    for (const Field &f : m_declared)
        names << f.name;
    return names;
}

QVariant TextPipeline::rawValue(int record, int field) const
{
    if (record < 0 || record >= int(m_lines.size()) || field < 0 || field >= m_declared.size())
        return {};
    const auto [start, length] = m_lines[size_t(record)];
    const QByteArrayView line(m_content.constData() + start, length);
    qsizetype from = 0;
    // A line with fewer tabs than the field's position lacks the value: an integer field gives
    // null and a text field gives an empty string.
    for (int i = 0; i < field; ++i) {
        const qsizetype tab = line.indexOf('\t', from);
        if (tab < 0)
            return m_declared.at(field).integer ? QVariant() : QVariant(QString());
        from = tab + 1;
    }
    qsizetype tab = line.indexOf('\t', from);
    if (tab < 0)
        tab = line.size();
    const QString text = QString::fromUtf8(line.sliced(from, tab - from));
    // Integer fields are trimmed before parsing, so " 42 " gives 42, while "4x" or an empty value
    // gives a null QVariant. Text is decoded as UTF-8 on every call.
    if (m_declared.at(field).integer) {
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    return text;
}
