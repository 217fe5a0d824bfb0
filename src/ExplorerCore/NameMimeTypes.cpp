#include "ExplorerCore/NameMimeTypes.h"

#include <bitset>
#include <fnmatch.h>
#include <mutex>
#include <vector>

#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>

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
        QSet<QString> seen;
        for (const QMimeType& type : database.allMimeTypes()) {
            for (const QString& pattern : type.globPatterns()) {
                if (plain.match(pattern).hasMatch() || seen.contains(pattern))
                    continue;
                seen.insert(pattern);
                const QByteArray glob = pattern.toLower().toUtf8();
                wild.push_back(WildPattern{glob, firstOf(glob), lastOf(glob)});
            }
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

QString NameMimeTypes::typeOf(const QString& name)
{
    MimeNameTable& table = mimeNameTable();
    if (name.isEmpty() || table.wildMatch(name))
        return table.database.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    // Only "*.ext" patterns can match: the answer depends on the name from its first dot alone (case kept, for
    // the patterns that tell case).
    const qsizetype dot = name.indexOf(u'.');
    const QString suffix = dot < 0 ? QString() : name.mid(dot);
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
