#include <gtest/gtest.h>

#include <QTimeZone>

#include "Clipboard/ClipboardRowView.h"

namespace qv::clipboard {
namespace {

using Tint = ClipboardRowView::Tint;

const QDateTime kRowNow(QDate(2026, 12, 16), QTime(15, 0), QTimeZone::utc());

ClipboardItem rowItem(ClipboardPayload payload, std::optional<QString> sourceName = std::nullopt, bool pinned = false)
{
    return ClipboardItem(QUuid::createUuid(), std::move(payload), std::nullopt, std::move(sourceName),
                         kRowNow.addSecs(-5 * 60), pinned);
}

TEST(ClipboardRowViewTest, EachRowShowsItsItem)
{
    const QList<QUrl> twoFiles{QUrl::fromLocalFile(QStringLiteral("/home/ana/a.txt")),
                               QUrl::fromLocalFile(QStringLiteral("/home/ana/b.png"))};
    const struct {
        const char* name;
        ClipboardItem item;
        ClipboardRowView::Content content;
    } cases[] = {
        {"text without a source",
         rowItem(payload::Text{QStringLiteral("hello")}),
         {"text.alignleft", Tint::secondaryLabel, "Text", "hello", "5 min ago", false, false, {}}},
        {"an empty source name counts as none",
         rowItem(payload::Text{QStringLiteral("hello")}, QString()),
         {"text.alignleft", Tint::secondaryLabel, "Text", "hello", "5 min ago", false, false, {}}},
        {"link from a source, pinned",
         rowItem(payload::Text{QStringLiteral("https://example.com")}, "Browser", true),
         {"link", Tint::link, "Link", "https://example.com", "Browser \u00B7 5 min ago", true, false, {}}},
        {"image",
         rowItem(payload::Image{QByteArray("\x89PNG", 4), {640, 480}}, "Viewer"),
         {"photo", Tint::purple, "Image", "640×480", "Viewer \u00B7 5 min ago", false, false, {}}},
        {"one file has no tooltip",
         rowItem(payload::Files{{twoFiles[0]}}),
         {"doc.on.doc", Tint::blue, "Files", "a.txt", "5 min ago", false, false, {}}},
        {"two files name them in the tooltip",
         rowItem(payload::Files{twoFiles}),
         {"doc.on.doc", Tint::blue, "Files", rowItem(payload::Files{twoFiles}).rowPreview(), "5 min ago", false, false,
          "a.txt\nb.png"}},
        {"placeholder: badge, no pin",
         rowItem(payload::Oversized{QStringLiteral("Too large (3 GB)")}),
         {"exclamationmark.triangle",
          Tint::orange,
          "Too large to keep",
          "Too large (3 GB)",
          "5 min ago",
          false,
          true,
          {}}},
        {"pinned placeholder",
         rowItem(payload::Oversized{QStringLiteral("Too large (3 GB)")}, std::nullopt, true),
         {"exclamationmark.triangle",
          Tint::orange,
          "Too large to keep",
          "Too large (3 GB)",
          "5 min ago",
          true,
          true,
          {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = ClipboardRowView::configure(c.item, kRowNow, QStringLiteral("en"));
        EXPECT_EQ(content.symbol, c.content.symbol);
        EXPECT_EQ(content.tint, c.content.tint);
        EXPECT_EQ(content.kindName, c.content.kindName);
        EXPECT_EQ(content.preview, c.content.preview);
        EXPECT_EQ(content.detail, c.content.detail);
        EXPECT_EQ(content.showsPin, c.content.showsPin);
        EXPECT_EQ(content.showsBadge, c.content.showsBadge);
        EXPECT_EQ(content.toolTip, c.content.toolTip);
    }
}

}  // namespace
}  // namespace qv::clipboard
