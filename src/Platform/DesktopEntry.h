#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv::platform {

/// The suite's one reader of desktop entries and other key files of the Desktop Entry specification: groups of
/// keys, string escapes, localized keys, and the Exec line split into arguments with its field codes expanded.
/// Lines are trimmed; comments and lines without "=" are skipped; a key met twice keeps its last value.
class DesktopEntry final {
public:
    static constexpr char mainGroup[] = "Desktop Entry";

    static DesktopEntry parse(const QByteArray& contents);

    bool hasGroup(const QString& group) const { return m_groups.contains(group); }
    /// The keys of `group`, sorted.
    QStringList keys(const QString& group) const;
    /// The value with the string escapes (\s, \n, \t, \r, \\) resolved; absent when the key is not there.
    std::optional<QString> value(const QString& key, const QString& group = QString::fromLatin1(mainGroup)) const;
    /// The best `key[...]` for `locale` (lang_COUNTRY.ENCODING@MODIFIER) that is not empty, else the plain key.
    std::optional<QString> localizedValue(const QString& key, const QString& locale,
                                          const QString& group = QString::fromLatin1(mainGroup)) const;
    /// A list value split at unescaped ";", empty items dropped.
    QStringList listValue(const QString& key, const QString& group = QString::fromLatin1(mainGroup)) const;

    /// Resolves the string escapes; an unknown escape stays as written.
    static QString unescape(const QString& value);
    /// The locale keys that match `locale`, best first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang.
    static QStringList localeKeys(const QString& locale);
    /// LC_ALL, else LC_MESSAGES, else LANG; empty for none and for "C" and "POSIX".
    static QString messagesLocale();

    /// An Exec value (escapes already resolved) split into its arguments: quoted arguments lose their quotes and
    /// the backslash before ", `, $ and \. Percent signs stay as written ("%F", "%%"): `expandExec` reads them.
    /// Absent for broken quoting: an unterminated quote, a quote inside an argument, a reserved character outside
    /// quotes or a bad escape inside them.
    static std::optional<QStringList> splitExec(const QString& exec);
    /// What %i, %c and %k stand for: the entry's Icon, its localized Name and its own file.
    struct ExecContext {
        QString icon;
        QString name;
        QString file;
    };

    /// The runs that the split Exec arguments make for `paths`: %F and %U give every path (%U as a file URL) as its
    /// own argument, %f and %u one run per path (one run without it when there are none); "%%" is "%"; %i is
    /// "--icon" and the icon as two arguments (nothing without an icon), %c the name, %k the entry's file; the
    /// deprecated codes go. Absent when an argument holds an unknown code, a list code is not an argument of its
    /// own, or two codes ask for a run per path and for every path at once.
    static std::optional<QList<QStringList>> expandExec(const QStringList& arguments, const QStringList& paths,
                                                        const ExecContext& context = {});
    /// The same with the paths as the bytes of absolute file names: a path argument is those bytes as they are, a
    /// URL `fileUri` of them, so a name that is not UTF-8 still reaches the program whole; the rest is UTF-8.
    static std::optional<QList<QList<QByteArray>>>
    expandExecBytes(const QStringList& arguments, const QList<QByteArray>& paths, const ExecContext& context = {});
    /// "file://" and the path's bytes percent-encoded (all but unreserved characters and "/").
    static QByteArray fileUri(const QByteArray& absolutePath);

private:
    QHash<QString, QHash<QString, QString>> m_groups;  // raw values
};

}  // namespace qv::platform
