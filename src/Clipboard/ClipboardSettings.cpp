#include "Clipboard/ClipboardSettings.h"

#include <algorithm>

#include <QJsonArray>

#include "QuorvelleCore/Foundation/JsonOrder.h"
#include "QuorvelleCore/Foundation/LenientDecoding.h"

namespace qv::clipboard {

ClipboardSettings ClipboardSettings::validated() const
{
    ClipboardSettings copy = *this;
    MemoryBudget& b = copy.budget;
    if (b.percentOfPhysical <= minPercentOfPhysical)
        b.percentOfPhysical = minPercentOfPhysical;
    if (b.percentOfPhysical > maxPercentOfPhysical)
        b.percentOfPhysical = maxPercentOfPhysical;
    b.absoluteCapBytes = std::clamp(b.absoluteCapBytes, minCapBytes, maxCapBytes);
    b.absoluteFloorBytes = std::min(std::max<qint64>(b.absoluteFloorBytes, 0), b.absoluteCapBytes);
    if (copy.singleClickAction != ItemAction::copyPlainText)
        copy.singleClickAction = ItemAction::copyOnly;
    const ModifierCombo grabbed{ModifierCombo::control, ModifierCombo::option, ModifierCombo::shift,
                                ModifierCombo::command};
    if (copy.hotkey.modifiers.intersected(grabbed).isEmpty()) {
        LenientDecoding::logIgnored(u"hotkey", QStringLiteral("atalho sem modificador"));
        copy.hotkey = defaultHotkey();
    }
    return copy;
}

QJsonValue ClipboardSettings::toJson() const
{
    QStringList excluded(excludedBundleIDs.cbegin(), excludedBundleIDs.cend());
    excluded.sort();
    QList<std::pair<QString, QJsonValue>> members{
        {QStringLiteral("budget"), budget.toJson()},
        {QStringLiteral("retention"), rawString(retention)},
        {QStringLiteral("excludedBundleIDs"), QJsonArray::fromStringList(excluded)},
        {QStringLiteral("clearsOnScreenLock"), clearsOnScreenLock},
        {QStringLiteral("hotkey"), hotkey.toJson()},
        {QStringLiteral("ignoresRemoteItems"), ignoresRemoteItems},
    };
    if (panelOrigin)
        members.append({QStringLiteral("panelOrigin"), QJsonArray{panelOrigin->x(), panelOrigin->y()}});
    members.append({QStringLiteral("panelOpening"), rawString(panelOpening)});
    members.append({QStringLiteral("singleClickAction"), rawString(singleClickAction)});
    members.append({QStringLiteral("dragImageFormat"), rawString(dragImageFormat)});
    members.append({QStringLiteral("pasteMode"), rawString(chooseAction)});
    return json::orderedObject(members);
}

json::Decoded<ClipboardSettings> ClipboardSettings::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return Unexpected(json::typeMismatch("objeto", value));
    const QJsonObject o = value.toObject();
    ClipboardSettings s;
    s.budget = lenient<MemoryBudget>(o, u"budget").value_or(s.budget);
    s.retention = lenient<RetentionPolicy>(o, u"retention").value_or(s.retention);
    s.chooseAction = lenient<ItemAction>(o, u"pasteMode").value_or(s.chooseAction);
    s.singleClickAction = lenient<ItemAction>(o, u"singleClickAction").value_or(s.singleClickAction);
    // Element by element: one bad entry must not erase the user's other exclusions at the next save.
    if (const auto ids = lenientArray<QString>(o, u"excludedBundleIDs"))
        s.excludedBundleIDs = QSet<QString>(ids->cbegin(), ids->cend());
    s.clearsOnScreenLock = lenient<bool>(o, u"clearsOnScreenLock").value_or(s.clearsOnScreenLock);
    s.hotkey = lenient<HotkeyBinding>(o, u"hotkey").value_or(s.hotkey);
    s.ignoresRemoteItems = lenient<bool>(o, u"ignoresRemoteItems").value_or(s.ignoresRemoteItems);
    if (const auto origin = lenient<QList<double>>(o, u"panelOrigin")) {
        if (origin->size() == 2)
            s.panelOrigin = QPointF((*origin)[0], (*origin)[1]);
        else
            LenientDecoding::logIgnored(u"panelOrigin",
                                        QStringLiteral("esperados 2 números, encontrados %1").arg(origin->size()));
    }
    s.panelOpening = lenient<PanelOpening>(o, u"panelOpening").value_or(s.panelOpening);
    s.dragImageFormat = lenient<DragImageFormat>(o, u"dragImageFormat").value_or(s.dragImageFormat);
    return s;
}

bool ClipboardSettings::operator==(const ClipboardSettings& other) const
{
    // QPointF compares fuzzily; a stored position is equal only to the same coordinates.
    const bool sameOrigin =
        panelOrigin.has_value() == other.panelOrigin.has_value()
        && (!panelOrigin || (panelOrigin->x() == other.panelOrigin->x() && panelOrigin->y() == other.panelOrigin->y()));
    return budget == other.budget && retention == other.retention && chooseAction == other.chooseAction
           && singleClickAction == other.singleClickAction && excludedBundleIDs == other.excludedBundleIDs
           && clearsOnScreenLock == other.clearsOnScreenLock && ignoresRemoteItems == other.ignoresRemoteItems
           && hotkey == other.hotkey && sameOrigin && panelOpening == other.panelOpening
           && dragImageFormat == other.dragImageFormat;
}

}  // namespace qv::clipboard
