#include "QuorvelleCore/Foundation/L.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

// The tables live in a static library: the resource has to be pulled in by name.
static void initStringsResource()
{
    Q_INIT_RESOURCE(QuorvelleStrings);
}

namespace qv::L {
namespace {

// Kept as parsed: an object holds its texts compactly, a third of what a hash of strings takes, and finds a key by
// binary search.
using Table = QJsonObject;

std::mutex& languageLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<QString>& preferredValue()
{
    static std::optional<QString> value;
    return value;
}

QStringList& applicationLanguagesValue()
{
    static QStringList value;
    return value;
}

/// Null when the file is unreadable or is not an object whose every value is a text.
std::optional<Table> readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    Table table = doc.object();
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        if (!it->isString())
            return std::nullopt;
    return table;
}

// Resource tables never change while the process runs, so they are parsed once; tables on disk (tests,
// tools) are read at every lookup.
std::optional<Table> tableAt(const QString& path)
{
    if (!path.startsWith(u':'))
        return readTable(path);
    static std::mutex lock;
    static QHash<QString, std::optional<Table>> cache;
    std::lock_guard guard(lock);
    auto it = cache.constFind(path);
    if (it == cache.constEnd())
        it = cache.insert(path, readTable(path));
    return *it;
}

// Tags come from stored preferences: only names made of letters, digits, '-' and '_' become file names.
bool isTableName(const QString& name)
{
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'-' && c != u'_')
            return false;
    return true;
}

std::optional<QString> tableFor(const QString& bundle, const QString& tag)
{
    for (const QString& name : candidates(tag)) {
        if (!isTableName(name))
            continue;
        const QString path = bundle + u'/' + name + QStringLiteral(".json");
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

}  // namespace

QStringList candidates(const QString& tag)
{
    QStringList out;
    const auto add = [&](const QString& name) {
        if (!name.isEmpty() && !out.contains(name))
            out.append(name);
    };
    const QString lower = tag.toLower();
    add(tag);
    add(lower);
    qsizetype cut = -1;
    for (qsizetype i = 0; i < tag.size() && cut < 0; ++i)
        if (tag[i] == u'-' || tag[i] == u'_')
            cut = i;
    if (cut >= 0) {
        add(tag.left(cut));
        add(tag.left(cut).toLower());
    }
    if (lower.startsWith(QLatin1String("pt"))) {
        add(QStringLiteral("pt-BR"));
        add(QStringLiteral("pt-br"));
    }
    return out;
}

std::optional<QString> preferredLanguage()
{
    std::lock_guard guard(languageLock());
    return preferredValue();
}

void setPreferredLanguage(std::optional<QString> language)
{
    std::lock_guard guard(languageLock());
    preferredValue() = std::move(language);
}

QStringList applicationLanguages()
{
    std::lock_guard guard(languageLock());
    return applicationLanguagesValue();
}

void setApplicationLanguages(QStringList languages)
{
    std::lock_guard guard(languageLock());
    applicationLanguagesValue() = std::move(languages);
}

QString bundle()
{
    static std::once_flag once;
    std::call_once(once, initStringsResource);
    return QStringLiteral(":/quorvelle/strings");
}

QStringList systemLanguages()
{
    return QLocale::system().uiLanguages();
}

QStringList preferredLanguages(const QStringList& system)
{
    return applicationLanguages() + system;
}

namespace {

struct Resolution {
    QString path;
    QString tag;
};

std::optional<Resolution> resolve(const std::optional<QString>& language, const QString& bundle,
                                  const QStringList& systemLanguages)
{
    QStringList tags;
    if (language)
        tags.append(*language);
    if (auto chosen = preferredLanguage())
        tags.append(*chosen);
    tags.append(systemLanguages);
    tags.append(QStringLiteral("pt-BR"));
    for (const QString& tag : tags)
        if (auto path = tableFor(bundle, tag))
            return Resolution{*path, tag};
    return std::nullopt;
}

QLocale localeOfTag(const QString& tag)
{
    return QLocale(QString(tag).replace(u'-', u'_'));
}

// A region the tag itself names; "pt" and "zh-Hant" name none.
bool namesRegion(const QString& tag)
{
    const QStringList parts = QString(tag).replace(u'_', u'-').split(u'-');
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts[i].size() == 2 || (parts[i].size() == 3 && parts[i][0].isDigit()))
            return true;
    return false;
}

// ICU's rules are parsed once per language and shared; `select` is safe on a shared instance.
const icu::PluralRules* pluralRules(const QLocale& locale)
{
    static std::mutex lock;
    static QHash<QString, std::shared_ptr<icu::PluralRules>> cache;
    const QString name = locale.bcp47Name();
    std::lock_guard guard(lock);
    auto it = cache.constFind(name);
    if (it == cache.constEnd()) {
        UErrorCode status = U_ZERO_ERROR;
        std::shared_ptr<icu::PluralRules> rules(
            icu::PluralRules::forLocale(icu::Locale::forLanguageTag(name.toStdString(), status), status));
        it = cache.insert(name, U_SUCCESS(status) ? rules : nullptr);
    }
    return it->get();
}

}  // namespace

std::optional<QString> resolvedTable(const std::optional<QString>& language, const QString& bundle,
                                     const QStringList& systemLanguages)
{
    if (auto found = resolve(language, bundle, systemLanguages))
        return found->path;
    return std::nullopt;
}

