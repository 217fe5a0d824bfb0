#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "Common/LogCapture.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Bus/SignedChannel.h"
#include "QuorvelleCore/Foundation/Json.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Snap/LayoutStore.h"
#include "Snap/SnapSettings.h"
#include "SnapPrinters.h"
#include "SnapTestSupport.h"

using namespace qv;
using namespace qv::snap;
using qv::test::LogCapture;

namespace {

// Reads what the in-memory store holds and refuses writes when told to, as a full disk does.
class RefusingStore final : public KeyValueStore {
public:
    std::optional<QByteArray> data(const QString& key) const override { return m_inner.data(key); }
    [[nodiscard]] bool set(const std::optional<QByteArray>& bytes, const QString& key) override
    {
        return !refuse && m_inner.set(bytes, key);
    }
    bool refuse = false;

private:
    InMemoryStore m_inner;
};

using qv::test::customLayout;

QStringList ids(const QList<Layout>& layouts)
{
    QStringList out;
    for (const Layout& l : layouts)
        out.append(l.id);
    return out;
}

class LayoutStoreTest : public testing::Test {
protected:
    LayoutStoreTest()
    {
        m_subscription = m_settings.observe(SnapSettings::key(), [this] { ++m_saves; });
    }

    // Puts a record into storage directly, as another process or a hand edit would.
    void store(const SnapSettings& record)
    {
        ASSERT_TRUE(m_store->set(json::encodeBytes(record), SnapSettings::key()));
    }
    std::optional<QByteArray> storedBytes() const { return m_store->data(SnapSettings::key()); }
    // The record as stored, without validation.
    SnapSettings storedRecord() const
    {
        auto record = json::decodeBytes<SnapSettings>(storedBytes().value_or(QByteArray()));
        EXPECT_TRUE(record.has_value());
        return record.value_or(SnapSettings{});
    }

    std::shared_ptr<RefusingStore> m_store = std::make_shared<RefusingStore>();
    SettingsStore m_settings{m_store, PreferencesChanged::notificationName,
                             SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
    LayoutStore m_layouts{m_settings};
    int m_saves = 0;
    Subscription m_subscription;
};

}  // namespace

TEST_F(LayoutStoreTest, ListsTheCatalogueThenValidCustomLayouts)
{
    EXPECT_TRUE(m_layouts.custom().isEmpty());
    EXPECT_EQ(m_layouts.all(), Layout::factoryCatalog());
    EXPECT_EQ(m_layouts.all().size(), 13);

    SnapSettings record;
    record.customLayouts = {customLayout("a", "A"), customLayout("factory", "F"), customLayout("empty", "E", {}),
                            customLayout("thirds", "Mine"), customLayout("off", "Off", {{2, 0, 0.5, 1}})};
    record.customLayouts[1].isFactory = true;
    store(record);
    LogCapture logs;
    const QList<Layout> valid{customLayout("a", "A"), customLayout("thirds", "Mine")};
    EXPECT_EQ(m_layouts.custom(), valid);
    // Nothing is de-duplicated: a custom layout with a built-in identifier is listed again.
    EXPECT_EQ(m_layouts.all(), Layout::factoryCatalog() + valid);
    EXPECT_EQ(logs.messages(), QStringList(2, "preferência 'customLayouts': 1 item(ns) ignorado(s)"));
}

TEST_F(LayoutStoreTest, SavesAppendOrReplaceInPlace)
{
    SnapSettings record;
    record.enabledLayoutIDs = {QStringLiteral("thirds")};
    record.customLayouts = {customLayout("a", "A"), customLayout("b", "B"), customLayout("a", "A twin")};
    store(record);

    struct Step {
        const char* name;
        Layout layout;
        QStringList names;
    };
    const Step steps[] = {
        {"new identifier appended", customLayout("c", "C"), {"A", "B", "A twin", "C"}},
        {"only the first of a shared identifier replaced",
         customLayout("a", "A edited", {{0, 0, 1, 1}}),
         {"A edited", "B", "A twin", "C"}},
    };
    int saves = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const auto outcome = m_layouts.save(s.layout);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(*outcome, LayoutStore::Outcome::saved);
        EXPECT_EQ(m_saves, ++saves);
        QStringList names;
        for (const Layout& l : storedRecord().customLayouts)
            names.append(l.nameKey);
        EXPECT_EQ(names, s.names);
        EXPECT_EQ(storedRecord().enabledLayoutIDs, QStringList{QStringLiteral("thirds")});
    }
    EXPECT_EQ(storedRecord().customLayouts[0], customLayout("a", "A edited", {{0, 0, 1, 1}}));
}

