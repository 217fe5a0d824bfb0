#include "ExplorerCore/ExplorerSettings.h"

#include <algorithm>
#include <limits>

#include <QDir>
#include <QUrl>

#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/LenientDecoding.h"

namespace qv::explorer {

namespace {

const QStringList& knownMembers()
{
    static const QStringList names{
        QStringLiteral("openTarget"),
        QStringLiteral("startFolder"),
        QStringLiteral("opensOnSingleClick"),
        QStringLiteral("showsTree"),
        QStringLiteral("showsPreview"),
        QStringLiteral("showsPreviewDetails"),
        QStringLiteral("defaultViewMode"),
        QStringLiteral("iconStyle"),
        QStringLiteral("showsExtensions"),
        QStringLiteral("filter"),
        QStringLiteral("usesCheckboxes"),
        QStringLiteral("showsRecentFiles"),
        QStringLiteral("showsRecentFolders"),
        QStringLiteral("recentFilesExpansion"),
        QStringLiteral("recentFoldersExpansion"),
        QStringLiteral("recentFileDoubleClick"),
        QStringLiteral("recentsLimit"),
        QStringLiteral("showsTooltips"),
        QStringLiteral("showsStatusBar"),
        QStringLiteral("search"),
        QStringLiteral("commandSurface"),
        QStringLiteral("ribbonCollapsed"),
        QStringLiteral("showsVolumeTrashItems"),
        QStringLiteral("groupField"),
        QStringLiteral("defaultSort"),
    };
    return names;
}

// An absolute path, or a file URL naming one; anything else is no folder.
std::optional<QString> startFolderFrom(const QJsonObject& object)
{
    const auto text = lenient<QString>(object, u"startFolder");
    if (!text)
        return std::nullopt;
    QString path = *text;
    if (path.startsWith(QLatin1StringView("file://"))) {
        const QUrl url(path);
        const bool local = url.isValid() && url.isLocalFile()
                           && (url.host().isEmpty() || url.host() == QLatin1StringView("localhost"));
        path = local ? url.toLocalFile() : QString();
    }
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) {
        LenientDecoding::logIgnored(u"startFolder", QStringLiteral("caminho não absoluto"));
        return std::nullopt;
    }
    return QDir::cleanPath(path);
}

}  // namespace

ExplorerSettings ExplorerSettings::validated() const
{
    ExplorerSettings copy = *this;
    copy.recentsLimit = std::clamp(recentsLimit, recentsLimitMinimum, recentsLimitMaximum);
    return copy;
}

QJsonValue ExplorerSettings::toJson() const
{
    QList<std::pair<QString, QJsonValue>> members{
        {QStringLiteral("openTarget"), rawString(openTarget)},
        {QStringLiteral("startFolder"), startFolder ? QJsonValue(*startFolder) : QJsonValue()},
        {QStringLiteral("opensOnSingleClick"), opensOnSingleClick},
        {QStringLiteral("showsTree"), showsTree},
        {QStringLiteral("showsPreview"), showsPreview},
        {QStringLiteral("showsPreviewDetails"), showsPreviewDetails},
        {QStringLiteral("defaultViewMode"), rawString(defaultViewMode)},
        {QStringLiteral("iconStyle"), rawString(iconStyle)},
        {QStringLiteral("showsExtensions"), showsExtensions},
        {QStringLiteral("filter"), filter.toJson()},
        {QStringLiteral("usesCheckboxes"), usesCheckboxes},
        {QStringLiteral("showsRecentFiles"), showsRecentFiles},
        {QStringLiteral("showsRecentFolders"), showsRecentFolders},
        {QStringLiteral("recentFilesExpansion"), rawString(recentFilesExpansion)},
        {QStringLiteral("recentFoldersExpansion"), rawString(recentFoldersExpansion)},
        {QStringLiteral("recentFileDoubleClick"), rawString(recentFileDoubleClick)},
        {QStringLiteral("recentsLimit"), recentsLimit},
        {QStringLiteral("showsTooltips"), showsTooltips},
        {QStringLiteral("showsStatusBar"), showsStatusBar},
        {QStringLiteral("search"), search.toJson()},
        {QStringLiteral("commandSurface"), rawString(commandSurface)},
        {QStringLiteral("ribbonCollapsed"), ribbonCollapsed},
        {QStringLiteral("showsVolumeTrashItems"), showsVolumeTrashItems},
        {QStringLiteral("groupField"), rawString(groupField)},
        {QStringLiteral("defaultSort"), defaultSort.toJson()},
    };
    if (!startFolder)
        members.removeAt(1);
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
        members.append({it.key(), it.value()});
    return json::orderedObject(members);
}

