#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string_view>

#include <QJsonDocument>

#include <gtest/gtest.h>

#include "Clipboard/ClipboardStore.h"
#include "Common/LogCapture.h"
#include "QuorvelleCore/Foundation/Json.h"

using namespace qv::clipboard;

namespace {

constexpr quint64 GiB = 1024ull * 1024 * 1024;
const QDateTime kStoreNow = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

ClipboardItem storedText(const QString& s, QDateTime at = kStoreNow, bool pinned = false)
{
    return ClipboardItem(QUuid::createUuid(), payload::Text{s}, std::nullopt, std::nullopt, std::move(at), pinned);
}

ClipboardItem sized(qint64 bytes, char fill, QDateTime at = kStoreNow, bool pinned = false)
{
    return ClipboardItem(QUuid::createUuid(), payload::Image{QByteArray(bytes, fill), {1, 1}}, std::nullopt,
                         std::nullopt, std::move(at), pinned);
}

QString reason(qint64 size, qint64 limit)
{
    return QStringLiteral("%1>%2").arg(size).arg(limit);
}

QStringList previews(const ClipboardStore& store)
{
    QStringList out;
    for (const ClipboardItem& i : store.items())
        out.append(i.rowPreview() + (i.isPinned() ? QStringLiteral("*") : QString()));
    return out;
}

// A budget whose effective size is exactly `bytes` on any machine.
MemoryBudget fixed(qint64 bytes)
{
    return MemoryBudget{0, bytes, bytes};
}

}  // namespace