TEST_F(LayoutStoreTest, RefusalsWriteNothingAndRunNoObserver)
{
    SnapSettings record;
    record.customLayouts = {customLayout("a", "A")};
    store(record);
    const auto before = storedBytes();
    Layout builtIn = Layout::factoryCatalog().first();
    Layout marked = customLayout("new", "New");
    marked.isFactory = true;

    struct Case {
        const char* name;
        std::function<Expected<LayoutStore::Outcome, QString>()> call;
    };
    const Case cases[] = {
        {"a built-in layout", [&] { return m_layouts.save(builtIn); }},
        {"a layout marked built-in", [&] { return m_layouts.save(marked); }},
        {"a custom layout under a built-in identifier", [&] { return m_layouts.save(customLayout("thirds", "Mine")); }},
        {"deleting a built-in identifier", [&] { return m_layouts.remove(QStringLiteral("thirds")); }},
        {"deleting what is not stored", [&] { return m_layouts.remove(QStringLiteral("gone")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = c.call();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(*outcome, LayoutStore::Outcome::refused);
        EXPECT_EQ(storedBytes(), before);
        EXPECT_EQ(m_saves, 0);
    }
}

// A custom layout an older writer stored under a built-in identifier can be deleted; the built-in one stays.
TEST_F(LayoutStoreTest, AStoredLayoutUnderABuiltInIdentifierCanBeDeleted)
{
    SnapSettings record;
    record.customLayouts = {customLayout("thirds", "Mine"), customLayout("b", "B")};
    store(record);
    const auto outcome = m_layouts.remove(QStringLiteral("thirds"));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, LayoutStore::Outcome::saved);
    EXPECT_EQ(ids(storedRecord().customLayouts), QStringList{QStringLiteral("b")});
    EXPECT_EQ(m_layouts.all(), Layout::factoryCatalog() + QList<Layout>{customLayout("b", "B")});
}

TEST_F(LayoutStoreTest, DeleteRemovesEveryCopyAndLeavesTheEnabledIdentifier)
{
    SnapSettings record;
    record.enabledLayoutIDs = {QStringLiteral("a"), QStringLiteral("thirds")};
    record.customLayouts = {customLayout("a", "A"), customLayout("b", "B"), customLayout("a", "A twin")};
    store(record);

    const auto outcome = m_layouts.remove(QStringLiteral("a"));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, LayoutStore::Outcome::saved);
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(ids(storedRecord().customLayouts), QStringList{QStringLiteral("b")});
    EXPECT_EQ(storedRecord().enabledLayoutIDs, (QStringList{"a", "thirds"}));
    EXPECT_EQ(ids(m_layouts.custom()), QStringList{QStringLiteral("b")});
}

TEST_F(LayoutStoreTest, WritesTheRecordBackAsDecoded)
{
    // Everything validation would change: numbers out of range, repeats, unknown and bare bindings, unusable and
    // built-in custom layouts, a trigger map without most triggers.
    SnapSettings record;
    record.enabledLayoutIDs = {"a", "a", "b", "c", "d", "e", "f", "g"};
    record.zoneMargin = 500;
    record.panelCloseDelay = 0;
    record.edgeBand = 1000;
    record.triggersEnabled = {{SnapTrigger::edges, false}};
    record.panelShortcut = HotkeyBinding{KeyCode::space, {}};
    record.directBindings[QStringLiteral("direct.diagonal")] = HotkeyBinding{KeyCode::w, ModifierCombo::command};
    record.groupRestoreBindings[QStringLiteral("group.1")] = HotkeyBinding{KeyCode::one, {}};
    record.customLayouts = {customLayout("off", "Off", {{-3, 0, 1, 1}}), customLayout("f", "F")};
    record.customLayouts[1].isFactory = true;
    store(record);
    // Decoding lays the stored triggers over the defaults; that much is what storage now means.
    SnapSettings expected = json::decodeBytes<SnapSettings>(*storedBytes()).value();
    {
        LogCapture validationLines;
        ASSERT_NE(expected, expected.validated());
    }

    LogCapture logs;
    ASSERT_TRUE(m_layouts.save(customLayout("new", "New")).has_value());
    expected.customLayouts.append(customLayout("new", "New"));
    EXPECT_EQ(storedRecord(), expected);
    ASSERT_TRUE(m_layouts.remove(QStringLiteral("new")).has_value());
    expected.customLayouts.removeLast();
    EXPECT_EQ(storedRecord(), expected);
    EXPECT_EQ(m_saves, 2);
    EXPECT_TRUE(logs.messages().isEmpty());
}

TEST_F(LayoutStoreTest, ReadsWhatOtherWritersSaved)
{
    EXPECT_TRUE(m_layouts.custom().isEmpty());
    SettingsStore other{m_store, PreferencesChanged::notificationName,
                        SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
    SnapSettings record;
    record.customLayouts = {customLayout("elsewhere", "E")};
    ASSERT_TRUE(other.save(record, SnapSettings::key()).has_value());
    EXPECT_EQ(ids(m_layouts.custom()), QStringList{QStringLiteral("elsewhere")});
    ASSERT_TRUE(m_layouts.save(customLayout("here", "H")).has_value());
    EXPECT_EQ(ids(LayoutStore(other).custom()), (QStringList{"elsewhere", "here"}));
}

TEST_F(LayoutStoreTest, AStoreThatRefusesTheWriteIsReported)
{
    SnapSettings record;
    record.customLayouts = {customLayout("a", "A")};
    store(record);
    const auto before = storedBytes();
    m_store->refuse = true;
    for (const auto& outcome : {m_layouts.save(customLayout("b", "B")), m_layouts.remove(QStringLiteral("a"))}) {
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), "a chave snap não foi gravada");
    }
    EXPECT_EQ(storedBytes(), before);
    EXPECT_EQ(m_saves, 0);
}
