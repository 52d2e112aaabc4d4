#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QFile;
class Statement;

// The data a report runs over: records of named fields (found ignoring case). A pipeline may
// be limited to a start record and a count.
class ReportPipeline
{
public:
    virtual ~ReportPipeline() = default;

    QString name;

    virtual QStringList fields() const = 0;
    // Records before the limit is applied.
    virtual int rawCount() const = 0;
    virtual QVariant rawValue(int record, int field) const = 0;

    void setRange(int start, int count) { m_start = start; m_count = count; }
    int recordCount() const;
    int fieldIndex(const QString &field) const;   // -1 when absent
    QVariant value(int record, int field) const { return rawValue(m_start + record, field); }
    QVariant value(int record, const QString &field) const;

private:
    int m_start = 0;
    int m_count = -1;   // -1: to the end
};

// The rows of a statement, read once.
class QueryPipeline : public ReportPipeline
{
public:
    QueryPipeline() = default;
    // Reads every row; false with the statement's error.
    bool read(Statement &statement, QString *error);
    void setData(const QStringList &fields, QList<QVariantList> rows);

    QStringList fields() const override { return m_fields; }
    int rawCount() const override { return int(m_rows.size()); }
    QVariant rawValue(int record, int field) const override;

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
};

// A TAB-separated file with declared fields; a value missing from a line is empty. The file is
// mapped, its lines indexed, and a line is split when one of its values is asked for.
class TextPipeline : public ReportPipeline
{
public:
    TextPipeline();
    ~TextPipeline() override;

    struct Field {
        QString name;
        QString alias;
        int length = 10;
        bool integer = false;
    };

    void declare(const QList<Field> &fields) { m_declared = fields; }
    const QList<Field> &declared() const { return m_declared; }
    bool open(const QString &path, QString *error);

    QStringList fields() const override;
    int rawCount() const override { return int(m_lines.size()); }
    QVariant rawValue(int record, int field) const override;

private:
    void indexLines();

    QList<Field> m_declared;
    std::unique_ptr<QFile> m_file;
    QByteArray m_content;   // the mapped file, not copied
    std::vector<std::pair<qsizetype, qsizetype>> m_lines;   // start, length
};
