#include "PhonesCore/PhonePath.h"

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
    return p;
}

std::optional<QString> PhonePath::name() const
{
    if (isRoot())
        return std::nullopt;
    return m_components.last();
}

PhonePath PhonePath::appending(const QString& component) const
{
    PhonePath p = *this;
    p.m_components.append(component);
    p.m_keys.append(component.normalized(QString::NormalizationForm_C));
    return p;
}

bool PhonePath::startsWith(const PhonePath& prefix) const
{
    if (prefix.m_keys.size() > m_keys.size())
        return false;
    for (qsizetype i = 0; i < prefix.m_keys.size(); ++i)
        if (m_keys[i] != prefix.m_keys[i])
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
    return p;
}

QString PhonePath::description() const
{
    return QStringLiteral("PhonePath(%1 níveis)").arg(depth());
}

QJsonObject PhonePath::toJson() const
{
    return QJsonObject{{QStringLiteral("components"), QJsonArray::fromStringList(m_components)}};
}

json::Decoded<PhonePath> PhonePath::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    auto components = json::member<QStringList>(value.toObject(), u"components");
    if (!components)
        return Unexpected(components.error());
    return PhonePath(std::move(*components));
}

QDebug operator<<(QDebug debug, const PhonePath& path)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << path.description();
    return debug;
}

}  // namespace qv::phonescore
