#include "ExplorerCore/PhoneLocation.h"

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/PlatformPaths.h"

namespace qv::explorer {

namespace {

std::optional<QString> domainComponent(const QString& path)
{
    const QString normalized = FilePath::normalize(path);
    const auto components = QStringView(normalized).split(u'/', Qt::SkipEmptyParts);
    const QLatin1StringView prefix(PlatformPaths::phoneDomainPrefix);
    for (qsizetype i = 2; i < components.size(); ++i) {
        const QStringView c = components[i];
        if (c.size() > prefix.size() && c.startsWith(prefix)
            && components[i - 2] == QLatin1StringView(PlatformPaths::phonesParentComponent)
            && components[i - 1] == QLatin1StringView(PlatformPaths::phonesComponent))
            return c.toString();
    }
    return std::nullopt;
}

}  // namespace

bool PhoneLocation::isInsidePhone(const QString& path)
{
    return domainComponent(path).has_value();
}

std::optional<QString> PhoneLocation::volumeIdentifier(const QString& path)
{
    const auto component = domainComponent(path);
    if (!component)
        return std::nullopt;
    return QStringLiteral("phone:") + *component;
}

}  // namespace qv::explorer
