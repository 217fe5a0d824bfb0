#include "ExplorerCore/PickFolderRequest.h"

namespace qv::explorer {

namespace {

std::optional<PickFolderRequest::Target> named(const QString& raw)
{
    if (raw == PickFolderRequest::rawValue(PickFolderRequest::Target::startFolder))
        return PickFolderRequest::Target::startFolder;
    return std::nullopt;
}

}  // namespace

QString PickFolderRequest::rawValue(Target)
{
    return QStringLiteral("explorer.startFolder");
}

QJsonObject PickFolderRequest::userInfo(Target target)
{
    return QJsonObject{{QString::fromLatin1(targetKey), rawValue(target)}};
}

QStringList PickFolderRequest::launchArguments(Target target)
{
    return {QString::fromLatin1(launchOption), rawValue(target)};
}

std::optional<PickFolderRequest::Target> PickFolderRequest::target(const QJsonObject& payload)
{
    const QJsonValue value = payload.value(QString::fromLatin1(targetKey));
    return value.isString() ? named(value.toString()) : std::nullopt;
}

std::optional<PickFolderRequest::Target> PickFolderRequest::target(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QString::fromLatin1(launchOption));
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return named(arguments[at + 1]);
}

QString PickFolderRequest::chosenFolder(const SelectionKind::Value& selection, const std::optional<QString>& selected,
                                        const QString& open)
{
    const bool single = std::holds_alternative<SelectionKind::Folder>(selection)
                        || std::holds_alternative<SelectionKind::Volume>(selection);
    return single && selected ? *selected : open;
}

}  // namespace qv::explorer
