#include <QSignalSpy>

#include <gtest/gtest.h>

#include "FakeModule.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Modules/ModuleRegistry.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCore/Settings/SettingsStore.h"

using namespace qv;
using qv::test::FakeModule;

namespace {

class ModuleRegistryTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeModule> add(const char* id, ModuleKind kind = ModuleKind::builtIn)
    {
        auto m = std::make_shared<FakeModule>(QString::fromUtf8(id), log, kind);
        registry.registerModule(m);
        return m;
    }
    void storeEnabled(std::set<QString> ids)
    {
        RerurPreferences prefs;
        prefs.enabledModuleIDs = std::move(ids);
        EXPECT_TRUE(settings.save(prefs, RerurPreferences::key));
    }
    std::set<QString> enabled() const
    {
        return settings.load(RerurPreferences::key, RerurPreferences{}).enabledModuleIDs;
    }
    std::optional<QByteArray> storedBytes() const { return store->data(RerurPreferences::key); }

    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
    std::shared_ptr<InMemoryStore> store = std::make_shared<InMemoryStore>();
    SettingsStore settings{store, PreferencesChanged::notificationName,
                           SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())};
    ModuleRegistry registry{settings};
    QSignalSpy errors{&registry, &ModuleRegistry::errorOccurred};
};

QStringList errorIDs(const QSignalSpy& spy)
{
    QStringList out;
    for (const auto& args : spy)
        out.append(args.at(0).toString());
    return out;
}

}  // namespace

TEST_F(ModuleRegistryTest, RegisteringAddsInOrderAndReplacesInPlace)
{
    storeEnabled({"snap", "paint"});
    auto snap = add("snap");
    auto clip = add("clipboard");
    add("paint", ModuleKind::satellite);
    EXPECT_TRUE(log->isEmpty()) << "registering a new module never starts it";
    EXPECT_EQ(registry.all().size(), 3);
    EXPECT_EQ(registry.all(ModuleKind::satellite).first()->id(), QStringLiteral("paint"));
    EXPECT_EQ(registry.all(ModuleKind::builtIn), (QList<std::shared_ptr<Module>>{snap, clip}));
    EXPECT_EQ(registry.module(QStringLiteral("clipboard")), clip);
    EXPECT_EQ(registry.module(QStringLiteral("nope")), nullptr);

    // Replacing a running, enabled module: the old one stops, the new one takes its place and starts.
    snap->running = true;
    auto snap2 = std::make_shared<FakeModule>(QStringLiteral("snap"), log);
    registry.registerModule(snap2);
    EXPECT_EQ(*log, (QStringList{"snap.stop", "snap.start"}));
    EXPECT_EQ(registry.all().first(), snap2);
    EXPECT_FALSE(snap->running);
    EXPECT_TRUE(snap2->running);

    // A replacement that already runs is not started again; one that is not enabled is not started.
    log->clear();
    auto snap3 = std::make_shared<FakeModule>(QStringLiteral("snap"), log);
    snap3->running = true;
    registry.registerModule(snap3);
    auto clip2 = std::make_shared<FakeModule>(QStringLiteral("clipboard"), log);
    registry.registerModule(clip2);
    EXPECT_EQ(*log, QStringList{"snap.stop"});
    EXPECT_EQ(registry.all().size(), 3);
    EXPECT_EQ(registry.all().at(1), clip2);

    // A replacement that fails to start leaves the enabled set and is reported.
    auto snap4 = std::make_shared<FakeModule>(QStringLiteral("snap"), log);
    snap4->failStart = SuiteError{QStringLiteral("snap"), 1, QStringLiteral("no")};
    registry.registerModule(snap4);
    EXPECT_EQ(errorIDs(errors), QStringList{"snap"});
    EXPECT_EQ(enabled(), std::set<QString>{"paint"});
}

