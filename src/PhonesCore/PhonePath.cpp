#include "PhonesCore/PhonePath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDebug>
#include <QJsonArray>

namespace qv::phonescore {

namespace {

QStringList nfcKeys(const QStringList& components)
{
    QStringList keys;
    keys.reserve(components.size());
    for (const QString& c : components)
        keys.append(c.normalized(QString::NormalizationForm_C));
    return keys;
}

}  // namespace

PhonePath::PhonePath(QStringList components) : m_components(std::move(components)), m_keys(nfcKeys(m_components)) {}

const PhonePath& PhonePath::root()
{
    static const PhonePath value;
    return value;
}

std::optional<PhonePath> PhonePath::parent() const
{
    if (isRoot())
        return std::nullopt;
    PhonePath p;
    p.m_components = m_components.first(m_components.size() - 1);
    p.m_keys = m_keys.first(m_keys.size() - 1);
    if (!m_handles.isEmpty()) {
        p.m_handles = m_handles.first(m_handles.size() - 1);
        p.dropUnmarkedHandles();
    }
    return p;
}

void PhonePath::dropUnmarkedHandles()
{
    if (std::all_of(m_handles.cbegin(), m_handles.cend(), [](quint32 h) { return h == 0; }))
        m_handles.clear();
}

std::optional<QString> PhonePath::name() const
{
    if (isRoot())
        return std::nullopt;
    return m_components.last();
}

PhonePath PhonePath::appending(const QString& component, quint32 handle) const
{
    PhonePath p = *this;
    p.m_components.append(component);
    p.m_keys.append(component.normalized(QString::NormalizationForm_C));
    if (handle != 0 && p.m_handles.isEmpty())
        p.m_handles.fill(0, depth());
    if (!p.m_handles.isEmpty())
        p.m_handles.append(handle);
    return p;
}

bool PhonePath::startsWith(const PhonePath& prefix) const
{
    if (prefix.m_keys.size() > m_keys.size())
        return false;
    for (qsizetype i = 0; i < prefix.m_keys.size(); ++i)
        if (m_keys[i] != prefix.m_keys[i] || handle(i) != prefix.handle(i))
            return false;
    return true;
}

bool PhonePath::isDescendant(const PhonePath& ancestor) const
{
    return ancestor.depth() < depth() && startsWith(ancestor);
}

PhonePath PhonePath::replacingPrefix(const PhonePath& oldPrefix, const PhonePath& newPrefix) const
{
    if (*this == oldPrefix)
        return newPrefix;
    if (!isDescendant(oldPrefix))
        return *this;
    PhonePath p = newPrefix;
    p.m_components.append(m_components.sliced(oldPrefix.depth()));
    p.m_keys.append(m_keys.sliced(oldPrefix.depth()));
    if (!m_handles.isEmpty() || !p.m_handles.isEmpty()) {
        p.m_handles.resize(newPrefix.depth(), 0);
        for (qsizetype i = oldPrefix.depth(); i < depth(); ++i)
            p.m_handles.append(handle(i));
        p.dropUnmarkedHandles();
    }
    return p;
}

QString PhonePath::description() const
{
    return QStringLiteral("PhonePath(%1 níveis)").arg(depth());
}

QJsonObject PhonePath::toJson() const
{
    QJsonObject object{{QStringLiteral("components"), QJsonArray::fromStringList(m_components)}};
    if (!m_handles.isEmpty()) {
        QJsonArray handles;
        for (const quint32 h : m_handles)
            handles.append(qint64(h));
        object.insert(QStringLiteral("handles"), handles);
    }
    return object;
}

json::Decoded<PhonePath> PhonePath::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject object = value.toObject();
    auto components = json::member<QStringList>(object, u"components");
    if (!components)
        return Unexpected(components.error());
    PhonePath path(std::move(*components));
    const QJsonValue handles = object.value(QStringLiteral("handles"));
    if (handles.isUndefined())
        return path;
    if (!handles.isArray() || handles.toArray().size() != path.depth())
        return Unexpected(json::DecodeError{QStringLiteral("handles: um número por componente")});
    for (const QJsonValue& h : handles.toArray()) {
        // Whole numbers only: a double of JSON holds every 32-bit value exactly.
        const double number = h.toDouble(-1);
        if (!h.isDouble() || number < 0 || number > double(std::numeric_limits<quint32>::max())
            || number != std::floor(number))
            return Unexpected(json::DecodeError{QStringLiteral("handles: um número por componente")});
        path.m_handles.append(quint32(number));
    }
    path.dropUnmarkedHandles();
    return path;
}

QDebug operator<<(QDebug debug, const PhonePath& path)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << path.description();
    return debug;
}

}  // namespace qv::phonescore
