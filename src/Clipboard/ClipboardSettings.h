#pragma once

#include <optional>

#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>

#include "Clipboard/MemoryBudget.h"
#include "Clipboard/RetentionPolicy.h"
#include "QuorvelleCore/Foundation/EnumTable.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Keys/HotkeyBinding.h"

namespace qv::clipboard {

enum class ItemAction { pasteImmediately, copyOnly, copyPlainText };
enum class PanelOpening { atCursor, lastPosition };
enum class DragImageFormat { png, jpeg };

/// The clipboard history's settings record, JSON under `key()` in the suite domain. Decoding is lenient per
/// member and applies no bounds; every reader and writer goes through `validated()`.
struct ClipboardSettings {
    static QString key() { return QStringLiteral("clipboard"); }
    static constexpr double minPercentOfPhysical = 0.005;
    static constexpr double maxPercentOfPhysical = 0.1;
    static constexpr qint64 minCapBytes = 20971520;
    static constexpr qint64 maxCapBytes = 524288000;
    static QList<ItemAction> singleClickChoices() { return {ItemAction::copyOnly, ItemAction::copyPlainText}; }
    static HotkeyBinding defaultHotkey()
    {
        return {KeyCode::v, ModifierCombo{ModifierCombo::control, ModifierCombo::option}};
    }

    MemoryBudget budget;
    RetentionPolicy retention = RetentionPolicy::untilQuit;
    ItemAction chooseAction = ItemAction::pasteImmediately;
    ItemAction singleClickAction = ItemAction::copyOnly;
    /// Application identities (desktop-file id, else the WM_CLASS class) whose copies are never recorded.
    QSet<QString> excludedBundleIDs;
    bool clearsOnScreenLock = false;
    bool ignoresRemoteItems = false;
    HotkeyBinding hotkey = defaultHotkey();
    /// Top-left corner, bottom-left global coordinates.
    std::optional<QPointF> panelOrigin;
    PanelOpening panelOpening = PanelOpening::lastPosition;
    DragImageFormat dragImageFormat = DragImageFormat::png;

    /// The budget within its ranges (the floor never above the cap), a single click that only copies, and a
    /// hot key with at least one modifier: a bare key would be grabbed from every application, so it becomes the
    /// default binding, logged with the "ignorada" line.
    ClipboardSettings validated() const;

    /// Keys in the stored order; "panelOrigin" only when present; the excluded identities sorted.
    QJsonValue toJson() const;
    /// Fails only when the value is not a JSON object.
    static json::Decoded<ClipboardSettings> fromJson(const QJsonValue& value);

    bool operator==(const ClipboardSettings& other) const;
};

}  // namespace qv::clipboard

template <>
struct qv::EnumTraits<qv::clipboard::ItemAction> {
    static constexpr std::array<EnumEntry<qv::clipboard::ItemAction, std::string_view>, 3> entries{{
        {qv::clipboard::ItemAction::pasteImmediately, "pasteImmediately"},
        {qv::clipboard::ItemAction::copyOnly, "copyOnly"},
        {qv::clipboard::ItemAction::copyPlainText, "copyPlainText"},
    }};
};

template <>
struct qv::EnumTraits<qv::clipboard::PanelOpening> {
    static constexpr std::array<EnumEntry<qv::clipboard::PanelOpening, std::string_view>, 2> entries{{
        {qv::clipboard::PanelOpening::atCursor, "atCursor"},
        {qv::clipboard::PanelOpening::lastPosition, "lastPosition"},
    }};
};

template <>
struct qv::EnumTraits<qv::clipboard::DragImageFormat> {
    static constexpr std::array<EnumEntry<qv::clipboard::DragImageFormat, std::string_view>, 2> entries{{
        {qv::clipboard::DragImageFormat::png, "png"},
        {qv::clipboard::DragImageFormat::jpeg, "jpeg"},
    }};
};