TEST_F(ModuleRegistryTest, StartEnabled)
{
    struct ModuleSpec {
        const char* id;
        bool wantsRestart;
        bool fails;
    };
    struct Case {
        const char* name;
        std::optional<QByteArray> stored;  // bytes under "rerur"; none: absent
        QList<ModuleSpec> modules;
        QStringList expectedLog;
        std::set<QString> expectedEnabled;
        QStringList expectedErrors;
    };
    const Case cases[] = {
        {"no stored record: only snap",
         std::nullopt,
         {{"clipboard", false, false}, {"snap", false, false}},
         {"snap.start"},
         {"snap"},
         {}},
        {"undecodable record: the defaults",
         QByteArray("[1,2]"),
         {{"clipboard", false, false}, {"snap", false, false}},
         {"snap.start"},
         {"snap"},
         {}},
        {"stored set, in registration order",
         QByteArray(R"({"enabledModuleIDs":["paint","clipboard"]})"),
         {{"clipboard", false, false}, {"snap", false, false}, {"paint", false, false}},
         {"clipboard.start", "paint.start"},
         {"clipboard", "paint"},
         {}},
        {"automatic restart first, added to the set",
         QByteArray(R"({"enabledModuleIDs":["snap"]})"),
         {{"snap", false, false}, {"phones", true, false}},
         {"phones.start", "snap.start"},
         {"phones", "snap"},
         {}},
        {"automatic restart already enabled starts once",
         QByteArray(R"({"enabledModuleIDs":["phones"]})"),
         {{"phones", true, false}},
         {"phones.start"},
         {"phones"},
         {}},
        {"a failure is reported once, leaves the set and the loop goes on",
         QByteArray(R"({"enabledModuleIDs":["snap","clipboard"]})"),
         {{"clipboard", false, true}, {"snap", false, false}},
         {"clipboard.start", "snap.start"},
         {"snap"},
         {"clipboard"}},
        {"an automatic restart that fails is not tried again",
         QByteArray(R"({"enabledModuleIDs":[]})"),
         {{"phones", true, true}, {"snap", false, false}},
         {"phones.start"},
         {},
         {"phones"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto caseLog = std::make_shared<QStringList>();
        auto caseStore = std::make_shared<InMemoryStore>();
        if (c.stored) {
            ASSERT_TRUE(caseStore->set(*c.stored, RerurPreferences::key));
        }
        SettingsStore caseSettings(caseStore, PreferencesChanged::notificationName,
                                   SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>()));
        ModuleRegistry caseRegistry(caseSettings);
        QSignalSpy caseErrors(&caseRegistry, &ModuleRegistry::errorOccurred);
        for (const auto& spec : c.modules) {
            auto m = std::make_shared<FakeModule>(QString::fromUtf8(spec.id), caseLog);
            m->wantsRestart = spec.wantsRestart;
            if (spec.fails)
                m->failStart = SuiteError{QStringLiteral("test"), 7, QStringLiteral("refused")};
            caseRegistry.registerModule(m);
        }
        caseRegistry.startEnabled();
        EXPECT_EQ(*caseLog, c.expectedLog);
        EXPECT_EQ(caseSettings.load(RerurPreferences::key, RerurPreferences{}).enabledModuleIDs, c.expectedEnabled);
        EXPECT_EQ(errorIDs(caseErrors), c.expectedErrors);
        for (const auto& args : caseErrors)
            EXPECT_EQ(args.at(1).value<SuiteError>().code, 7);
    }
}

TEST_F(ModuleRegistryTest, SetEnabled)
{
    auto snap = add("snap");
    auto clip = add("clipboard");

    registry.setEnabled(true, QStringLiteral("clipboard"), true);
    registry.setEnabled(true, QStringLiteral("clipboard"), true);  // running: not started again
    EXPECT_EQ(*log, (QStringList{"clipboard.userEnabled", "clipboard.start"}));
    EXPECT_EQ(enabled(), (std::set<QString>{"clipboard", "snap"}));

    log->clear();
    registry.setEnabled(false, QStringLiteral("clipboard"), false);
    registry.setEnabled(false, QStringLiteral("snap"), true);  // not running: no stop, still removed
    EXPECT_EQ(*log, QStringList{"clipboard.stop"});
    EXPECT_TRUE(enabled().empty());
    EXPECT_FALSE(registry.isEnabled(QStringLiteral("snap")));

    // An id without a module only edits the set.
    registry.setEnabled(true, QStringLiteral("ghost"), true);
    EXPECT_TRUE(registry.isEnabled(QStringLiteral("ghost")));
    registry.setEnabled(false, QStringLiteral("ghost"), true);
    EXPECT_FALSE(registry.isEnabled(QStringLiteral("ghost")));

    // A failed switch-on is reported once and leaves the id out of the set.
    log->clear();
    storeEnabled({"snap"});
    snap->failStart = SuiteError{QStringLiteral("snap"), 3, QStringLiteral("no display")};
    registry.setEnabled(true, QStringLiteral("snap"), false);
    EXPECT_EQ(*log, QStringList{"snap.start"});
    EXPECT_EQ(errorIDs(errors), QStringList{"snap"});
    EXPECT_EQ(errors.first().at(1).value<SuiteError>(),
              (SuiteError{QStringLiteral("snap"), 3, QStringLiteral("no display")}));
    EXPECT_TRUE(enabled().empty());
}

TEST_F(ModuleRegistryTest, StopAllKeepsTheEnabledSetForTheNextStart)
{
    storeEnabled({"snap", "paint"});
    auto snap = add("snap");
    auto clip = add("clipboard");
    auto paint = add("paint", ModuleKind::satellite);
    registry.startEnabled();
    const auto bytes = storedBytes();
    log->clear();
    registry.stopAll();
    EXPECT_EQ(*log, (QStringList{"snap.stop", "paint.stop"}));
    EXPECT_EQ(storedBytes(), bytes);
    log->clear();
    registry.startEnabled();
    EXPECT_EQ(*log, (QStringList{"snap.start", "paint.start"}));
}
