#include "Platform/DesktopEntry.h"

#include <QUrl>

namespace qv::platform {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

}  // namespace

DesktopEntry DesktopEntry::parse(const QByteArray& contents)
{
    DesktopEntry entry;
    QHash<QString, QString>* group = nullptr;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            group = line.endsWith(u']') ? &entry.m_groups[line.mid(1, line.size() - 2)] : nullptr;
            continue;
        }
        if (!group)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        group->insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return entry;
}

QStringList DesktopEntry::keys(const QString& group) const
{
    QStringList out = m_groups.value(group).keys();
    out.sort();
    return out;
}

std::optional<QString> DesktopEntry::value(const QString& key, const QString& group) const
{
    const auto g = m_groups.constFind(group);
    if (g == m_groups.cend())
        return std::nullopt;
    const auto it = g->constFind(key);
    if (it == g->cend())
        return std::nullopt;
    return unescape(*it);
}

std::optional<QString> DesktopEntry::localizedValue(const QString& key, const QString& locale,
                                                    const QString& group) const
{
    for (const QString& suffix : localeKeys(locale)) {
        const auto localized = value(key + u'[' + suffix + u']', group);
        if (localized && !localized->isEmpty())
            return localized;
    }
    return value(key, group);
}

QStringList DesktopEntry::listValue(const QString& key, const QString& group) const
{
    const auto g = m_groups.constFind(group);
    if (g == m_groups.cend() || !g->contains(key))
        return {};
    const QString raw = g->value(key);
    QStringList items;
    QString current;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\\' && i + 1 < raw.size() && raw[i + 1] == u';') {
            current.append(u';');
            ++i;
        } else if (raw[i] == u';') {
            items.append(unescape(current));
            current.clear();
        } else {
            current.append(raw[i]);
        }
    }
    items.append(unescape(current));
    items.removeAll(QString());
    return items;
}

QString DesktopEntry::unescape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out.append(u' ');
            break;
        case 'n':
            out.append(u'\n');
            break;
        case 't':
            out.append(u'\t');
            break;
        case 'r':
            out.append(u'\r');
            break;
        case '\\':
            out.append(u'\\');
            break;
        default:
            out.append(u'\\').append(next);
            break;
        }
    }
    return out;
}

QStringList DesktopEntry::localeKeys(const QString& locale)
{
    QString rest = locale;
    QString modifier;
    if (const qsizetype at = rest.indexOf(u'@'); at >= 0) {
        modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    if (const qsizetype dot = rest.indexOf(u'.'); dot >= 0)
        rest.truncate(dot);
    QString lang = rest;
    QString country;
    if (const qsizetype underscore = rest.indexOf(u'_'); underscore >= 0) {
        lang = rest.left(underscore);
        country = rest.mid(underscore + 1);
    }
    if (lang.isEmpty())
        return {};
    QStringList keys;
    if (!country.isEmpty() && !modifier.isEmpty())
        keys.append(lang + u'_' + country + u'@' + modifier);
    if (!country.isEmpty())
        keys.append(lang + u'_' + country);
    if (!modifier.isEmpty())
        keys.append(lang + u'@' + modifier);
    keys.append(lang);
    return keys;
}

QString DesktopEntry::messagesLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            continue;
        if (value == QLatin1String("C") || value == QLatin1String("POSIX"))
            return {};
        return value;
    }
    return {};
}

std::optional<QStringList> DesktopEntry::splitExec(const QString& exec)
{
    // Outside quotes these must be quoted; inside quotes these four must be escaped.
    static const QString reserved = QStringLiteral("\"'\\><~|&;$*?#()`");
    static const QString escapable = QStringLiteral("\"`$\\");
    QStringList arguments;
    qsizetype i = 0;
    const qsizetype n = exec.size();
    while (true) {
        while (i < n && isBlank(exec[i]))
            ++i;
        if (i == n)
            break;
        QString argument;
        if (exec[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = exec[i++];
                if (c == u'"') {
                    closed = true;
                    break;
                }
                if (c == u'\\') {
                    if (i == n || !escapable.contains(exec[i]))
                        return std::nullopt;
                    argument.append(exec[i++]);
                } else if (c == u'"' || c == u'`' || c == u'$') {
                    return std::nullopt;
                } else {
                    argument.append(c);
                }
            }
            if (!closed || (i < n && !isBlank(exec[i])))
                return std::nullopt;
        } else {
            while (i < n && !isBlank(exec[i])) {
                if (reserved.contains(exec[i]))
                    return std::nullopt;
                argument.append(exec[i++]);
            }
        }
        arguments.append(argument);
    }
    return arguments;
}

