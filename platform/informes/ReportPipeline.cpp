#include "ReportPipeline.h"

#include "Database.h"

#include <QFile>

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

bool TextPipeline::open(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    m_content = file.readAll();
    m_lines.clear();
    qsizetype start = 0;
    while (start < m_content.size()) {
        qsizetype end = m_content.indexOf('\n', start);
        if (end < 0)
            end = m_content.size();
        qsizetype length = end - start;
        if (length > 0 && m_content.at(start + length - 1) == '\r')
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
