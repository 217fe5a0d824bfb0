#include "ExplorerCore/PhoneLocation.h"

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/PlatformPaths.h"

namespace qv::explorer {

namespace {

struct Domain {
    QString component;
    /// Components of the path after the domain's own.
    qsizetype deeper = 0;
};

std::optional<Domain> domainOf(const QString& path)
{
    const QString normalized = FilePath::normalize(path);
    const auto components = QStringView(normalized).split(u'/', Qt::SkipEmptyParts);
    const QLatin1StringView prefix(PlatformPaths::phoneDomainPrefix);
    for (qsizetype i = 2; i < components.size(); ++i) {
        const QStringView c = components[i];
        if (c.size() > prefix.size() && c.startsWith(prefix)
            && components[i - 2] == QLatin1StringView(PlatformPaths::phonesParentComponent)
            && components[i - 1] == QLatin1StringView(PlatformPaths::phonesComponent))
            return Domain{c.toString(), components.size() - i - 1};
    }
    return std::nullopt;
}

}  // namespace

bool PhoneLocation::isInsidePhone(const QString& path)
{
    return domainOf(path).has_value();
}

std::optional<QString> PhoneLocation::volumeIdentifier(const QString& path)
{
    const auto domain = domainOf(path);
    if (!domain)
        return std::nullopt;
    return QStringLiteral("phone:") + domain->component;
}

std::optional<PhoneLocation::Split> PhoneLocation::split(const QString& path)
{
    const auto domain = domainOf(path);
    if (!domain)
        return std::nullopt;
    const QString normalized = FilePath::normalize(path);
    QStringList components = normalized.split(u'/', Qt::SkipEmptyParts);
    const QStringList below = components.mid(components.size() - domain->deeper);
    components.resize(components.size() - domain->deeper);
    const QString root = (normalized.startsWith(u'/') ? QStringLiteral("/") : QString()) + components.join(u'/');
    return Split{root, below.join(u'/')};
}

bool PhoneLocation::isStorageRoot(const QString& path)
{
    const auto domain = domainOf(path);
    return domain && domain->deeper == 1;
}

std::optional<quint64> PhoneLocation::freeSpace(const QString& path, const QList<ConnectedPhone>& phones)
{
    const QString standardized = FilePath::standardized(path);
    for (const ConnectedPhone& phone : phones) {
        const QString folder = phone.url.isLocalFile() ? FilePath::standardized(phone.url.toLocalFile()) : QString();
        // Only a phone's own folder counts; "/" would hold everything.
        if (folder.isEmpty() || folder == u"/" || !FilePath::isWithin(standardized, folder))
            continue;
        if (standardized == folder)
            return std::nullopt;
        const qsizetype start = folder.size() + 1;
        const qsizetype slash = standardized.indexOf(u'/', start);
        const QString storage = standardized.mid(start, slash < 0 ? -1 : slash - start);
        for (const ConnectedPhone::Storage& s : phone.storages)
            if (s.name == storage)
                return s.free;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qv::explorer
