#include "PhonesCore/ItemIdentityTable.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <QJsonArray>

#include "QuorvelleCore/Foundation/Log.h"

namespace qv::phonescore {

const QString ItemIdentityTable::rootIdentifier = QStringLiteral("NSFileProviderRootContainerItemIdentifier");

std::optional<quint64> ItemIdentityTable::numberOf(QStringView identifier)
{
    if (identifier.size() < 2 || identifier.size() > 20 || identifier[0] != u'o' || identifier[1] == u'0')
        return std::nullopt;
    quint64 number = 0;
    for (const QChar c : identifier.sliced(1)) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - u'0');
        if (number > (kLastNumber - digit) / 10)
            return std::nullopt;
        number = number * 10 + digit;
    }
    if (number >= kLastNumber)
        return std::nullopt;
    return number;
}

std::optional<QString> ItemIdentityTable::identifier(const PhonePath& path)
{
    if (path.isRoot())
        return rootIdentifier;
    if (const auto found = m_idByPath.constFind(path); found != m_idByPath.constEnd())
        return *found;
    if (m_nextNumber >= kLastNumber)
        return std::nullopt;
    const QString made = u'o' + QString::number(m_nextNumber);
    ++m_nextNumber;
    m_pathByID.insert(made, path);
    m_idByPath.insert(path, made);
    return made;
}

std::optional<PhonePath> ItemIdentityTable::path(const QString& identifier) const
{
    if (identifier == rootIdentifier)
        return PhonePath::root();
    if (const auto found = m_pathByID.constFind(identifier); found != m_pathByID.constEnd())
        return *found;
    return std::nullopt;
}

void ItemIdentityTable::move(const PhonePath& from, const PhonePath& to)
{
    std::vector<std::pair<PhonePath, QString>> moving;
    for (auto it = m_idByPath.cbegin(); it != m_idByPath.cend(); ++it) {
        if (it.key() == from || it.key().isDescendant(from))
            moving.emplace_back(it.key(), it.value());
    }
    // All old places are vacated first, so that an entry moving onto a place another moving entry leaves is no
    // clash; what still holds a destination afterwards is an item the move replaced.
    for (const auto& [oldPath, id] : moving)
        m_idByPath.remove(oldPath);
    for (const auto& [oldPath, id] : moving) {
        const PhonePath newPath = oldPath.replacingPrefix(from, to);
        if (newPath.isRoot()) {
            // Nothing is ever stored for the root: an entry carried onto it is forgotten.
            m_pathByID.remove(id);
            continue;
        }
        if (const auto held = m_idByPath.constFind(newPath); held != m_idByPath.constEnd() && *held != id)
            m_pathByID.remove(*held);
        m_idByPath.insert(newPath, id);
        m_pathByID.insert(id, newPath);
    }
}

void ItemIdentityTable::forget(const PhonePath& path)
{
    for (auto it = m_idByPath.begin(); it != m_idByPath.end();) {
        if (it.key() == path || it.key().isDescendant(path)) {
            m_pathByID.remove(it.value());
            it = m_idByPath.erase(it);
        } else {
            ++it;
        }
    }
}

QJsonObject ItemIdentityTable::toJson() const
{
    QJsonObject paths;
    for (auto it = m_pathByID.cbegin(); it != m_pathByID.cend(); ++it)
        paths.insert(it.key(), it.value().toJson());
    return QJsonObject{{QStringLiteral("nextNumber"), QJsonValue(qint64(m_nextNumber))},
                       {QStringLiteral("pathByID"), paths}};
}

json::Decoded<ItemIdentityTable> ItemIdentityTable::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::DecodeError{QStringLiteral("tabela de identificadores não é um objeto")});
    const QJsonObject object = value.toObject();
    auto next = json::member<quint64>(object, u"nextNumber");
    if (!next)
        return Unexpected(next.error());
    const QJsonValue pathsValue = object.value(QStringLiteral("pathByID"));
    if (!pathsValue.isObject())
        return Unexpected(json::DecodeError{QStringLiteral("\"pathByID\" ausente ou não é um objeto")});
    const QJsonObject paths = pathsValue.toObject();

    struct Stored {
        quint64 number;
        QString id;
        PhonePath path;
    };
    std::vector<Stored> stored;
    quint64 highest = 0;
    qsizetype malformed = 0;
    qsizetype rootEntries = 0;
    for (auto it = paths.constBegin(); it != paths.constEnd(); ++it) {
        auto path = PhonePath::fromJson(it.value());
        if (!path)
            return Unexpected(path.error());
        const auto number = numberOf(it.key());
        if (!number) {
            ++malformed;
            continue;
        }
        // Every number the file names was handed out once, whether or not its entry is kept.
        highest = std::max(highest, *number);
        if (path->isRoot()) {
            ++rootEntries;
            continue;
        }
        stored.push_back(Stored{*number, it.key(), std::move(*path)});
    }
    // The lowest number of a path keeps it, the same whatever order the file lists its members in.
    std::sort(stored.begin(), stored.end(), [](const Stored& a, const Stored& b) { return a.number < b.number; });

    ItemIdentityTable table;
    qsizetype duplicates = 0;
    for (Stored& entry : stored) {
        if (table.m_idByPath.contains(entry.path)) {
            ++duplicates;
            continue;
        }
        table.m_idByPath.insert(entry.path, entry.id);
        table.m_pathByID.insert(entry.id, std::move(entry.path));
    }
    table.m_nextNumber = std::max<quint64>(*next, 1);
    if (table.m_nextNumber <= highest) {
        qCWarning(lcPhones).noquote()
            << QStringLiteral("tabela de identificadores: próximo número %1 elevado para %2").arg(*next).arg(highest + 1);
        table.m_nextNumber = highest + 1;
    }
    if (table.m_nextNumber > kLastNumber)
        table.m_nextNumber = kLastNumber;
    if (malformed > 0)
        qCWarning(lcPhones).noquote()
            << QStringLiteral("tabela de identificadores: %1 identificadores malformados descartados").arg(malformed);
    if (rootEntries > 0)
        qCWarning(lcPhones).noquote()
            << QStringLiteral("tabela de identificadores: %1 entradas da raiz descartadas").arg(rootEntries);
    if (duplicates > 0)
        qCWarning(lcPhones).noquote()
            << QStringLiteral("tabela de identificadores: %1 identificadores repetidos de um caminho descartados")
                   .arg(duplicates);
    return table;
}

}  // namespace qv::phonescore
