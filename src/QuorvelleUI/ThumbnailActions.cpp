#include "QuorvelleUI/ThumbnailActions.h"

namespace qv::ui {

ThumbnailActionSet ThumbnailActions::alwaysOn()
{
    return {ThumbnailAction::close};
}

ThumbnailActionSet ThumbnailActions::defaultEnabled()
{
    return {ThumbnailAction::close};
}

QString ThumbnailActions::labelKey(ThumbnailAction action)
{
    return QStringLiteral("thumbnail.action.") + rawString(action);
}

ThumbnailActionSet ThumbnailActions::available(bool isMinimized, bool isFullScreen, bool hasAXElement,
                                               GreenButtonMode greenMode, bool fillsUsableArea)
{
    if (!hasAXElement)
        return {ThumbnailAction::terminate};
    ThumbnailActionSet result{order.begin(), order.end()};
    if (isMinimized)
        result.remove(ThumbnailAction::minimize);
    const bool maximizeDone =
        greenMode == GreenButtonMode::newSpace ? isFullScreen : (fillsUsableArea && !isMinimized && !isFullScreen);
    if (maximizeDone)
        result.remove(ThumbnailAction::maximize);
    return result;
}

ThumbnailActionSet ThumbnailActions::parse(const QStringList& names)
{
    ThumbnailActionSet result;
    for (const QString& name : names)
        if (const auto action = enumFromString<ThumbnailAction>(name))
            result.insert(*action);
    return result;
}

QStringList ThumbnailActions::names(const ThumbnailActionSet& set)
{
    QStringList result;
    for (ThumbnailAction action : ordered(set))
        result.append(rawString(action));
    return result;
}

QList<ThumbnailAction> ThumbnailActions::visible(const ThumbnailActionSet& enabled)
{
    return ordered(enabled | alwaysOn());
}

QList<ThumbnailAction> ThumbnailActions::ordered(const ThumbnailActionSet& set)
{
    QList<ThumbnailAction> result;
    for (ThumbnailAction action : order)
        if (set.contains(action))
            result.append(action);
    return result;
}

}  // namespace qv::ui