QLocale locale(const std::optional<QString>& language, const QString& bundle, const QStringList& systemLanguages)
{
    const auto found = resolve(language, bundle, systemLanguages);
    const QString tag = found ? found->tag : QStringLiteral("pt-BR");
    const QLocale made = localeOfTag(tag);
    if (namesRegion(tag))
        return made;
    // "pt" chosen on a system in pt-PT keeps Portugal's conventions; a system in English lends none.
    for (const QString& system : systemLanguages) {
        const QLocale candidate = localeOfTag(system);
        if (candidate.language() == made.language() && namesRegion(system))
            return candidate;
    }
    return made;
}

QLocale locale(const std::optional<QString>& language)
{
    return locale(language, bundle(), preferredLanguages());
}

namespace {

// Texts Qt shows that its own translations lack in some languages, answered from the suite's tables: the kinds
// of a file dialog's folders and drives (Qt 6.4's Portuguese catalogue still files them under another context).
class MissingQtTexts final : public QTranslator {
public:
    MissingQtTexts(const QString& language, QObject* parent) : QTranslator(parent)
    {
        static constexpr struct {
            const char* context;
            const char* source;
            const char* key;
        } kTexts[] = {
            {"QAbstractFileIconProvider", "Drive", "common.fileKind.drive"},
            {"QAbstractFileIconProvider", "File", "common.fileKind.file"},
            {"QAbstractFileIconProvider", "Folder", "common.fileKind.folder"},
            {"QAbstractFileIconProvider", "Shortcut", "common.fileKind.shortcut"},
            {"QAbstractFileIconProvider", "Unknown", "common.fileKind.unknown"},
        };
        for (const auto& text : kTexts)
            m_texts.insert({QLatin1String(text.context), QLatin1String(text.source)},
                           string(QLatin1String(text.key), language));
    }

    // Read from the threads that gather a file model's details too: the table never changes once made.
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        if (!context || !sourceText)
            return {};
        return m_texts.value({QLatin1String(context), QLatin1String(sourceText)});
    }
    bool isEmpty() const override { return m_texts.isEmpty(); }

private:
    QHash<std::pair<QString, QString>, QString> m_texts;
};

// Qt's own texts (its file dialogs, standard buttons, the edit menus of text fields) in the language of ours. The
// translators belong to the application, and are replaced only when the language changes: each replacement sends
// every widget a language change.
void applyQtTranslations(const QLocale& chosen)
{
    auto* application = QCoreApplication::instance();
    if (!application)
        return;
    static QPointer<QTranslator> installed;
    static QPointer<QTranslator> missing;
    static QString installedFor;
    const QString name = chosen.name();
    if (installedFor == name && (installed || missing))
        return;
    for (QPointer<QTranslator>* old : {&installed, &missing}) {
        if (*old) {
            QCoreApplication::removeTranslator(*old);
            delete old->data();
        }
    }
    installedFor = name;
    auto* translator = new QTranslator(application);
    // A language Qt has no texts for keeps Qt's English ones.
    if (translator->load(chosen, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator))
        installed = translator;
    else
        delete translator;
    // Installed last, so asked first: it answers only what Qt's catalogue lacks.
    auto* own = new MissingQtTexts(chosen.bcp47Name(), application);
    if (QCoreApplication::installTranslator(own))
        missing = own;
    else
        delete own;
}

}  // namespace

void applyLocale()
{
    const QLocale chosen = locale();
    QLocale::setDefault(chosen);
    applyQtTranslations(chosen);
}

QString pluralCategory(double count, int decimals, const QLocale& locale)
{
    const icu::PluralRules* rules = pluralRules(locale);
    if (!rules)
        return QStringLiteral("other");
    UErrorCode status = U_ZERO_ERROR;
    // The rules look at the digits shown ("1.0" is not "1" in English), so the number is formatted as shown.
    const icu::number::FormattedNumber shown =
        icu::number::NumberFormatter::withLocale(icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status))
            .precision(icu::number::Precision::fixedFraction(std::clamp(decimals, 0, 6)))
            .formatDouble(count, status);
    const icu::UnicodeString category = rules->select(shown, status);
    if (U_FAILURE(status))
        return QStringLiteral("other");
    return QString(reinterpret_cast<const QChar*>(category.getBuffer()), category.length());
}

QString string(const QString& key, const std::optional<QString>& language, const QString& bundle,
               const QStringList& systemLanguages)
{
    const auto path = resolvedTable(language, bundle, systemLanguages);
    if (!path)
        return key;
    const auto table = tableAt(*path);
    if (!table)
        return key;
    const QJsonValue text = table->value(key);
    return text.isString() ? text.toString() : key;
}

QString string(const QString& key, const std::optional<QString>& language)
{
    return string(key, language, bundle(), preferredLanguages());
}

QString count(const QString& key, qint64 count, const QLocale& locale, const QString& bundle)
{
    const QString language = locale.bcp47Name();
    const QString category = pluralCategory(double(count), 0, locale);
    const QStringList candidates =
        category == QLatin1String("other") ? QStringList{key} : QStringList{key + u'.' + category, key};
    for (const QString& candidate : candidates) {
        const QString text = string(candidate, language, bundle, preferredLanguages());
        if (text != candidate)
            return text.contains(QLatin1String("%1")) ? text.arg(locale.toString(count)) : text;
    }
    return key;
}

QString count(const QString& key, qint64 count, const QLocale& locale)
{
    return L::count(key, count, locale, bundle());
}

QSet<QString> allKeys(const QString& bundle, const QString& language)
{
    const auto path = tableFor(bundle, language);
    if (!path)
        return {};
    const auto table = tableAt(*path);
    if (!table)
        return {};
    const QList<QString> keys = table->keys();
    return QSet<QString>(keys.begin(), keys.end());
}

}  // namespace qv::L
