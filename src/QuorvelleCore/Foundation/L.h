#pragma once

#include <optional>

#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

// Every text the suite shows is looked up here by key. The strings tables are JSON objects from key to text,
// one file per language ("pt-BR.json", "en.json") in the core library's resources. A lookup tries the explicit
// language, then the process-wide override, then the program's own preferred languages, then the system's, then
// Brazilian Portuguese; the first table found answers, and a key it lacks comes back as the key itself. Nothing
// is cached per language, so a new override takes effect at the next lookup. Thread-safe.
//
// Numbers, dates, sizes and kinds follow the same choice: `locale()` is the locale of the language the texts
// resolved to, so that one window never speaks two languages. Each program makes it Qt's default (`applyLocale`)
// once its language is known; the system's locale stays only where the system's own conventions are the point.
namespace qv::L {

/// The text of `key` in the chosen language, or `key` when no table (or the chosen table) has it.
QString string(const QString& key, const std::optional<QString>& language = std::nullopt);

/// The text of `key`, a key written in the source, in the chosen language.
inline QString text(const char* key)
{
    return string(QString::fromLatin1(key));
}

/// The text of `key` for `count` in the language of `locale`, in the form the language's plural rules choose: the
/// table holds "key" for the "other" form and "key.one" (or ".two", ".few", ".many") for each other form the
/// language needs; a form the table lacks falls back to "key". %1 becomes the count written in `locale`; later
/// placeholders are left for the caller.
QString count(const QString& key, qint64 count, const QLocale& locale);

inline QString count(const char* key, qint64 n);

/// The locale of the language `string` resolves to: the locale of the tag that found the table, and when that
/// tag names no region, the region of the first system language of the same language.
QLocale locale(const std::optional<QString>& language = std::nullopt);

/// Makes `locale()` Qt's default and, once the application exists, loads Qt's own texts in its language, so that
/// Qt's own widgets and dialogs follow the suite's language. Called on the window's thread once the language is
/// known, and again when it changes.
void applyLocale();

/// The plural category ("zero", "one", "two", "few", "many" or "other") of `count` written with `decimals`
/// fraction digits in `locale`, by the language's plural rules; "other" when the rules cannot be read.
QString pluralCategory(double count, int decimals, const QLocale& locale);

/// The language the user chose in the suite; it takes precedence over the system's languages, none lets them apply.
std::optional<QString> preferredLanguage();
void setPreferredLanguage(std::optional<QString> language);

/// The running program's own preferred languages, most preferred first (a document application reads them from
/// its domain at launch); tried after the preferred language and before the system's. Empty: the system's alone.
QStringList applicationLanguages();
void setApplicationLanguages(QStringList languages);

/// The folder of the suite's strings tables (a Qt resource path).
QString bundle();

/// Keys of the table that `language` resolves to inside `bundle` (that language's candidates only);
/// empty when there is none, it is unreadable, or it is not an object of texts.
QSet<QString> allKeys(const QString& bundle, const QString& language);

/// Table names tried for one tag: the tag, in lower case, its language part (and in lower case), and
/// pt-BR, pt-br for every Portuguese tag. "en-GB" gives en-GB, en-gb, en; "" gives nothing.
QStringList candidates(const QString& tag);

/// The system's preferred languages, most preferred first.
QStringList systemLanguages();

/// What a lookup tries after the preferred language: the program's own languages, then `system`.
QStringList preferredLanguages(const QStringList& system = systemLanguages());

/// The table file `string` would read, with every input given; none when no candidate exists.
std::optional<QString> resolvedTable(const std::optional<QString>& language, const QString& bundle,
                                     const QStringList& systemLanguages);

/// `locale` with every input given (the preferred language is still read).
QLocale locale(const std::optional<QString>& language, const QString& bundle, const QStringList& systemLanguages);

/// `count` reading the tables of `bundle`.
QString count(const QString& key, qint64 count, const QLocale& locale, const QString& bundle);

/// `string` with every input given (the preferred language is still read): for tests and for other bundles.
QString string(const QString& key, const std::optional<QString>& language, const QString& bundle,
               const QStringList& systemLanguages);

inline QString count(const char* key, qint64 n)
{
    return count(QString::fromLatin1(key), n, locale());
}

}  // namespace qv::L
