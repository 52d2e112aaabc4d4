#include "ReportPipeline.h"

#include "Database.h"

#include <QFile>

#include <cstring>

int ReportPipeline::recordCount() const
{
    const int available = qMax(0, rawCount() - m_start);
    return m_count < 0 ? available : qMin(available, m_count);
}

int ReportPipeline::fieldIndex(const QString &field) const
{
    const QStringList names = fields();
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportPipeline::value(int record, const QString &field) const
{
    const int index = fieldIndex(field);
    return index < 0 ? QVariant() : value(record, index);
}

bool QueryPipeline::read(Statement &statement, QString *error)
{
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
    if (m_fields.isEmpty())
        for (int i = 0; i < statement.columnCount(); ++i)
            m_fields << statement.columnName(i);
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
    if (record < 0 || record >= m_rows.size())
        return {};
    const QVariantList &row = m_rows.at(record);
    return field >= 0 && field < row.size() ? row.at(field) : QVariant();
}

TextPipeline::TextPipeline() = default;

TextPipeline::~TextPipeline() = default;

bool TextPipeline::open(const QString &path, QString *error)
{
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
            m_content = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
        } else {
            m_content = m_file->readAll();
            m_file.reset();
        }
    }
    const char *base = m_content.constData();
    const qsizetype total = m_content.size();
    qsizetype start = 0;
    while (start < total) {
        const void *nl = std::memchr(base + start, '\n', size_t(total - start));
        const qsizetype end = nl ? static_cast<const char *>(nl) - base : total;
        qsizetype length = end - start;
        if (length > 0 && base[start + length - 1] == '\r')
            --length;
        if (length > 0)
            m_lines.emplace_back(start, length);
        start = end + 1;
    }
    return true;
}

QStringList TextPipeline::fields() const
{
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
    if (m_declared.at(field).integer) {
        bool ok = false;
        const qlonglong n = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    return text;
}