TEST(MemoryBudgetTest, EffectiveBytes)
{
    struct Case {
        MemoryBudget budget;
        quint64 physical;
        qint64 effective;
    };
    const MemoryBudget defaults;
    const Case cases[] = {
        {defaults, 4 * GiB, 85899345},
        {defaults, 8 * GiB, 171798691},
        {defaults, 16 * GiB, 314572800},
        {defaults, 64 * GiB, 314572800},
        {defaults, 0, 20971520},
        {{0, 314572800, 20971520}, 8 * GiB, 20971520},
        {{0.02, 1000, 5000}, 8 * GiB, 5000},  // the floor wins over the cap
        {{std::nan(""), 314572800, 20971520}, 8 * GiB, 20971520},
        {{std::numeric_limits<double>::infinity(), 314572800, 20971520}, 8 * GiB, 314572800},
        {{-std::numeric_limits<double>::infinity(), 314572800, 20971520}, 8 * GiB, 20971520},
        {{1, std::numeric_limits<qint64>::max(), 0},
         std::numeric_limits<quint64>::max(),
         std::numeric_limits<qint64>::max()},
        {{0.5, 1000, 0}, 1001, 500},  // truncated toward zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.budget.effectiveBytes(c.physical), c.effective)
            << c.budget.percentOfPhysical << " " << c.budget.absoluteCapBytes << " " << c.physical;
}

TEST(MemoryBudgetTest, Json)
{
    EXPECT_EQ(qv::json::decodeBytes<MemoryBudget>(
                  R"({"percentOfPhysical": 0.02, "absoluteCapBytes": 314572800, "absoluteFloorBytes": 20971520})"),
              MemoryBudget{});
    EXPECT_EQ(qv::json::encodeBytes(MemoryBudget{}),
              QByteArray(R"({"percentOfPhysical":0.02,"absoluteCapBytes":314572800,"absoluteFloorBytes":20971520})"));
    const char* bad[] = {
        R"({"percentOfPhysical": 0.02, "absoluteCapBytes": 314572800})",
        R"({"percentOfPhysical": "0.02", "absoluteCapBytes": 314572800, "absoluteFloorBytes": 20971520})",
        R"({"percentOfPhysical": 0.02, "absoluteCapBytes": 3.5, "absoluteFloorBytes": 20971520})",
        R"([0.02, 314572800, 20971520])",
    };
    for (const char* json : bad)
        EXPECT_FALSE(qv::json::decodeBytes<MemoryBudget>(json)) << json;
}

TEST(ClipboardStoreTest, RepeatsMoveToTheTopAndKeepTheirPin)
{
    ClipboardStore store(MemoryBudget{}, RetentionPolicy::untilQuit, 8 * GiB, reason);
    const ClipboardItem first = storedText(QStringLiteral("one"), kStoreNow.addSecs(-20));
    store.insert(first, kStoreNow);
    store.insert(storedText(QStringLiteral("two")), kStoreNow);
    const ClipboardItem again = storedText(QStringLiteral("one"), kStoreNow.addSecs(5));
    store.insert(again, kStoreNow);
    EXPECT_EQ(previews(store), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(store.items().front().id(), again.id());
    EXPECT_EQ(store.items().front().capturedAt(), again.capturedAt());

    store.pin(again.id());
    store.insert(storedText(QStringLiteral("three")), kStoreNow);
    store.insert(storedText(QStringLiteral("one")), kStoreNow);  // unpinned repeat of pinned content
    EXPECT_EQ(previews(store), (QStringList{QStringLiteral("one*"), QStringLiteral("three"), QStringLiteral("two")}));
    // A pinned repeat of unpinned content is pinned too.
    store.insert(storedText(QStringLiteral("two"), kStoreNow, true), kStoreNow);
    EXPECT_EQ(previews(store), (QStringList{QStringLiteral("two*"), QStringLiteral("one*"), QStringLiteral("three")}));
}

TEST(ClipboardStoreTest, RetentionBoundaries)
{
    ClipboardStore store(MemoryBudget{}, RetentionPolicy::oneHour, 8 * GiB, reason);
    store.insert(storedText(QStringLiteral("exactly"), kStoreNow.addSecs(-3600)), kStoreNow.addSecs(-3600));
    store.insert(storedText(QStringLiteral("half past"), kStoreNow.addMSecs(-3'600'500)), kStoreNow.addSecs(-3600));
    store.insert(storedText(QStringLiteral("pinned day"), kStoreNow.addDays(-1), true), kStoreNow.addDays(-1));
    store.insert(storedText(QStringLiteral("fresh"), kStoreNow), kStoreNow.addSecs(-3600));
    store.prune(kStoreNow);
    EXPECT_EQ(previews(store),
              (QStringList{QStringLiteral("fresh"), QStringLiteral("pinned day*"), QStringLiteral("exactly")}));

    ClipboardStore forever(MemoryBudget{}, RetentionPolicy::untilQuit, 8 * GiB, reason);
    forever.insert(storedText(QStringLiteral("old"), kStoreNow.addYears(-5)), kStoreNow);
    forever.prune(kStoreNow.addYears(5));
    EXPECT_EQ(previews(forever), QStringList{QStringLiteral("old")});

    // A shorter retention applies at once; the same one again does nothing.
    ClipboardStore day(MemoryBudget{}, RetentionPolicy::oneDay, 8 * GiB, reason);
    day.insert(storedText(QStringLiteral("301 s"), kStoreNow.addSecs(-301)), kStoreNow);
    day.insert(storedText(QStringLiteral("300 s"), kStoreNow.addSecs(-300)), kStoreNow);
    day.insert(storedText(QStringLiteral("pinned"), kStoreNow.addSecs(-1000), true), kStoreNow);
    day.setRetention(RetentionPolicy::oneDay, kStoreNow.addDays(5));
    EXPECT_EQ(day.items().size(), 3);
    day.setRetention(RetentionPolicy::fiveMinutes, kStoreNow);
    EXPECT_EQ(previews(day), (QStringList{QStringLiteral("pinned*"), QStringLiteral("300 s")}));
    EXPECT_EQ(day.retention(), RetentionPolicy::fiveMinutes);
}

TEST(ClipboardStoreTest, OversizedContentEntersAsItsPlaceholder)
{
    ClipboardStore store(MemoryBudget{}, RetentionPolicy::untilQuit, 8 * GiB, reason);
    ASSERT_EQ(store.effectiveBudget(), 171798691);
    store.insert(sized(1000, 'a'), kStoreNow);
    store.insert(sized(2000, 'b'), kStoreNow);
    const ClipboardItem big = sized(171798692, 'z');
    store.insert(big, kStoreNow);
    ASSERT_EQ(store.items().size(), 3);
    const ClipboardItem placeholder = store.items().front();
    EXPECT_EQ(placeholder.kind(), ItemKind::oversized);
    EXPECT_EQ(placeholder.byteSize(), 0);
    EXPECT_EQ(placeholder.contentKey(), QStringLiteral("oversized:") + big.contentKey());
    EXPECT_EQ(placeholder.rowPreview(), QStringLiteral("171798692>171798691"));
    EXPECT_EQ(placeholder.id(), big.id());

    // The same refused content again: one placeholder, at the top.
    store.insert(storedText(QStringLiteral("between")), kStoreNow);
    store.insert(sized(171798692, 'z'), kStoreNow);
    EXPECT_EQ(store.items().size(), 4);
    EXPECT_EQ(store.items().front().contentKey(), placeholder.contentKey());

    // Exactly the budget is held whole, and everything older goes.
    const ClipboardItem whole = sized(171798691, 'w');
    store.insert(whole, kStoreNow);
    EXPECT_EQ(store.items().size(), 2);  // the placeholders weigh nothing
    EXPECT_EQ(store.items().front().id(), whole.id());
    EXPECT_EQ(store.items().back().kind(), ItemKind::oversized);
    EXPECT_EQ(store.usedBytes(), 171798691);
}

// Room made for content on its way in drops, before it arrives, only items its insertion drops anyway: inserted
// afterwards, the history is the one the insertion alone leaves. Content that may enter as a placeholder, and sizes
// that make no sense, drop nothing.
TEST(ClipboardStoreTest, RoomMadeAheadDropsOnlyWhatTheInsertionWouldDrop)
{
    const QDateTime old = kStoreNow.addSecs(-600);
    const QList<ClipboardItem> history = {
        sized(3000, 'a', old), sized(2000, 'p', kStoreNow, true), sized(1500, 'b'), sized(1000, 'c'), sized(1500, 'd'),
    };
    struct Case {
        const char* name;
        qint64 least;
        qint64 most;
        RetentionPolicy retention;
        qsizetype droppedAhead;
    };
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    const Case cases[] = {
        {"fits beside the history", 1000, 1000, RetentionPolicy::untilQuit, 0},
        {"the oldest goes", 2000, 2000, RetentionPolicy::untilQuit, 1},
        {"room for the least only", 2000, 10'000, RetentionPolicy::untilQuit, 1},
        {"every unpinned item goes, the newest too", 8000, 8000, RetentionPolicy::untilQuit, 4},
        {"the age pass first", 2000, 2000, RetentionPolicy::fiveMinutes, 1},
        {"may be a placeholder", 2000, 10'001, RetentionPolicy::untilQuit, 0},
        {"nothing arrived", 0, 4000, RetentionPolicy::untilQuit, 0},
        {"most below least", 4000, 3999, RetentionPolicy::untilQuit, 0},
        {"negative", -5000, 2000, RetentionPolicy::untilQuit, 0},
        {"past any budget", big, big, RetentionPolicy::untilQuit, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardStore ahead(fixed(10'000), c.retention, 8 * GiB, reason);
        ClipboardStore after(fixed(10'000), c.retention, 8 * GiB, reason);
        for (const ClipboardItem& item : history) {
            ahead.insert(item, old);
            after.insert(item, old);
        }
        ASSERT_EQ(ahead.items().size(), history.size());
        ahead.makeRoom(c.least, c.most, kStoreNow);
        EXPECT_EQ(ahead.items().size(), history.size() - c.droppedAhead);
        EXPECT_EQ(ahead.releasedBytes(), 9000 - ahead.usedBytes());
        if (c.least <= 0 || c.least > 10'000 || c.most < c.least)
            continue;
        const ClipboardItem arrived = sized(c.least, 'n');
        ahead.insert(arrived, kStoreNow);
        after.insert(arrived, kStoreNow);
        const auto ids = [](const ClipboardStore& store) {
            QList<QUuid> out;
            for (const ClipboardItem& i : store.items())
                out.append(i.id());
            return out;
        };
        EXPECT_EQ(ids(ahead), ids(after));
        EXPECT_EQ(ahead.usedBytes(), after.usedBytes());
    }
}

TEST(ClipboardStoreTest, MemoryPassDropsTheOldestUnpinnedFirst)
{
    ClipboardStore store(fixed(10'000), RetentionPolicy::untilQuit, 8 * GiB, reason);
    store.insert(sized(3000, 'a', kStoreNow, true), kStoreNow);  // oldest, pinned
    store.insert(sized(3000, 'b'), kStoreNow);
    store.insert(sized(3000, 'c'), kStoreNow);
    store.insert(sized(1000, 'd'), kStoreNow);
    EXPECT_EQ(store.usedBytes(), 10'000);
    store.insert(sized(2500, 'e'), kStoreNow);
    // b goes (the oldest unpinned), skipping pinned a; 9500 fits.
    EXPECT_EQ(previews(store), (QStringList{QStringLiteral("1×1"), QStringLiteral("1×1"), QStringLiteral("1×1"),
                                            QStringLiteral("1×1*")}));
    EXPECT_EQ(store.usedBytes(), 9500);

    // Pinned items alone over budget stay, and every unpinned one goes; that is said once.
    qv::test::LogCapture capture;
    ClipboardStore tight(fixed(10'000), RetentionPolicy::untilQuit, 8 * GiB, reason);
    tight.insert(sized(6000, 'p', kStoreNow, true), kStoreNow);
    tight.insert(sized(100, 'u'), kStoreNow);
    tight.insert(sized(6000, 'q', kStoreNow, true), kStoreNow);
    EXPECT_EQ(tight.items().size(), 2);
    EXPECT_TRUE(tight.items()[0].isPinned() && tight.items()[1].isPinned());
    EXPECT_EQ(tight.usedBytes(), 12'000);
    tight.prune(kStoreNow);
    EXPECT_EQ(tight.items().size(), 2);

    // Unpinning takes effect at the next prune only.
    tight.unpin(tight.items()[1].id());
    EXPECT_EQ(tight.items().size(), 2);
    tight.prune(kStoreNow);
    ASSERT_EQ(tight.items().size(), 1);
    EXPECT_EQ(tight.usedBytes(), 6000);
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.clipboard")).size(), 1);
}

// Every way an item leaves the store lets its bytes go (no copy stays behind) and counts them as released, once;
// pinning moves nothing, and the store's count never passes the budget while an unpinned item could go.
TEST(ClipboardStoreTest, ItemsThatLeaveAreLetGoAndCountedOnce)
{
    const QDateTime old = kStoreNow.addSecs(-600);
    struct Case {
        const char* name;
        std::function<void(ClipboardStore&, const QUuid& subject)> leave;
    };
    const Case cases[] = {
        {"dropped for the budget", [](ClipboardStore& s, const QUuid&) { s.insert(sized(7000, 'n'), kStoreNow); }},
        {"replaced by a repeat", [](ClipboardStore& s, const QUuid&) { s.insert(sized(4000, 's'), kStoreNow); }},
        {"removed", [](ClipboardStore& s, const QUuid& id) { s.remove(id); }},
        {"aged out", [](ClipboardStore& s, const QUuid&) { s.setRetention(RetentionPolicy::fiveMinutes, kStoreNow); }},
        {"a smaller budget", [](ClipboardStore& s, const QUuid&) { s.setBudget(fixed(5000), kStoreNow); }},
        {"cleared", [](ClipboardStore& s, const QUuid&) { s.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardStore store(fixed(10'000), RetentionPolicy::untilQuit, 8 * GiB, reason);
        QByteArray bytes(4000, 's');
        QUuid subject;
        {
            const ClipboardItem item(QUuid::createUuid(), payload::Image{bytes, {1, 1}}, std::nullopt, std::nullopt,
                                     old, false);
            subject = item.id();
            store.insert(item, kStoreNow);
        }
        store.insert(sized(3000, 'k'), kStoreNow);
        store.pin(store.items().front().id());
        store.unpin(store.items().front().id());
        ASSERT_FALSE(bytes.isDetached()) << "the store holds the subject's bytes";
        EXPECT_EQ(store.releasedBytes(), 0) << "pinning releases nothing";
        const qint64 before = store.usedBytes();
        c.leave(store, subject);
        EXPECT_LE(store.usedBytes(), store.effectiveBudget());
        EXPECT_TRUE(bytes.isDetached()) << "a copy of the subject's bytes stayed in the store";
        const qint64 added = c.name == std::string_view("dropped for the budget") ? 7000
                             : c.name == std::string_view("replaced by a repeat") ? 4000
                                                                                  : 0;
        EXPECT_EQ(store.releasedBytes(), before + added - store.usedBytes());
    }
}

// What was just copied never vanishes: pinned items over the budget evict the older unpinned ones, never the
// newest, and say so once.
TEST(ClipboardStoreTest, TheNewestItemStaysWhenPinnedItemsFillTheBudget)
{
    qv::test::LogCapture capture;
    ClipboardStore store(fixed(10'000), RetentionPolicy::untilQuit, 8 * GiB, reason);
    store.insert(sized(6000, 'p', kStoreNow, true), kStoreNow);
    store.insert(sized(6000, 'q', kStoreNow, true), kStoreNow);
    store.insert(sized(100, 'u'), kStoreNow);
    ASSERT_EQ(store.items().size(), 3);
    EXPECT_EQ(store.items().front().byteSize(), 100);
    EXPECT_FALSE(store.items().front().isPinned());

    const ClipboardItem next = storedText(QStringLiteral("next"));
    store.insert(next, kStoreNow);
    store.prune(kStoreNow);
    ASSERT_EQ(store.items().size(), 3) << "the older unpinned item went, the newest stayed";
    EXPECT_EQ(store.items().front().id(), next.id());
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.clipboard")),
              QStringList{QStringLiteral(
                  "os itens fixados somam 12000 bytes, acima do orçamento de 10000; ficam, com o mais novo")});

    // Once the pinned items fit again, the next excess is told again.
    store.unpin(store.items()[1].id());
    store.prune(kStoreNow);
    store.pin(store.items().front().id());
    store.insert(sized(9000, 'r', kStoreNow, true), kStoreNow);
    EXPECT_EQ(capture.messages(QStringLiteral("app.quorvelle.clipboard")).size(), 2);
}

TEST(ClipboardStoreTest, LimitChangesIdsAndClearing)
{
    ClipboardStore store(fixed(10'000), RetentionPolicy::untilQuit, 8 * GiB, reason);
    store.insert(sized(4000, 'a'), kStoreNow);
    store.insert(sized(4000, 'b', kStoreNow, true), kStoreNow);
    store.setBudget(fixed(10'000), kStoreNow);
    EXPECT_EQ(store.items().size(), 2);
    store.setBudget(fixed(5000), kStoreNow);
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_TRUE(store.items().front().isPinned());
    EXPECT_EQ(store.budget(), fixed(5000));

    const QList<ClipboardItem> before = store.items();
    store.remove(QUuid::createUuid());
    store.pin(QUuid::createUuid());
    store.unpin(QUuid::createUuid());
    EXPECT_EQ(store.items(), before);
    store.remove(before.front().id());
    EXPECT_TRUE(store.items().isEmpty());

    store.insert(sized(10, 'x', kStoreNow, true), kStoreNow);
    store.clear();
    EXPECT_TRUE(store.items().isEmpty());
    EXPECT_EQ(store.usedBytes(), 0);
}

TEST(ClipboardStoreTest, DefaultReason)
{
    // Decimal kilobytes and megabytes of the user's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ClipboardStore::defaultOversizedReason(171798692, 171798691),
              QStringLiteral("172 MB excede o limite de 172 MB"));
    EXPECT_EQ(ClipboardStore::defaultOversizedReason(25'000, 999), QStringLiteral("25 KB excede o limite de 1 KB"));
    QLocale::setDefault(QLocale::c());
}

namespace {

// The history as a plain list walked in full at every copy: what the indexed store must match step by step.
struct ReferenceClipboardHistory {
    QList<ClipboardItem> items;
    qint64 limit;
    std::optional<qint64> retentionSeconds;

    void insert(ClipboardItem candidate, const QDateTime& now)
    {
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items[i].contentKey() == candidate.contentKey()) {
                if (items[i].isPinned())
                    candidate.setPinned(true);
                items.removeAt(i);
                break;
            }
        }
        items.prepend(std::move(candidate));
        prune(now);
    }
    void prune(const QDateTime& now)
    {
        if (retentionSeconds) {
            const QDateTime cutoff = now.addSecs(-*retentionSeconds);
            items.removeIf([&](const ClipboardItem& item) { return !item.isPinned() && item.capturedAt() < cutoff; });
        }
        qint64 total = 0;
        for (const ClipboardItem& item : items)
            total += item.byteSize();
        for (qsizetype i = items.size() - 1; i >= 1 && total > limit; --i) {
            if (!items[i].isPinned()) {
                total -= items[i].byteSize();
                items.removeAt(i);
            }
        }
    }
};

}  // namespace

// Random copies, repeats, pins, removals and dates against the plain list: same items, same order, same pins, same
// total, whichever path (repeat, expiry, budget, pinned tail) each step takes.
TEST(ClipboardStoreTest, IndexedStoreMatchesAPlainListWalk)
{
    // Pinned items past the budget are told of; the pins here make that happen now and then.
    qv::test::LogCapture capture;
    std::mt19937 random(108);
    for (const RetentionPolicy retention : {RetentionPolicy::untilQuit, RetentionPolicy::oneHour}) {
        SCOPED_TRACE(int(retention));
        ClipboardStore store(fixed(20'000), retention, 8 * GiB, reason);
        ReferenceClipboardHistory reference{{}, 20'000, interval(retention)};
        QDateTime now = kStoreNow;
        for (int step = 0; step < 4000; ++step) {
            SCOPED_TRACE(step);
            now = now.addSecs(qint64(random() % 120));
            const int what = int(random() % 10);
            if (what < 6) {
                // A small alphabet of contents, so that repeats are common; some dated in the past, some undated.
                const char fill = char('a' + random() % 24);
                const qint64 bytes = 200 + qint64(random() % 3) * 1500;
                QDateTime at = now.addSecs(-qint64(random() % 5000));
                if (random() % 50 == 0)
                    at = QDateTime();
                const ClipboardItem item = sized(bytes, fill, at, random() % 8 == 0);
                store.insert(item, now);
                reference.insert(item, now);
            } else if (what < 8 && !reference.items.isEmpty()) {
                const ClipboardItem& target = reference.items[qsizetype(random() % reference.items.size())];
                const bool pin = !target.isPinned();
                const QUuid id = target.id();
                pin ? store.pin(id) : store.unpin(id);
                for (ClipboardItem& item : reference.items)
                    if (item.id() == id) {
                        item.setPinned(pin);
                        break;
                    }
            } else if (what < 9 && !reference.items.isEmpty()) {
                const QUuid id = reference.items[qsizetype(random() % reference.items.size())].id();
                store.remove(id);
                reference.items.removeIf([&](const ClipboardItem& item) { return item.id() == id; });
            } else {
                store.prune(now);
                reference.prune(now);
            }
            ASSERT_EQ(store.items(), reference.items);
            qint64 total = 0;
            for (const ClipboardItem& item : reference.items)
                total += item.byteSize();
            ASSERT_EQ(store.usedBytes(), total);
        }
        store.clear();
        EXPECT_EQ(store.usedBytes(), 0);
        store.insert(sized(10, 'z', now), now);
        EXPECT_EQ(store.items().size(), 1);
    }
}
