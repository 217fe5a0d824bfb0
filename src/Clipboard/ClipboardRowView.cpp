#include "Clipboard/ClipboardRowView.h"

#include "Clipboard/RelativeTime.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::clipboard {

ClipboardRowView::Appearance ClipboardRowView::appearance(ItemKind kind)
{
    switch (kind) {
    case ItemKind::text:
        return {QStringLiteral("text.alignleft"), Tint::secondaryLabel, QStringLiteral("clipboard.kind.text")};
    case ItemKind::url:
        return {QStringLiteral("link"), Tint::link, QStringLiteral("clipboard.kind.url")};
    case ItemKind::image:
        return {QStringLiteral("photo"), Tint::purple, QStringLiteral("clipboard.kind.image")};
    case ItemKind::files:
        return {QStringLiteral("doc.on.doc"), Tint::blue, QStringLiteral("clipboard.kind.files")};
    case ItemKind::oversized:
        return {QStringLiteral("exclamationmark.triangle"), Tint::orange, QStringLiteral("clipboard.kind.oversized")};
    }
    return {};
}

ClipboardRowView::Content ClipboardRowView::configure(const ClipboardItem& item, const QDateTime& now,
                                                      const std::optional<QString>& language)
{
    const ItemKind kind = item.kind();
    const Appearance a = appearance(kind);
    Content c;
    c.symbol = a.symbol;
    c.tint = a.tint;
    c.kindName = L::string(a.labelKey, language);
    c.preview = item.rowPreview();
    const QString time = RelativeTime::format(item.capturedAt(), now, language);
    const QString source = item.sourceName().value_or(QString());
    c.detail = source.isEmpty() ? time : source + u" \u00B7 " + time;
    c.showsPin = item.isPinned();
    c.showsBadge = kind == ItemKind::oversized;
    c.toolTip = item.fullDescription().value_or(QString());
    return c;
}

}  // namespace qv::clipboard
