/*
 * Parses a window's .sil text into numbered language names and per-language key-to-text tables,
 * then looks texts up with fallbacks. loadFile scans the lines once, switching between the
 * Languages section, numbered text sections and ignored sections. text() tries the asked language,
 * then language 1, then returns the key itself. ActiveLanguage holds the process-wide language
 * number and signals only real changes.
 */
#include "LanguageFile.h"

#include "Paths.h"

#include <QFile>
#include <QMap>

namespace {

// "\r", "\n", "\t" and "\\"; any other backslash stays as it is.
QString unescape(const QString &text)
{
    // A backslash before n becomes a line break; "\q" and a trailing lone backslash are kept as
    // written.
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            QChar replaced;
            if (next == QLatin1Char('r'))
                replaced = QLatin1Char('\r');
            else if (next == QLatin1Char('n'))
                replaced = QLatin1Char('\n');
            else if (next == QLatin1Char('t'))
                replaced = QLatin1Char('\t');
            else if (next == QLatin1Char('\\'))
                replaced = QLatin1Char('\\');
            if (!replaced.isNull()) {
                out += replaced;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString unquote(QString v)
{
    v = v.trimmed();
    // Strips one matching pair only: 'hi' gives hi, while "hi' keeps both quotes.
    if (v.size() >= 2 && v.front() == v.back()
        && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

LanguageFile::LanguageFile(const QString &windowName)
{
    loadFile(Paths::resolveIn(Paths::languageFolder(), windowName + QStringLiteral(".sil")));
}

bool LanguageFile::loadFile(const QString &path)
{
    // Cleared first, so a file that fails to open leaves no texts and isLoaded() false.
    m_loaded = false;
    m_names.clear();
    m_texts.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = file.readAll();
    // A UTF-8 byte order mark would otherwise stick to the first line.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);

    QMap<int, QString> names;
    enum { None, Languages, Texts } kind = None;
    int lang = 0;
    // Split on LF alone; trimmed() then removes any CR, so CRLF files read the same.
    const QStringList rows = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (const QString &row : rows) {
        const QString t = row.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('['))) {
            const qsizetype close = t.indexOf(QLatin1Char(']'));
            // A header without ']' takes the rest of the line as its name.
            const QString name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
            bool isNumber = false;
            lang = name.toInt(&isNumber);
            if (name.compare(QLatin1String("Languages"), Qt::CaseInsensitive) == 0)
                kind = Languages;
            else
                kind = isNumber && lang > 0 ? Texts : None;
            continue;
        }
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // Lines without '=', or with nothing before it, are skipped.
        if (eq <= 0 || kind == None)
            continue;
        const QString key = t.left(eq).trimmed();
        const QString value = unescape(unquote(t.mid(eq + 1)));
        if (kind == Languages) {
            bool isNumber = false;
            const int n = key.toInt(&isNumber);
            // The first entry of a number or key wins, in both kinds of section.
            if (isNumber && n > 0 && !names.contains(n))
                names.insert(n, value);
        } else {
            QHash<QString, QString> &texts = m_texts[lang];
            const QString folded = key.toLower();
            if (!texts.contains(folded))
                texts.insert(folded, value);
        }
    }
    // Languages are numbered 1, 2, ... with no gaps.
    for (int n = 1; names.contains(n); ++n)
        m_names.append(names.value(n));
    m_loaded = true;
    return true;
}

QString LanguageFile::text(const QString &key) const
{
    return text(key, ActiveLanguage::instance().value());
}

QString LanguageFile::text(const QString &key, int lang) const
{
    const QString folded = key.toLower();
    // When lang is 1, language 1 is simply looked up twice.
    for (const int n : {lang, 1}) {
        const auto texts = m_texts.constFind(n);
        if (texts == m_texts.cend())
            continue;
        const auto it = texts->constFind(folded);
        if (it != texts->cend())
            return *it;
    }
    // The key comes back as the caller wrote it, not folded.
    return key;
}

ActiveLanguage &ActiveLanguage::instance()
{
    static ActiveLanguage active;
    return active;
}

void ActiveLanguage::set(int language)
{
    // Setting the same language again emits nothing.
    if (language == m_value)
        return;
    m_value = language;
    emit changed(language);
}
