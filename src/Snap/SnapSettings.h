#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Keys/HotkeyBinding.h"
#include "Snap/Layout.h"
#include "Snap/PanelAppearance.h"
#include "Snap/PanelPosition.h"
#include "Snap/PanelSize.h"
#include "Snap/SnapTrigger.h"

namespace qv::snap {

/// The one settings record of window snapping, stored as JSON under key() in the suite's shared domain and
/// hand-editable there. Decoding is lenient per key, in field order: a missing or null key takes its default
/// silently, an unreadable one takes its default with one "ignorada" line; bad custom layouts and binding entries
/// are dropped and counted. Decoding applies no ranges; every reader calls validated() next, and every writer but
/// the custom layout store saves a validated record.
struct SnapSettings {
    static QString key() { return QStringLiteral("snap"); }
    /// At most this many layouts are offered.
    static constexpr qsizetype maxEnabledLayouts = 6;

    static QMap<SnapTrigger, bool> defaultTriggers();
    /// Space with control and option.
    static HotkeyBinding defaultPanelShortcut();
    static QMap<QString, HotkeyBinding> factoryDirectBindings();
    static QMap<QString, HotkeyBinding> factoryGroupRestoreBindings();

    /// In display order; identifiers of built-in or custom layouts, or of none.
    QStringList enabledLayoutIDs = Layout::defaultEnabledIDs();
    /// Points, 0 ... 64.
    double zoneMargin = 1.0;
    /// Seconds, 1 ... 10.
    double panelCloseDelay = 2.0;
    /// Points, 4 ... 64.
    double edgeBand = 8.0;
    /// A trigger is on only when the map holds true for it.
    QMap<SnapTrigger, bool> triggersEnabled = defaultTriggers();
    bool snapAssistEnabled = true;
    bool groupActionsEnabled = true;
    HotkeyBinding panelShortcut = defaultPanelShortcut();
    QMap<QString, HotkeyBinding> directBindings = factoryDirectBindings();
    QMap<QString, HotkeyBinding> groupRestoreBindings = factoryGroupRestoreBindings();
    QList<Layout> customLayouts;
    /// Without it no trigger opens the layout panel.
    bool layoutPanelEnabled = true;
    PanelSize panelSize = PanelSize::large;
    PanelPosition panelPosition = PanelPosition::top;

    bool isOn(SnapTrigger trigger) const { return triggersEnabled.value(trigger, false); }
    PanelAppearance panelAppearance() const { return {panelSize, panelPosition}; }

    /// The normalised copy: enabled identifiers without repeats and at most six (unknown ones kept); custom layouts
    /// that are not built-in, have zones, a grid of 1 ... 12 by 1 ... 8 and zones inside the unit square with an
    /// area (unusable ones counted in one line); binding maps holding exactly the factory actions; a binding
    /// without a modifier key replaced by its factory binding (one line per field), since it would take a bare key
    /// from every application; the three numbers clamped.
    SnapSettings validated() const;

    /// All fourteen keys, written as the record holds them; the trigger pairs in SnapTrigger order.
    QJsonValue toJson() const;
    /// Fails only when the value is not a JSON object.
    static json::Decoded<SnapSettings> fromJson(const QJsonValue& value);

    bool operator==(const SnapSettings&) const = default;
};

}  // namespace qv::snap
