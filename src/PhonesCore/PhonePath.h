#pragma once

#include <optional>

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/Json.h"

class QDebug;

namespace qv::phonescore {

/// Where an item lies on a phone: its components from the top level down, the last one naming the item. Never a
/// slash-joined text: a component may hold any text, a slash or nothing at all, and stays one component. The
/// components are kept as given; equality, order and hashing use their NFC forms, so a name written composed and
/// the same name written decomposed are one path (one dictionary entry).
///
/// A phone may list two objects of one folder under names that are one name here (written alike, or alike once
/// normalized). Each of them but one then has its component marked with the phone's own handle of the object, and
/// the handle takes part in equality, order and hashing: two objects are never one path, and a request for one
/// never reaches the other.
class PhonePath final {
public:
    PhonePath() = default;
    explicit PhonePath(QStringList components);

    /// The phone's top level: no components.
    static const PhonePath& root();

    const QStringList& components() const { return m_components; }
    qsizetype depth() const { return m_components.size(); }
    bool isRoot() const { return m_components.isEmpty(); }
    /// None for the root; the root for a path of one component.
    std::optional<PhonePath> parent() const;
    /// The last component; none for the root.
    std::optional<QString> name() const;
    /// A new path with `component` added, unchecked, marked with `handle` (0: unmarked).
    PhonePath appending(const QString& component, quint32 handle = 0) const;
    /// The handle that marks the component at `index`; 0 when it is unmarked.
    quint32 handle(qsizetype index) const { return m_handles.isEmpty() ? 0 : m_handles.at(index); }
    /// The handle of the last component; 0 for the root and an unmarked name.
    quint32 handle() const { return isRoot() ? 0 : handle(depth() - 1); }

    /// True when `ancestor` is a proper prefix of this path, compared by whole components; never for itself.
    bool isDescendant(const PhonePath& ancestor) const;
    /// This path moved from under `oldPrefix` (or from `oldPrefix` itself) to under `newPrefix`; any other path
    /// comes back unchanged. Whole components: (a, bc) is not under (a, b).
    PhonePath replacingPrefix(const PhonePath& oldPrefix, const PhonePath& newPrefix) const;

    /// "PhonePath(N níveis)": the depth only, so that no name of the user's reaches a log.
    QString description() const;

    /// {"components": [...]}, the root with an empty array; a path with marked components also has "handles",
    /// one number per component, 0 for an unmarked one.
    QJsonObject toJson() const;
    /// The list taken unchanged; an object without "components", a value that is no list or a component that is
    /// no text fails, and so do "handles" that are not one 32-bit number per component.
    static json::Decoded<PhonePath> fromJson(const QJsonValue& value);

    friend bool operator==(const PhonePath& a, const PhonePath& b)
    {
        return a.m_keys == b.m_keys && a.m_handles == b.m_handles;
    }
    /// Component by component, each compared by its NFC code units, then by the handles; a path comes before
    /// every path below it.
    friend bool operator<(const PhonePath& a, const PhonePath& b)
    {
        if (a.m_keys != b.m_keys)
            return a.m_keys < b.m_keys;
        return a.m_handles < b.m_handles;
    }
    /// The number of components, then each component's NFC form, then the handles when there are any.
    friend size_t qHash(const PhonePath& path, size_t seed = 0) noexcept
    {
        size_t h = ::qHash(path.m_keys.size(), seed);
        for (const QString& key : path.m_keys)
            h = qHashMulti(h, key);
        if (!path.m_handles.isEmpty())
            h = qHashRange(path.m_handles.cbegin(), path.m_handles.cend(), h);
        return h;
    }

private:
    bool startsWith(const PhonePath& prefix) const;
    /// No list when no component is marked, so that equal paths hold equal lists.
    void dropUnmarkedHandles();

    QStringList m_components;
    QStringList m_keys;  // NFC forms; shares the components' data when they are NFC already
    QList<quint32> m_handles;  // empty, or one per component when any is marked
};

QDebug operator<<(QDebug debug, const PhonePath& path);

}  // namespace qv::phonescore
