#pragma once

#include <optional>

#include <QHash>
#include <QJsonObject>
#include <QString>

#include "PhonesCore/PhonePath.h"
#include "QuorvelleCore/Foundation/Json.h"

namespace qv::phonescore {

/// One phone's stable item identifiers: "o" and a decimal number, never reused, kept on an item through renames
/// and moves of it or of a folder above it, and forgotten with a deleted subtree. The root has the file domain's
/// root identifier and is never stored. A plain value without locking; its owner serialises every use. Its coded
/// form is a file format: {"nextNumber": N, "pathByID": {"o1": {"components": [...]}, ...}}.
///
/// Two identifiers never name one item: a stored table is repaired as it is read (identifiers of another form,
/// entries for the root and second identifiers of one path are dropped, the counter raised above every number
/// found), and a move onto a path that another identifier holds forgets that identifier. Without that a damaged
/// file or a replacing move would let a request for one item act on another.
class ItemIdentityTable final {
public:
    /// The file domain's identifier of a domain's root container.
    static const QString rootIdentifier;
    /// The counter never passes this: the coded form holds it exactly, and no identifier is made beyond it.
    static constexpr quint64 kLastNumber = quint64(std::numeric_limits<qint64>::max());

    ItemIdentityTable() = default;

    /// The path's identifier, made now when it has none; the root's for the root. None once the counter is
    /// spent (after 2^63 - 2 identifiers): no identifier is ever handed out twice.
    std::optional<QString> identifier(const PhonePath& path);
    /// The path of an identifier; the root for the root identifier; none for one the table does not hold.
    std::optional<PhonePath> path(const QString& identifier) const;
    /// Carries `from` and every path below it (by whole components) to `to`, keeping their identifiers. An
    /// identifier that held a destination path is forgotten. The root as `from` carries every entry.
    void move(const PhonePath& from, const PhonePath& to);
    /// Drops `path` and everything below it; the counter stays.
    void forget(const PhonePath& path);

    quint64 nextNumber() const { return m_nextNumber; }
    const QHash<QString, PhonePath>& pathByID() const { return m_pathByID; }
    qsizetype count() const { return m_pathByID.size(); }

    QJsonObject toJson() const;
    /// Fails on a missing key, a wrong type or a path that does not decode; repairs what it can read (above),
    /// logging each kind of repair once.
    static json::Decoded<ItemIdentityTable> fromJson(const QJsonValue& value);

    /// The number of a well-formed identifier: "o" and a decimal number from 1 below the last number, without
    /// leading zeros.
    static std::optional<quint64> numberOf(QStringView identifier);

    friend bool operator==(const ItemIdentityTable& a, const ItemIdentityTable& b)
    {
        return a.m_nextNumber == b.m_nextNumber && a.m_pathByID == b.m_pathByID && a.m_idByPath == b.m_idByPath;
    }

private:
    quint64 m_nextNumber = 1;
    QHash<QString, PhonePath> m_pathByID;
    QHash<PhonePath, QString> m_idByPath;
};

}  // namespace qv::phonescore
