#include "ExplorerCore/NameMimeTypes.h"

#include <algorithm>
#include <bitset>
#include <fnmatch.h>
#include <mutex>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>

namespace qv::explorer {

namespace {

/// A pattern other than "*.ext", with what its first and last characters may be (lower-cased ASCII; any byte
/// past ASCII may always match).
struct WildPattern {
    QByteArray glob;
    std::bitset<256> first;
    std::bitset<256> last;
};

std::bitset<256> anyCharacter()
{
    std::bitset<256> all;
    all.set();
    return all;
}

std::bitset<256> oneCharacter(char c)
{
    std::bitset<256> set;
    set.set(static_cast<unsigned char>(QChar::toLower(char16_t(static_cast<unsigned char>(c)))));
    for (int high = 0x80; high < 256; ++high)
        set.set(size_t(high));
    return set;
}

/// The characters a bracket expression `[...]` (without its brackets) admits; any for a negation.
std::bitset<256> bracketCharacters(QByteArrayView inside)
{
    if (inside.isEmpty() || inside.front() == '!' || inside.front() == '^')
        return anyCharacter();
    std::bitset<256> set;
    for (qsizetype i = 0; i < inside.size(); ++i) {
        const auto from = static_cast<unsigned char>(inside[i]);
        if (i + 2 < inside.size() && inside[i + 1] == '-') {
            for (int c = from; c <= static_cast<unsigned char>(inside[i + 2]); ++c)
                set |= oneCharacter(char(c));
            i += 2;
        } else {
            set |= oneCharacter(char(from));
        }
    }
    return set;
}

/// What the first character of `glob` may be.
std::bitset<256> firstOf(const QByteArray& glob)
{
    if (glob.isEmpty() || glob.front() == '*' || glob.front() == '?' || glob.front() == '\\')
        return anyCharacter();
    if (glob.front() == '[') {
        const qsizetype close = glob.indexOf(']', 2);
        return close < 0 ? anyCharacter() : bracketCharacters(QByteArrayView(glob).sliced(1, close - 1));
    }
    return oneCharacter(glob.front());
}

/// What the last character of `glob` may be.
std::bitset<256> lastOf(const QByteArray& glob)
{
    if (glob.isEmpty() || glob.back() == '*' || glob.back() == '?')
        return anyCharacter();
    if (glob.back() == ']') {
        const qsizetype open = glob.lastIndexOf('[');
        return open < 0 || glob.size() - open < 3
                   ? anyCharacter()
                   : bracketCharacters(QByteArrayView(glob).sliced(open + 1, glob.size() - open - 2));
    }
    if (glob.size() >= 2 && glob[glob.size() - 2] == '\\')
        return anyCharacter();
    return oneCharacter(glob.back());
}

struct MimeNameTable {
    QMimeDatabase database;
    std::vector<WildPattern> wild;
    std::mutex lock;
    QHash<QString, QString> bySuffix;

    MimeNameTable()
    {
        static const QRegularExpression plain(QStringLiteral("^\\*\\.[^*?\\[\\]\\\\]+$"));
        std::optional<QStringList> fromFiles = NameMimeTypes::globsFromFiles();
        const QStringList patterns = fromFiles ? std::move(*fromFiles) : NameMimeTypes::globsFromDatabase();
        QSet<QString> seen;
        for (const QString& pattern : patterns) {
            if (plain.match(pattern).hasMatch() || seen.contains(pattern))
                continue;
            seen.insert(pattern);
            const QByteArray glob = pattern.toLower().toUtf8();
            wild.push_back(WildPattern{glob, firstOf(glob), lastOf(glob)});
        }
    }

    // Whether a pattern other than "*.ext" could match the name.
    bool wildMatch(const QString& name) const
    {
        const QByteArray lower = name.toLower().toUtf8();
        const auto first = static_cast<unsigned char>(lower.front());
        const auto last = static_cast<unsigned char>(lower.back());
        for (const WildPattern& p : wild) {
            if (p.first.test(first) && p.last.test(last) && ::fnmatch(p.glob.constData(), lower.constData(), 0) == 0)
                return true;
        }
        return false;
    }
};

MimeNameTable& mimeNameTable()
{
    static MimeNameTable table;
    return table;
}

constexpr qsizetype kRememberedSuffixes = 4096;

}  // namespace

QStringList NameMimeTypes::globsFromDatabase()
{
    QStringList patterns;
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
        patterns += type.globPatterns();
    return patterns;
}

std::optional<QStringList> NameMimeTypes::globsFromFiles()
{
    // Qt reads each folder's mime.cache (or its XML sources without one, or with QT_NO_MIME_CACHE) and its own
    // built-in database when no folder holds the freedesktop.org package; globs2 is written beside mime.cache
    // from the same sources, so only the first case is answered here.
    if (qEnvironmentVariableIsSet("QT_NO_MIME_CACHE"))
        return std::nullopt;
    const QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                                          QStandardPaths::LocateDirectory);
    const bool fdo = std::ranges::any_of(folders, [](const QString& folder) {
        return QFileInfo::exists(folder + QStringLiteral("/packages/freedesktop.org.xml"));
    });
    if (folders.isEmpty() || !fdo)
        return std::nullopt;
    QStringList patterns;
    for (const QString& folder : folders) {
        QFile globs(folder + QStringLiteral("/globs2"));
        if (!QFileInfo::exists(folder + QStringLiteral("/mime.cache")) || !globs.open(QIODevice::ReadOnly))
            return std::nullopt;
        // "weight:type:glob[:flags]"; a glob holding a colon is taken both with and without its last field.
        for (const QByteArray& line : globs.readAll().split('\n')) {
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QList<QByteArray> fields = line.split(':');
            if (fields.size() < 3)
                return std::nullopt;
            const QByteArray rest = line.mid(fields[0].size() + fields[1].size() + 2);
            patterns += QString::fromUtf8(rest);
            if (fields.size() > 3)
                patterns += QString::fromUtf8(rest.left(rest.lastIndexOf(':')));
        }
    }
    return patterns;
}

QString NameMimeTypes::typeOf(const QString& name)
{
    MimeNameTable& table = mimeNameTable();
    if (name.isEmpty() || table.wildMatch(name))
        return table.database.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    // Only "*.ext" patterns can match: the answer depends on the name from its first dot alone (case kept, for
    // the patterns that tell case).
    const qsizetype dot = name.indexOf(u'.');
    // the patterns that tell case). "*.tar.gz" takes "a.tar.gz" but not the hidden ".tar.gz": nothing before the
    // first dot is kept apart.
    const QString suffix = dot < 0 ? QString() : dot == 0 ? u'/' + name : name.mid(dot);
    {
        const std::lock_guard guard(table.lock);
        if (const auto known = table.bySuffix.constFind(suffix); known != table.bySuffix.cend())
            return *known;
    }
    const QString type = table.database.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    const std::lock_guard guard(table.lock);
    if (table.bySuffix.size() >= kRememberedSuffixes)
        table.bySuffix.clear();
    table.bySuffix.insert(suffix, type);
    return type;
}

}  // namespace qv::explorer
