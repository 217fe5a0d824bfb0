#pragma once

#include <QJsonValue>
#include <QList>
#include <QSizeF>
#include <QString>

#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleUI/GreenButtonMode.h"
#include "QuorvelleUI/ThumbnailActions.h"
#include "Switcher/EntryFilterOptions.h"
#include "Switcher/HotkeyCapture.h"
#include "Switcher/SwitcherBinding.h"

namespace qv::switcher {

/// The switcher's one settings record, JSON under `key()` in the suite domain. Decoding is lenient per field:
/// a missing or null member keeps its default silently, a bad one keeps it with the "ignorada" line, and bad
/// bindings are dropped and counted. Ranges are `validated()`'s job; every writer saves a validated record.
struct SwitcherSettings {
    static QString key() { return QStringLiteral("switcher.settings"); }
    static constexpr double minThumbnailSize = 90;
    static constexpr double maxThumbnailSize = 400;

    /// Off: bindings of the applications mode are inactive (`effectiveBindings`).
    bool applicationsHotkeyEnabled = true;
    EntryFilterOptions filter{.includesHiddenApps = false, .includesMinimized = true};
    /// Width of one cell, in points.
    double thumbnailSize = 200;
    /// In the order the capture tries them.
    QList<SwitcherBinding> bindings = HotkeyCapture::defaultBindings();
    /// Times in a row the switcher turned itself off after repeated capture time-outs.
    qint64 timeoutDisableCount = 0;
    bool disabledByTimeout = false;
    ui::ThumbnailActionSet thumbnailActions = ui::ThumbnailActions::defaultEnabled();
    ui::GreenButtonMode greenButtonMode = ui::GreenButtonMode::newSpace;

    /// A copy in range: the thumbnail size within 90...400, the count not negative, the always-on actions
    /// added, bindings without a modifier dropped (counted in one "item(ns) ignorado(s)" line: the capture would
    /// take that key from every application, and no release could end its session), then later bindings of an
    /// already kept key and modifier set dropped. Idempotent.
    SwitcherSettings validated() const;

    /// The bindings the capture is given: without the applications mode's when that mode is off.
    QList<SwitcherBinding> effectiveBindings() const;

    /// The thumbnail size clamped into range, by three quarters of it.
    QSizeF cellSize() const;

    /// All eight members in declaration order; actions in button order.
    QJsonValue toJson() const;
    /// Fails only when the value is not a JSON object.
    static json::Decoded<SwitcherSettings> fromJson(const QJsonValue& value);

    bool operator==(const SwitcherSettings&) const = default;
};

}  // namespace qv::switcher