namespace {

enum class Spread { none, each, all };

/// A piece of an expanded argument: literal text, or the path of the run (as a path or as a file URL).
struct ExecPiece {
    QString literal;
    bool isPath = false;
    bool uri = false;
    qsizetype pathIndex = -1;
};
using ExecArgument = QList<ExecPiece>;
using ExecRun = QList<ExecArgument>;

/// One argument with its codes resolved for the path at `pathIndex` (-1: none); an argument that is exactly %F,
/// %U or %i is handled by the caller.
std::optional<ExecArgument> expandArgument(const QString& argument, qsizetype pathIndex, Spread& spread,
                                           const DesktopEntry::ExecContext& context)
{
    ExecArgument out;
    QString literal;
    const auto flush = [&] {
        if (!literal.isEmpty())
            out.append(ExecPiece{std::exchange(literal, QString())});
    };
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument[i] != u'%') {
            literal.append(argument[i]);
            continue;
        }
        if (++i == argument.size())
            return std::nullopt;
        switch (argument[i].unicode()) {
        case '%':
            literal.append(u'%');
            break;
        case 'f':
        case 'u':
            if (spread == Spread::all)
                return std::nullopt;
            spread = Spread::each;
            if (pathIndex >= 0) {
                flush();
                out.append(ExecPiece{QString(), true, argument[i] == u'u', pathIndex});
            }
            break;
        case 'c':
            literal.append(context.name);
            break;
        case 'k':
            literal.append(context.file);
            break;
        case 'i':
        case 'd':
        case 'D':
        case 'n':
        case 'N':
        case 'v':
        case 'm':
            break;
        default:
            return std::nullopt;
        }
    }
    flush();
    return out;
}

std::optional<QList<ExecRun>> expandPieces(const QStringList& arguments, qsizetype pathCount,
                                           const DesktopEntry::ExecContext& context)
{
    static const QStringList dropped{u"%d"_qs, u"%D"_qs, u"%n"_qs, u"%N"_qs, u"%v"_qs, u"%m"_qs};
    // First pass: whether the line runs once per path; a list code anywhere else is refused.
    Spread spread = Spread::none;
    for (const QString& argument : arguments) {
        if (argument == u"%F" || argument == u"%U") {
            if (spread == Spread::each)
                return std::nullopt;
            spread = Spread::all;
            continue;
        }
        if (argument.contains(u"%F") || argument.contains(u"%U"))
            return std::nullopt;
        if (!expandArgument(argument, -1, spread, context))
            return std::nullopt;
    }
    const auto run = [&](qsizetype pathIndex) -> ExecRun {
        ExecRun out;
        Spread unused = spread == Spread::each ? Spread::each : Spread::none;
        for (const QString& argument : arguments) {
            if (argument == u"%F" || argument == u"%U") {
                for (qsizetype p = 0; p < pathCount; ++p)
                    out.append(ExecArgument{ExecPiece{QString(), true, argument == u"%U", p}});
            } else if (argument == u"%i") {
                // The icon and its option go together or not at all.
                if (!context.icon.isEmpty()) {
                    out.append(ExecArgument{ExecPiece{u"--icon"_qs}});
                    out.append(ExecArgument{ExecPiece{context.icon}});
                }
            } else if (dropped.contains(argument) || ((argument == u"%f" || argument == u"%u") && pathIndex < 0)
                       || (argument == u"%c" && context.name.isEmpty())
                       || (argument == u"%k" && context.file.isEmpty())) {
                continue;
            } else {
                out.append(*expandArgument(argument, pathIndex, unused, context));
            }
        }
        return out;
    };
    QList<ExecRun> runs;
    if (spread == Spread::each && pathCount > 0) {
        for (qsizetype p = 0; p < pathCount; ++p)
            runs.append(run(p));
    } else {
        runs.append(run(-1));
    }
    return runs;
}

}  // namespace

std::optional<QList<QStringList>> DesktopEntry::expandExec(const QStringList& arguments, const QStringList& paths,
                                                           const ExecContext& context)
{
    const auto runs = expandPieces(arguments, paths.size(), context);
    if (!runs)
        return std::nullopt;
    QList<QStringList> out;
    for (const ExecRun& run : *runs) {
        QStringList texts;
        for (const ExecArgument& argument : run) {
            QString text;
            for (const ExecPiece& piece : argument) {
                if (!piece.isPath)
                    text += piece.literal;
                else if (piece.uri)
                    text += QString::fromUtf8(QUrl::fromLocalFile(paths[piece.pathIndex]).toEncoded());
                else
                    text += paths[piece.pathIndex];
            }
            texts.append(text);
        }
        out.append(texts);
    }
    return out;
}

QByteArray DesktopEntry::fileUri(const QByteArray& absolutePath)
{
    // Every byte but the unreserved ones and the slashes is escaped, so any name, UTF-8 or not, comes back whole.
    return QByteArrayLiteral("file://") + absolutePath.toPercentEncoding("/");
}

std::optional<QList<QList<QByteArray>>>
DesktopEntry::expandExecBytes(const QStringList& arguments, const QList<QByteArray>& paths, const ExecContext& context)
{
    const auto runs = expandPieces(arguments, paths.size(), context);
    if (!runs)
        return std::nullopt;
    QList<QList<QByteArray>> out;
    for (const ExecRun& run : *runs) {
        QList<QByteArray> argv;
        for (const ExecArgument& argument : run) {
            QByteArray bytes;
            for (const ExecPiece& piece : argument) {
                if (!piece.isPath)
                    bytes += piece.literal.toUtf8();
                else if (piece.uri)
                    bytes += fileUri(paths[piece.pathIndex]);
                else
                    bytes += paths[piece.pathIndex];
            }
            argv.append(bytes);
        }
        out.append(argv);
    }
    return out;
}

}  // namespace qv::platform
