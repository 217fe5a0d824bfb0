#include <gtest/gtest.h>

#include "Clipboard/Paster.h"

namespace qv::clipboard {
namespace {

const QDateTime kPasterNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

ClipboardItem pastedItem(ClipboardPayload payload)
{
    return ClipboardItem(QUuid::createUuid(), std::move(payload), std::nullopt, std::nullopt, kPasterNow, false);
}

struct RecordingWriter final : PasteboardWriting {
    qint64 write(const ClipboardItem& item, bool asPlainText) override
    {
        written.append({item.contentKey(), asPlainText});
        return ++count;
    }
    QList<std::pair<QString, bool>> written;
    qint64 count = 40;
};

struct RecordingKeystroke final : KeystrokeSynthesizing {
    bool sendPasteShortcut() override
    {
        ++sent;
        return accepts;
    }
    int sent = 0;
    bool accepts = true;
};

TEST(PasterTest, WritesThenPastesAsTheModeSays)
{
    struct Case {
        const char* name;
        ClipboardPayload payload;
        PasteMode mode;
        bool plain;
        bool keystrokeAccepts;
        std::optional<PasteOutcome> expected;
        int shortcuts;
    };
    const Case cases[] = {
        {"paste", payload::Text{QStringLiteral("a")}, PasteMode::pasteImmediately, false, true, PasteOutcome{41, true},
         1},
        {"plain text is passed on", payload::Text{QStringLiteral("a")}, PasteMode::pasteImmediately, true, true,
         PasteOutcome{41, true}, 1},
        {"copy only", payload::Text{QStringLiteral("a")}, PasteMode::copyOnly, false, true, PasteOutcome{41, false}, 0},
        {"shortcut refused", payload::Text{QStringLiteral("a")}, PasteMode::pasteImmediately, false, false,
         PasteOutcome{41, false}, 1},
        {"placeholder", payload::Oversized{QStringLiteral("too big")}, PasteMode::pasteImmediately, false, true,
         std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto writer = std::make_shared<RecordingWriter>();
        auto keystroke = std::make_shared<RecordingKeystroke>();
        keystroke->accepts = c.keystrokeAccepts;
        Paster paster(writer, keystroke);
        const ClipboardItem item = pastedItem(c.payload);
        EXPECT_EQ(paster.perform(item, c.mode, c.plain), c.expected);
        EXPECT_EQ(keystroke->sent, c.shortcuts);
        if (c.expected) {
            EXPECT_EQ(writer->written, (QList<std::pair<QString, bool>>{{item.contentKey(), c.plain}}));
        } else {
            EXPECT_TRUE(writer->written.isEmpty());
        }
    }
}

TEST(PasterTest, ImageTypeBySignature)
{
    using Type = ClipboardImageFormat::Type;
    const std::pair<QByteArray, Type> cases[] = {
        {QByteArray("\x89PNG\r\n\x1a\n", 8), Type::png},
        {QByteArray("\x89PNG\r\n\x1a\nIHDR", 12), Type::png},
        {QByteArray("\x89PNG\r\n\x1a", 7), Type::tiff},  // too short
        {QByteArray("II*\0data", 8), Type::tiff},
        {QByteArray("\x89PNX\r\n\x1a\n", 8), Type::tiff},
        {QByteArray(), Type::tiff},
    };
    for (const auto& [bytes, type] : cases)
        EXPECT_EQ(ClipboardImageFormat::pasteboardType(bytes), type) << bytes.toHex().constData();
}

// The shortcut is posted after the delay only when the same window is still in front; the result never waits.
TEST(PasterTest, TheShortcutWaitsForTheDelayAndTheSameWindow)
{
    using Frontmost = CGEventKeystroke::Frontmost;
    struct Case {
        const char* name;
        bool trusted;
        std::optional<Frontmost> before;
        std::optional<Frontmost> after;
        bool accepted;
        QList<bool> posted;
    };
    const Frontmost editor{0x400001, 17};
    const Case cases[] = {
        {"same window", true, editor, editor, true, {true, false}},
        {"another window of the same process", true, editor, Frontmost{0x400002, 17}, true, {}},
        {"another process", true, editor, Frontmost{0x600001, 18}, true, {}},
        {"no window before or after", true, std::nullopt, std::nullopt, true, {true, false}},
        {"window gone", true, editor, std::nullopt, true, {}},
        {"not trusted", false, editor, editor, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Frontmost> front = c.before;
        QList<std::pair<double, std::function<void()>>> scheduled;
        QList<bool> posted;
        CGEventKeystroke keystroke(
            0.15, [&] { return c.trusted; }, [&] { return front; },
            [&](double delay, std::function<void()> work) {
                scheduled.append({delay, std::move(work)});
            },
            [&](bool down) { posted.append(down); });
        EXPECT_EQ(keystroke.sendPasteShortcut(), c.accepted);
        EXPECT_TRUE(posted.isEmpty());
        ASSERT_EQ(scheduled.size(), c.trusted ? 1 : 0);
        if (scheduled.isEmpty())
            continue;
        EXPECT_DOUBLE_EQ(scheduled.front().first, 0.15);
        front = c.after;
        scheduled.front().second();
        EXPECT_EQ(posted, c.posted);
    }
}

// A shortcut waiting for its delay is dropped when called off (the history panel was shown again and holds the
// keyboard); one accepted afterwards goes out.
TEST(PasterTest, AWaitingShortcutCalledOffIsNotSent)
{
    QList<std::function<void()>> scheduled;
    QList<bool> posted;
    const CGEventKeystroke::Frontmost editor{0x400001, 17};
    CGEventKeystroke keystroke(
        0.15, [] { return true; }, [&] { return std::optional(editor); },
        [&](double, std::function<void()> work) { scheduled.append(std::move(work)); },
        [&](bool down) { posted.append(down); });
    ASSERT_TRUE(keystroke.sendPasteShortcut());
    keystroke.callOffPending();
    ASSERT_TRUE(keystroke.sendPasteShortcut());
    ASSERT_EQ(scheduled.size(), 2);
    scheduled[0]();
    EXPECT_TRUE(posted.isEmpty());
    scheduled[1]();
    EXPECT_EQ(posted, (QList<bool>{true, false}));
}

}  // namespace
}  // namespace qv::clipboard