json::Decoded<ExplorerSettings> ExplorerSettings::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    ExplorerSettings s;
    s.openTarget = lenient<OpenTarget>(o, u"openTarget").value_or(s.openTarget);
    s.startFolder = startFolderFrom(o);
    s.opensOnSingleClick = lenient<bool>(o, u"opensOnSingleClick").value_or(s.opensOnSingleClick);
    s.showsTree = lenient<bool>(o, u"showsTree").value_or(s.showsTree);
    s.showsPreview = lenient<bool>(o, u"showsPreview").value_or(s.showsPreview);
    s.showsPreviewDetails = lenient<bool>(o, u"showsPreviewDetails").value_or(s.showsPreviewDetails);
    s.defaultViewMode = lenient<ViewMode>(o, u"defaultViewMode").value_or(s.defaultViewMode);
    s.iconStyle = lenient<IconStyle>(o, u"iconStyle").value_or(s.iconStyle);
    s.showsExtensions = lenient<bool>(o, u"showsExtensions").value_or(s.showsExtensions);
    s.filter = lenient<ListingFilter>(o, u"filter").value_or(s.filter);
    s.usesCheckboxes = lenient<bool>(o, u"usesCheckboxes").value_or(s.usesCheckboxes);
    s.showsRecentFiles = lenient<bool>(o, u"showsRecentFiles").value_or(s.showsRecentFiles);
    s.showsRecentFolders = lenient<bool>(o, u"showsRecentFolders").value_or(s.showsRecentFolders);
    s.recentFilesExpansion = lenient<SectionExpansion>(o, u"recentFilesExpansion").value_or(s.recentFilesExpansion);
    s.recentFoldersExpansion =
        lenient<SectionExpansion>(o, u"recentFoldersExpansion").value_or(s.recentFoldersExpansion);
    s.recentFileDoubleClick =
        lenient<RecentFileActivation>(o, u"recentFileDoubleClick").value_or(s.recentFileDoubleClick);
    // Any whole number is taken and clamped by validated(); only a non-number or a fraction is dropped.
    if (const auto limit = lenient<qint64>(o, u"recentsLimit"))
        s.recentsLimit =
            int(std::clamp<qint64>(*limit, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    s.showsTooltips = lenient<bool>(o, u"showsTooltips").value_or(s.showsTooltips);
    s.showsStatusBar = lenient<bool>(o, u"showsStatusBar").value_or(s.showsStatusBar);
    s.search = lenient<SearchOptions>(o, u"search").value_or(s.search);
    s.commandSurface = lenient<CommandSurface>(o, u"commandSurface").value_or(s.commandSurface);
    s.ribbonCollapsed = lenient<bool>(o, u"ribbonCollapsed").value_or(s.ribbonCollapsed);
    s.showsVolumeTrashItems = lenient<bool>(o, u"showsVolumeTrashItems").value_or(s.showsVolumeTrashItems);
    s.groupField = lenient<GroupField>(o, u"groupField").value_or(s.groupField);
    s.defaultSort = lenient<ListingSortOrder>(o, u"defaultSort").value_or(s.defaultSort);
    for (auto it = o.begin(); it != o.end(); ++it)
        // A key starting with U+0000 is the order of a record built in this process, not a stored member.
        if (!knownMembers().contains(it.key()) && !it.key().startsWith(QChar(0)))
            s.m_kept.insert(it.key(), it.value());
    return s;
}

}  // namespace qv::explorer
