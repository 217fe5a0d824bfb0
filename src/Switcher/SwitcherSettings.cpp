#include "Switcher/SwitcherSettings.h"

#include <algorithm>

#include <QJsonArray>

#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/LenientDecoding.h"

namespace qv::switcher {

SwitcherSettings SwitcherSettings::validated() const
{
    SwitcherSettings copy = *this;
    if (copy.thumbnailSize <= minThumbnailSize)
        copy.thumbnailSize = minThumbnailSize;
    if (copy.thumbnailSize > maxThumbnailSize)
        copy.thumbnailSize = maxThumbnailSize;
    copy.timeoutDisableCount = std::max<qint64>(copy.timeoutDisableCount, 0);
    copy.thumbnailActions |= ui::ThumbnailActions::alwaysOn();

    const qsizetype withoutModifier =
        copy.bindings.removeIf([](const SwitcherBinding& b) { return b.modifiers().isEmpty(); });
    if (withoutModifier > 0)
        LenientDecoding::logDroppedItems(u"bindings", withoutModifier);
    QList<SwitcherBinding> kept;
    kept.reserve(copy.bindings.size());
    for (const SwitcherBinding& b : std::as_const(copy.bindings)) {
        const bool taken =
            std::any_of(kept.cbegin(), kept.cend(), [&b](const SwitcherBinding& k) { return k.base == b.base; });
        if (!taken)
            kept.append(b);
    }
    copy.bindings = kept;
    return copy;
}

QList<SwitcherBinding> SwitcherSettings::effectiveBindings() const
{
    if (applicationsHotkeyEnabled)
        return bindings;
    QList<SwitcherBinding> windowsOnly = bindings;
    windowsOnly.removeIf([](const SwitcherBinding& b) { return b.mode == SwitcherMode::applications; });
    return windowsOnly;
}

QSizeF SwitcherSettings::cellSize() const
{
    double width = thumbnailSize;
    if (width <= minThumbnailSize)
        width = minThumbnailSize;
    if (width > maxThumbnailSize)
        width = maxThumbnailSize;
    return {width, 0.75 * width};
}

QJsonValue SwitcherSettings::toJson() const
{
    return json::orderedObject({
        {QStringLiteral("applicationsHotkeyEnabled"), applicationsHotkeyEnabled},
        {QStringLiteral("filter"), filter.toJson()},
        {QStringLiteral("thumbnailSize"), thumbnailSize},
        {QStringLiteral("bindings"), json::encode(bindings)},
        {QStringLiteral("timeoutDisableCount"), json::encode(timeoutDisableCount)},
        {QStringLiteral("disabledByTimeout"), disabledByTimeout},
        {QStringLiteral("thumbnailActions"), QJsonArray::fromStringList(ui::ThumbnailActions::names(thumbnailActions))},
        {QStringLiteral("greenButtonMode"), rawString(greenButtonMode)},
    });
}

json::Decoded<SwitcherSettings> SwitcherSettings::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    SwitcherSettings s;
    s.applicationsHotkeyEnabled = lenient<bool>(o, u"applicationsHotkeyEnabled").value_or(s.applicationsHotkeyEnabled);
    s.filter = lenient<EntryFilterOptions>(o, u"filter").value_or(s.filter);
    s.thumbnailSize = lenient<double>(o, u"thumbnailSize").value_or(s.thumbnailSize);
    s.bindings = lenientArray<SwitcherBinding>(o, u"bindings").value_or(s.bindings);
    s.timeoutDisableCount = lenient<qint64>(o, u"timeoutDisableCount").value_or(s.timeoutDisableCount);
    s.disabledByTimeout = lenient<bool>(o, u"disabledByTimeout").value_or(s.disabledByTimeout);
    if (const auto names = lenient<QStringList>(o, u"thumbnailActions"))
        s.thumbnailActions = ui::ThumbnailActions::parse(*names);
    s.greenButtonMode = lenient<ui::GreenButtonMode>(o, u"greenButtonMode").value_or(s.greenButtonMode);
    return s;
}

}  // namespace qv::switcher
