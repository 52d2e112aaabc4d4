#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// The texts of one window in every language, from "<language folder>/<window>.sil":
//   [Languages] 1=Español 2=English   [1] Key=text ...   [2] Key=text ...
// "\r", "\n" and "\t" in texts are escapes. Lookup: the active language, then language 1,
// then the key itself. A missing file leaves the keys showing; it is not an error.
class LanguageFile
{
public:
    LanguageFile() = default;
    // Loads <language folder>/<windowName>.sil (name matched ignoring case).
    explicit LanguageFile(const QString &windowName);

    bool loadFile(const QString &path);
    bool isLoaded() const { return m_loaded; }

    QStringList languageNames() const { return m_names; }   // index 0 is language 1

    // Text of key in the active language (ActiveLanguage), with the fallbacks above.
    QString text(const QString &key) const;
    // Text of key in language number lang (1-based), with the fallbacks above.
    QString text(const QString &key, int lang) const;

private:
    bool m_loaded = false;
    QStringList m_names;
    QHash<int, QHash<QString, QString>> m_texts;   // keys folded to lower case
};

// The console's active language (1-based), which every window follows.
class ActiveLanguage : public QObject
{
    Q_OBJECT
public:
    static ActiveLanguage &instance();
    int value() const { return m_value; }
    void set(int language);

signals:
    void changed(int language);

private:
    int m_value = 1;
};
