#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <csignal>
#include <pthread.h>

#include "Agent/AboutPane.h"
#include "Agent/AppModel.h"
#include "Agent/GeneralPane.h"
#include "Agent/ModulePane.h"
#include "Agent/OnboardingWindow.h"
#include "Agent/ShortcutRecorder.h"
#include "Agent/ShortcutsPane.h"
#include "AgentFixture.h"
#include "AgentWaits.h"
#include "Common/LogCapture.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/BundleFixture.h"
#include "QuorvelleCore/FakeModule.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Keys/KeyCode.h"
#include "QuorvelleCore/Keys/ShortcutRecorderModel.h"
#include "QuorvelleCore/Modules/OnboardingState.h"
#include "QuorvelleCore/Satellites/BundleVersion.h"
#include "QuorvelleCore/Satellites/FakeSatelliteInstaller.h"
#include "QuorvelleCore/Satellites/SatelliteDescriptor.h"
#include "QuorvelleCore/Settings/RerurPreferences.h"
#include "QuorvelleCoreUI/BundleIcon.h"
#include "QuorvelleCoreUI/ModuleEnableSection.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"
#include "Satellites/ExplorerModule.h"
#include "Satellites/FakeDefaultHandlerRegistrar.h"
#include "Satellites/PaintModule.h"

namespace qv::test {
namespace {

using agent::AppDelegate;

const ModifierCombo kControlOption{ModifierCombo::control, ModifierCombo::option};

QString en(const char* key)
{
    return L::string(QString::fromLatin1(key), QStringLiteral("en"));
}

/// A key press and its release as X delivers them: the X keycode as native scan code.
void press(QObject& target, KeyCode key, Qt::KeyboardModifiers modifiers, int qtKey = Qt::Key_A)
{
    QKeyEvent down(QEvent::KeyPress, qtKey, modifiers, x11Keycode(key), 0, 0, QStringLiteral("a"));
    QCoreApplication::sendEvent(&target, &down);
    QKeyEvent up(QEvent::KeyRelease, qtKey, modifiers, x11Keycode(key), 0, 0, QStringLiteral("a"));
    QCoreApplication::sendEvent(&target, &up);
}

/// The pane tests: the delegate over the in-memory doubles with fake modules, English texts, and each pane
/// built on its own, never shown.
class PreferencesPanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            GTEST_SKIP() << "needs widgets";
    }
    void TearDown() override { L::setPreferredLanguage(std::nullopt); }

    std::shared_ptr<FakeModule> add(const QString& id, ModuleKind kind = ModuleKind::builtIn)
    {
        auto module = std::make_shared<FakeModule>(id, f.log, kind);
        factories.append(moduleFactory(id, module));
        return module;
    }
    /// The delegate over "rerur" as stored with `enabled` in English, then changed by `adjust`.
    AppDelegate& launch(const std::set<QString>& enabled, const std::function<void(RerurPreferences&)>& adjust = {})
    {
        f.storeEnabled(enabled);
        if (adjust) {
            RerurPreferences preferences = stored();
            adjust(preferences);
            store(preferences);
        }
        auto& delegate = f.build(factories);
        delegate.applicationDidFinishLaunching();
        return delegate;
    }
    RerurPreferences stored() { return f.writer().load(RerurPreferences::key, RerurPreferences{}); }
    void store(const RerurPreferences& preferences)
    {
        ASSERT_TRUE(f.writer().save(preferences, RerurPreferences::key));
    }

    AgentFixture f;
    QList<agent::BuiltInModule> factories;
};

template <class T = QWidget>
T* find(const QWidget& root, const QString& name)
{
    return root.findChild<T*>(name);
}

// MARK: General

// One section per kind that has modules, in registration order, the switches following the enabled set; the
// hot-key error heads the built-in section only.
TEST_F(PreferencesPanesTest, GeneralShowsASectionPerKindWithModules)
{
    struct Case {
        const char* name;
        QStringList builtIn;
        QStringList satellites;
    };
    const Case cases[] = {
        {"both kinds", {"clipboard", "snap"}, {"notes", "paint"}},
        {"built-in modules only", {"snap"}, {}},
        {"document applications only", {}, {"paint"}},
        {"no modules", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentFixture fixture;
        QList<agent::BuiltInModule> modules;
        for (const QString& id : c.builtIn + c.satellites)
            modules.append(moduleFactory(
                id, std::make_shared<FakeModule>(
                        id, fixture.log, c.builtIn.contains(id) ? ModuleKind::builtIn : ModuleKind::satellite)));
        fixture.storeEnabled({QStringLiteral("snap"), QStringLiteral("paint")});
        auto& delegate = fixture.build(modules);
        delegate.applicationDidFinishLaunching();
        delegate.model().setHotkeyError(QStringLiteral("a hot key failed"));
        agent::GeneralPane pane(delegate);

        for (const auto& [kind, ids] :
             {std::pair{QStringLiteral("builtIn"), c.builtIn}, std::pair{QStringLiteral("satellite"), c.satellites}}) {
            SCOPED_TRACE(kind.toStdString());
            auto* section = find<QGroupBox>(pane, QStringLiteral("prefs.general.section.") + kind);
            ASSERT_EQ(section != nullptr, !ids.isEmpty());
            if (!section)
                continue;
            QStringList switches;
            for (const QCheckBox* box : section->findChildren<QCheckBox*>()) {
                switches << box->objectName();
                EXPECT_EQ(box->isChecked(),
                          box->objectName().endsWith(u"snap") || box->objectName().endsWith(u"paint"));
            }
            QStringList expected;
            for (const QString& id : ids)
                expected << QStringLiteral("prefs.general.module.") + id;
            EXPECT_EQ(switches, expected);
        }
        auto* error = find<QLabel>(pane, QStringLiteral("prefs.general.hotkeyError"));
        ASSERT_EQ(error != nullptr, !c.builtIn.isEmpty());
        if (error) {
            EXPECT_EQ(error->text(), QStringLiteral("a hot key failed"));
        }
    }
}

// Each module row tells which of its settings are applied now, in the model's order; revert is possible only
// while something is applied.
TEST_F(PreferencesPanesTest, GeneralShowsTheAppliedSystemChanges)
{
    auto setting = [](const char* id) {
        return SystemSetting{QString::fromLatin1(id),
                             QStringLiteral("test.domain"),
                             {},
                             QStringLiteral("test.setting.") + QString::fromLatin1(id),
                             std::nullopt};
    };
    auto snap = add(QStringLiteral("snap"));
    add(QStringLiteral("clipboard"));
    for (const char* id : {"tiling", "edges"})
        snap->onboarding.append(OnboardingItem(QString::fromLatin1(id), QStringLiteral("snap"),
                                               onboardingkind::SystemSettingChange{setting(id)}, {}, {}, false));
    snap->onboarding.append(
        OnboardingItem(QStringLiteral("note"), QStringLiteral("snap"), onboardingkind::Notice{}, {}, {}, false));
    auto& delegate = launch({QStringLiteral("snap")});
    agent::GeneralPane pane(delegate);

    const QString none = en("prefs.general.systemChanges") + QStringLiteral(": ") + en("prefs.general.noSystemChanges");
    struct Case {
        const char* name;
        QList<SystemSetting> applied;
        QString snap;
    };
    const Case cases[] = {
        {"nothing applied", {}, none},
        {"another module's setting only", {setting("other")}, none},
        {"two applied, in the model's order",
         {setting("edges"), setting("other"), setting("tiling")},
         en("prefs.general.systemChanges") + QStringLiteral(": test.setting.edges, test.setting.tiling")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.model().setAppliedSystemSettings(c.applied);
        EXPECT_EQ(find<QLabel>(pane, QStringLiteral("prefs.general.systemChanges.snap"))->text(), c.snap);
        EXPECT_EQ(find<QLabel>(pane, QStringLiteral("prefs.general.systemChanges.clipboard"))->text(), none);
        EXPECT_EQ(find<QPushButton>(pane, QStringLiteral("prefs.general.revertSystem"))->isEnabled(),
                  !c.applied.isEmpty());
    }
}

// Under the Mac style the twin rule cannot be chosen but still shows; choosing the Windows style writes the
// primary key alone and frees the rule as it was.
TEST_F(PreferencesPanesTest, GeneralTwinRuleFollowsTheStyle)
{
    auto& delegate = launch({QStringLiteral("snap")}, [](RerurPreferences& mac) {
        mac.primaryModifier = ModifierCombo::command;
        mac.sharedTwins = TwinRule::commandEverywhere;
    });
    agent::GeneralPane pane(delegate);

    auto* twins = find<QComboBox>(pane, QStringLiteral("prefs.general.twinRule"));
    auto* style = find<QComboBox>(pane, QStringLiteral("prefs.general.shortcutStyle"));
    ASSERT_NE(twins, nullptr);
    ASSERT_NE(style, nullptr);
    EXPECT_FALSE(twins->isEnabled());
    EXPECT_EQ(twins->currentText(), en("prefs.general.twinRule.commandEverywhere"));
    EXPECT_EQ(style->currentText(), en("prefs.general.shortcutStyle.mac"));

    style->setCurrentIndex(0);
    EXPECT_EQ(stored().primaryModifier, ModifierCombo::control);
    EXPECT_EQ(stored().sharedTwins, TwinRule::commandEverywhere);
    twins = find<QComboBox>(pane, QStringLiteral("prefs.general.twinRule"));
    EXPECT_TRUE(twins->isEnabled());
    EXPECT_EQ(twins->currentText(), en("prefs.general.twinRule.commandEverywhere"));
}

// Per application, each document application shows its stored policy or the fallback, and a change writes that
// application's entry only.
TEST_F(PreferencesPanesTest, GeneralPerApplicationPolicies)
{
    auto& delegate = launch({QStringLiteral("snap")}, [](RerurPreferences& p) {
        p.shortcutScope = ShortcutScope::perApp;
        p.perApp.insert(QStringLiteral("notes"), ShortcutPolicy{ModifierCombo::command, TwinRule::commandEverywhere});
    });
    const RerurPreferences preferences = stored();
    agent::GeneralPane pane(delegate);

    EXPECT_EQ(find(pane, QStringLiteral("prefs.general.shortcutStyle")), nullptr);
    struct Row {
        const char* id;
        const char* style;
        const char* twins;
        bool twinsEnabled;
    };
    const Row rows[] = {
        {"explorer", "prefs.general.shortcutStyle.windows", "prefs.general.twinRule.commandEverywhere", true},
        {"notes", "prefs.general.shortcutStyle.mac", "prefs.general.twinRule.commandEverywhere", false},
        {"paint", "prefs.general.shortcutStyle.windows", "prefs.general.twinRule.universalFive", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const QString prefix = QStringLiteral("prefs.general.") + QString::fromLatin1(row.id);
        auto* style = find<QComboBox>(pane, prefix + QStringLiteral(".shortcutStyle"));
        auto* twins = find<QComboBox>(pane, prefix + QStringLiteral(".twinRule"));
        ASSERT_NE(style, nullptr);
        ASSERT_NE(twins, nullptr);
        EXPECT_EQ(style->currentText(), en(row.style));
        EXPECT_EQ(twins->currentText(), en(row.twins));
        EXPECT_EQ(twins->isEnabled(), row.twinsEnabled);
    }

    find<QComboBox>(pane, QStringLiteral("prefs.general.paint.shortcutStyle"))->setCurrentIndex(1);
    RerurPreferences expected = preferences;
    expected.perApp.insert(QStringLiteral("paint"), ShortcutPolicy{ModifierCombo::command, TwinRule::universalFive});
    EXPECT_EQ(stored(), expected.validated());
}

// A third stored language shows as the system's; choosing the system's passes no identifier on.
TEST_F(PreferencesPanesTest, GeneralLanguagePicker)
{
    auto& delegate = launch({QStringLiteral("snap")}, [](RerurPreferences& p) { p.language = QStringLiteral("de"); });
    agent::GeneralPane pane(delegate);
    EXPECT_EQ(find<QComboBox>(pane, QStringLiteral("prefs.general.language"))->currentIndex(), 0);

    find<QComboBox>(pane, QStringLiteral("prefs.general.language"))->setCurrentIndex(2);
    EXPECT_EQ(stored().language, std::optional<QString>(QStringLiteral("en")));
    find<QComboBox>(pane, QStringLiteral("prefs.general.language"))->setCurrentIndex(0);
    EXPECT_EQ(stored().language, std::nullopt);
    EXPECT_EQ(delegate.model().preferences().language, std::nullopt);
}

// Reopening setup shows onboarding over every item, in review mode.
TEST_F(PreferencesPanesTest, GeneralReopensSetupForReview)
{
    auto& delegate = launch({QStringLiteral("snap")});
    agent::GeneralPane pane(delegate);
    ASSERT_EQ(delegate.onboardingWindow(), nullptr);
    find<QPushButton>(pane, QStringLiteral("prefs.general.reopenSetup"))->click();
    ASSERT_NE(delegate.onboardingWindow(), nullptr);
    EXPECT_TRUE(delegate.onboardingWindow()->isReopened());
    EXPECT_EQ(delegate.onboardingWindow()->state().mode, OnboardingState::Mode::review);
    EXPECT_EQ(delegate.onboardingWindow()->state().items, delegate.allOnboardingItems());
    delegate.onboardingWindow()->close();
}

// A write the store refuses shows the store's reason at the top, and the picker shows the stored value again.
TEST_F(PreferencesPanesTest, GeneralShowsAFailedSave)
{
    f.storeEnabled({QStringLiteral("snap")});
    f.settingsStore = std::make_shared<RefusingStore>(f.store);
    auto& delegate = launch({QStringLiteral("snap")});
    agent::GeneralPane pane(delegate);
    EXPECT_EQ(find(pane, QStringLiteral("prefs.general.saveError")), nullptr);

    LogCapture log;
    find<QComboBox>(pane, QStringLiteral("prefs.general.presence"))->setCurrentIndex(1);
    const auto reason = delegate.storePreferences([](RerurPreferences&) {});
    ASSERT_FALSE(reason);
    auto* error = find<QLabel>(pane, QStringLiteral("prefs.general.saveError"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), en("prefs.general.saveError").arg(reason.error()));
    EXPECT_EQ(find<QComboBox>(pane, QStringLiteral("prefs.general.presence"))->currentText(),
              en("prefs.general.presence.menuBar"));
    EXPECT_EQ(stored().presence, RerurPresence::menuBar);
}

// A permission granted while the pane is open shows once the agent is active again. No Linux settings program has
// a page for either permission: no row offers a button that would open one.
TEST_F(PreferencesPanesTest, GeneralPermissionRows)
{
    f.windows.service().setTrusted(false);
    auto& delegate = launch({QStringLiteral("snap")});
    agent::GeneralPane pane(delegate);
    auto text = [&pane] {
        return find<QLabel>(pane, QStringLiteral("prefs.general.permission.accessibility"))->text();
    };
    EXPECT_NE(text(), en("prefs.general.permission.granted"));

    f.windows.service().setTrusted(true);
    EXPECT_NE(text(), en("prefs.general.permission.granted"));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(text(), en("prefs.general.permission.granted"));

    for (const char* row : {"screenRecording", "accessibility"}) {
        SCOPED_TRACE(row);
        EXPECT_NE(find(pane, QStringLiteral("prefs.general.permissionRow.") + QLatin1String(row)), nullptr);
        EXPECT_EQ(find<QPushButton>(pane, QStringLiteral("prefs.general.openSettings.") + QLatin1String(row)), nullptr);
    }
}

// MARK: module pane

// A built-in module: its title, no icon, no Dock switch. A document application: its symbol, then the icon of
// its bundle, and a Dock switch. The module's own pane gets the switches through its context.
TEST_F(PreferencesPanesTest, ModulePaneFramesTheModulesPane)
{
    const QTemporaryDir dir;
    f.satelliteLocations = locationsIn(dir.path());
    const QString bundle = f.satelliteLocations->embeddedPath(SatelliteDescriptor::notes());
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/Resources")));
    ASSERT_TRUE(image.save(bundle + QStringLiteral("/Contents/Resources/AppIcon.png")));

    std::optional<ModulePaneContext> handed;
    for (const auto& [id, kind] : {std::pair{QStringLiteral("snap"), ModuleKind::builtIn},
                                   std::pair{QStringLiteral("notes"), ModuleKind::satellite}}) {
        add(id, kind)->pane = [&handed](const ModulePaneContext& context, QWidget* parent) {
            handed = context;
            return new ModuleEnableSection(context.enableControls, parent);
        };
    }
    auto& delegate = launch({QStringLiteral("snap"), QStringLiteral("notes")});

    agent::ModulePane snap(delegate, QStringLiteral("snap"), {});
    ASSERT_NE(find(snap, QStringLiteral("prefs.module.title.snap")), nullptr);
    EXPECT_EQ(find(snap, QStringLiteral("prefs.module.icon.snap")), nullptr);
    EXPECT_EQ(find<QLabel>(snap, QStringLiteral("prefs.module.name.snap"))->text(), en("module.snap.name"));
    ASSERT_NE(find<QCheckBox>(snap, QStringLiteral("prefs.general.moduleEnabled.snap")), nullptr);
    EXPECT_TRUE(find<QCheckBox>(snap, QStringLiteral("prefs.general.moduleEnabled.snap"))->isChecked());
    EXPECT_EQ(find(snap, QStringLiteral("prefs.module.keepInDock.snap")), nullptr);
    ASSERT_TRUE(handed && handed->enableControls);
    EXPECT_FALSE(handed->enableControls->keepInDock);

    int shownGeneral = 0;
    agent::ModulePane notes(delegate, QStringLiteral("notes"), ShowGeneralPreferencesAction{[&] { ++shownGeneral; }});
    ASSERT_TRUE(handed && handed->enableControls && handed->enableControls->keepInDock);
    handed->showGeneralPreferences();
    EXPECT_EQ(shownGeneral, 1);
    EXPECT_NE(find(notes, QStringLiteral("prefs.module.keepInDock.notes")), nullptr);
    auto* icon = find<QLabel>(notes, QStringLiteral("prefs.module.icon.notes"));
    ASSERT_NE(icon, nullptr);
    const QImage bundleIcon = BundleIcon::of(bundle)->pixmap(QSize(28, 28)).toImage();
    EXPECT_NE(icon->pixmap().toImage(), bundleIcon);
    EXPECT_TRUE(waitFor([&] { return icon->pixmap().toImage() == bundleIcon; }));
}

// A document application whose install failed says so in red under its title until it is switched on again;
// a built-in module has no such line.
TEST_F(PreferencesPanesTest, ModulePaneShowsASatellitesFailureUntilItIsSwitchedOnAgain)
{
    auto installer = std::make_shared<FakeSatelliteInstaller>();
    installer->installError =
        SatelliteInstallError{SatelliteInstallError::Kind::installFailed, QStringLiteral("Quorvelle Paint")};
    std::shared_ptr<satellites::PaintModule> paint;
    factories.append({QStringLiteral("paint"), [&](const agent::ModuleServices& services) -> std::shared_ptr<Module> {
                          paint = std::make_shared<satellites::PaintModule>(
                              installer, std::make_shared<satellites::FakeDefaultHandlerRegistrar>(),
                              services.settings);
                          return paint;
                      }});
    add(QStringLiteral("snap"));
    LogCapture log;
    auto& delegate = launch({QStringLiteral("paint"), QStringLiteral("snap")});
    ASSERT_TRUE(paint && paint->isRunning());

    agent::ModulePane pane(delegate, QStringLiteral("paint"), {});
    auto* line = find<QLabel>(pane, QStringLiteral("prefs.module.error.paint"));
    ASSERT_NE(line, nullptr);
    const QString expected = en("prefs.module.error.installFailed").arg(QStringLiteral("Quorvelle Paint"));
    EXPECT_TRUE(waitFor([&] { return line->text() == expected; }));
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->accessibleName(), expected);

    installer->installError.reset();
    paint->userDisabled();
    ASSERT_TRUE(paint->userEnabled());
    EXPECT_TRUE(line->isHidden());
    EXPECT_TRUE(line->text().isEmpty());

    agent::ModulePane snap(delegate, QStringLiteral("snap"), {});
    EXPECT_EQ(find(snap, QStringLiteral("prefs.module.error.snap")), nullptr);
}

// MARK: about pane

// A document application that fails to switch on says why under the general page's switch the user clicked, whose
// module page cannot be opened while it is off: the explorer's switch springs back. Switched on again, the line goes.
TEST_F(PreferencesPanesTest, GeneralPageShowsASatellitesFailureUnderItsSwitch)
{
    auto installer = std::make_shared<FakeSatelliteInstaller>();
    installer->openError =
        SatelliteInstallError{SatelliteInstallError::Kind::launchFailed, QStringLiteral("Quorvelle Explorer")};
    factories.append(
        {QStringLiteral("explorer"), [&](const agent::ModuleServices& services) -> std::shared_ptr<Module> {
             return std::make_shared<satellites::ExplorerModule>(installer, services.settings, nullptr, nullptr);
         }});
    add(QStringLiteral("snap"));
    auto& delegate = launch({QStringLiteral("snap")});
    agent::GeneralPane pane(delegate);
    // The page is built again on every change of the preferences: each look finds the current line.
    const auto line = [&pane] { return find<QLabel>(pane, QStringLiteral("prefs.general.moduleError.explorer")); };
    ASSERT_NE(line(), nullptr);
    EXPECT_TRUE(line()->isHidden());

    LogCapture log;
    delegate.setModuleEnabled(true, QStringLiteral("explorer"));
    const QString expected = en("prefs.module.error.launchFailed").arg(QStringLiteral("Quorvelle Explorer"));
    EXPECT_TRUE(waitFor([&] { return line() && line()->text() == expected && !line()->isHidden(); }));
    EXPECT_EQ(line()->accessibleName(), expected);
    auto* box = find<QCheckBox>(pane, QStringLiteral("prefs.general.module.explorer"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(delegate.model().preferences().enabledModuleIDs.contains(QStringLiteral("explorer")));
    EXPECT_EQ(log.messages(QStringLiteral("app.quorvelle.satellites")).size(), 1);

    installer->openError.reset();
    delegate.setModuleEnabled(true, QStringLiteral("explorer"));
    EXPECT_TRUE(waitFor([&] { return line() && line()->isHidden(); }));
    EXPECT_FALSE(find(pane, QStringLiteral("prefs.general.moduleError.snap")));
}

// The version without bundle information is the fallback; every text follows the interface language at once.
TEST_F(PreferencesPanesTest, AboutPaneFollowsTheLanguage)
{
    auto& delegate = launch({QStringLiteral("snap")});
    agent::AboutPane pane(delegate);
    ASSERT_EQ(BundleVersion::current(), BundleVersion::resolve(std::nullopt));
    for (const QString& language : {QStringLiteral("pt-BR"), QStringLiteral("en")}) {
        SCOPED_TRACE(language.toStdString());
        ASSERT_TRUE(delegate.applyLanguage(language));
        auto in = [&language](const char* key) { return L::string(QString::fromLatin1(key), language); };
        EXPECT_EQ(find<QLabel>(pane, QStringLiteral("prefs.about.name"))->text(), in("app.name"));
        EXPECT_EQ(find<QLabel>(pane, QStringLiteral("prefs.about.version"))->text(),
                  in("prefs.about.version").arg(appVersion + QStringLiteral(" (dev)")));
        EXPECT_EQ(find<QLabel>(pane, QStringLiteral("prefs.about.tagline"))->text(), in("prefs.about.tagline"));
        EXPECT_EQ(find<QLabel>(pane, QStringLiteral("prefs.about.website"))->text(), in("prefs.about.website") + u':');
    }
    EXPECT_TRUE(
        find<QLabel>(pane, QStringLiteral("prefs.about.link"))->text().contains(agent::AboutPane::website().host()));
}

// The link starts the desktop's opener as a child that blocks no signal, even when the agent blocks its
// termination signals: the browser must still end at logout.
TEST_F(PreferencesPanesTest, AboutLinkOpensThroughAChildThatBlocksNoSignal)
{
    auto& delegate = launch({QStringLiteral("snap")});
    agent::AboutPane pane(delegate);
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("opened"));
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n{ printf '%s\\n' \"$1\"; grep '^SigBlk:' /proc/self/status; } > \"" + record.toUtf8()
                 + ".part\" && mv \"" + record.toUtf8() + ".part\" \"" + record.toUtf8() + "\"\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", qv::FileNameCodec::encode(bin.path()) + ':' + path);
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);

    auto* link = find<QLabel>(pane, QStringLiteral("prefs.about.link"));
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->openExternalLinks());
    Q_EMIT link->linkActivated(agent::AboutPane::website().toString());
    const bool opened = waitFor([&] { return QFile::exists(record); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    qputenv("PATH", path);
    ASSERT_TRUE(opened);
    QFile result(record);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(),
              agent::AboutPane::website().toString(QUrl::FullyEncoded).toUtf8() + "\nSigBlk:\t0000000000000000\n");
}

// MARK: shortcuts pane

// Without claims of enabled modules only the empty text shows; otherwise one row per claim of each enabled
// module, in registration and claim order.
TEST_F(PreferencesPanesTest, ShortcutsListTheEnabledModulesClaims)
{
    auto clipboard = add(QStringLiteral("clipboard"));
    auto snap = add(QStringLiteral("snap"));
    auto paint = add(QStringLiteral("paint"), ModuleKind::satellite);
    auto& delegate = launch({QStringLiteral("clipboard"), QStringLiteral("paint")});
    {
        agent::ShortcutsPane pane(delegate);
        EXPECT_NE(find(pane, QStringLiteral("prefs.shortcuts.empty")), nullptr);
        EXPECT_EQ(find(pane, QStringLiteral("prefs.shortcuts.rows")), nullptr);
    }
    snap->claims = {HotkeyClaim(QStringLiteral("snap"), QStringLiteral("left"), {KeyCode::j, kControlOption})};
    paint->claims = {HotkeyClaim(QStringLiteral("paint"), QStringLiteral("open"), {KeyCode::p, kControlOption})};
    clipboard->claims = {
        HotkeyClaim(QStringLiteral("clipboard"), QStringLiteral("show"), {KeyCode::v, kControlOption}),
        HotkeyClaim(QStringLiteral("clipboard"), QStringLiteral("clear"), {KeyCode::c, kControlOption}),
    };
    agent::ShortcutsPane pane(delegate);
    EXPECT_EQ(find(pane, QStringLiteral("prefs.shortcuts.empty")), nullptr);
    QStringList rows;
    for (const QWidget* row : find(pane, QStringLiteral("prefs.shortcuts.rows"))->findChildren<QWidget*>())
        if (row->objectName().startsWith(u"prefs.shortcuts.row."))
            rows << row->objectName();
    EXPECT_EQ(rows, (QStringList{"prefs.shortcuts.row.clipboard.show", "prefs.shortcuts.row.clipboard.clear",
                                 "prefs.shortcuts.row.paint.open"}));
    auto* button = find<QPushButton>(pane, QStringLiteral("prefs.shortcuts.record.clipboard.show"));
    EXPECT_EQ(button->text(), (HotkeyBinding{KeyCode::v, kControlOption}.displayName()));
    EXPECT_EQ(button->accessibleName(), en("prefs.shortcuts.recordFor").arg(QStringLiteral("clipboard.hotkey.show")));
    EXPECT_EQ(find<QLabel>(pane, QStringLiteral("prefs.shortcuts.module.clipboard.show"))->text(),
              en("module.clipboard.name"));
}

// The recorder's judgement of one press at a time, with what it shows and whether it goes on recording.
TEST_F(PreferencesPanesTest, RecorderJudgesEachPress)
{
    auto clipboard = add(QStringLiteral("clipboard"));
    auto snap = add(QStringLiteral("snap"));
    const HotkeyBinding current{KeyCode::v, kControlOption};
    const HotkeyBinding snapsKey{KeyCode::j, kControlOption};
    clipboard->claims = {HotkeyClaim(QStringLiteral("clipboard"), QStringLiteral("show"), current)};
    snap->claims = {HotkeyClaim(QStringLiteral("snap"), QStringLiteral("left"), snapsKey)};
    auto& delegate = launch({QStringLiteral("clipboard")});
    agent::ShortcutsPane pane(delegate);
    QLineEdit elsewhere;
    const HotkeyBinding reserved = *ShortcutRecorderModel::reserved().begin();
    auto qtModifiers = [](ModifierCombo m) {
        Qt::KeyboardModifiers out;
        if (m.contains(ModifierCombo::control))
            out |= Qt::ControlModifier;
        if (m.contains(ModifierCombo::option))
            out |= Qt::AltModifier;
        if (m.contains(ModifierCombo::shift))
            out |= Qt::ShiftModifier;
        if (m.contains(ModifierCombo::command))
            out |= Qt::MetaModifier;
        return out;
    };

    struct Case {
        const char* name;
        std::optional<KeyCode> key;  ///< none: a key outside the key table
        ModifierCombo modifiers;
        bool recording;
        QString message;
        qint64 hotkeysVersion;
    };
    const Case cases[] = {
        {"Escape ends recording unchanged", KeyCode::escape, {}, false, {}, 0},
        {"an unknown key ends it", std::nullopt, kControlOption, false, en("prefs.shortcuts.reserved"), 0},
        {"no modifier goes on recording", KeyCode::a, {}, true, en("prefs.shortcuts.noModifier"), 0},
        {"a reserved combination goes on recording", reserved.key, reserved.modifiers, true,
         en("prefs.shortcuts.reserved"), 0},
        {"a disabled module's claim is a conflict", snapsKey.key, snapsKey.modifiers, false,
         en("prefs.shortcuts.conflict").arg(en("module.snap.name")), 0},
        {"the current binding is accepted", current.key, current.modifiers, false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = find<QPushButton>(pane, QStringLiteral("prefs.shortcuts.record.clipboard.show"));
        auto* recorder = find<agent::ShortcutRecorder>(pane, QStringLiteral("prefs.shortcuts.recorder.clipboard.show"));
        ASSERT_NE(recorder, nullptr);
        const qint64 before = delegate.model().hotkeysVersion();
        button->click();
        ASSERT_TRUE(recorder->isRecording());
        EXPECT_EQ(button->text(), en("prefs.shortcuts.recording"));
        if (c.key) {
            press(elsewhere, *c.key, qtModifiers(c.modifiers));
        } else {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, qtModifiers(c.modifiers), 255, 0, 0);
            QCoreApplication::sendEvent(&elsewhere, &down);
        }
        EXPECT_TRUE(elsewhere.text().isEmpty()) << "no key reaches another control";
        EXPECT_EQ(delegate.model().hotkeysVersion() - before, c.hotkeysVersion);
        if (c.hotkeysVersion > 0) {
            EXPECT_EQ(f.log->filter(QStringLiteral("clipboard.setHotkey")),
                      QStringList{QStringLiteral("clipboard.setHotkey show")});
            continue;
        }
        auto* message = find<QLabel>(pane, QStringLiteral("prefs.shortcuts.message.clipboard.show"));
        EXPECT_EQ(recorder->isRecording(), c.recording);
        EXPECT_EQ(message->text(), c.message);
        EXPECT_EQ(message->isVisibleTo(recorder), !c.message.isEmpty());
        if (!c.recording) {
            EXPECT_EQ(button->text(), current.displayName());
        }
        recorder->stop();
    }
    press(elsewhere, KeyCode::a, {});
    EXPECT_EQ(elsewhere.text(), QStringLiteral("a")) << "keys flow again once recording stopped";
}

// A re-binding the coordinator refuses brings the module's own binding back with the refusal; one whose hot key
// the system refuses shows the model's hot-key error above the rows.
TEST_F(PreferencesPanesTest, RecorderShowsTheBindingInForce)
{
    auto clipboard = add(QStringLiteral("clipboard"));
    auto snap = add(QStringLiteral("snap"));
    const HotkeyBinding shown{KeyCode::v, kControlOption};
    const HotkeyBinding actual{KeyCode::b, kControlOption};
    clipboard->claims = {HotkeyClaim(QStringLiteral("clipboard"), QStringLiteral("show"), shown)};
    auto& delegate = launch({QStringLiteral("clipboard")});
    agent::ShortcutsPane pane(delegate);
    QLineEdit elsewhere;

    // Since the rows were built the module moved on and another module took the binding the row shows.
    clipboard->claims[0].binding = actual;
    snap->claims = {HotkeyClaim(QStringLiteral("snap"), QStringLiteral("left"), shown)};
    find<QPushButton>(pane, QStringLiteral("prefs.shortcuts.record.clipboard.show"))->click();
    press(elsewhere, shown.key, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(delegate.model().hotkeysVersion(), 0);
    EXPECT_EQ(find<QPushButton>(pane, QStringLiteral("prefs.shortcuts.record.clipboard.show"))->text(),
              actual.displayName());
    EXPECT_EQ(find<QLabel>(pane, QStringLiteral("prefs.shortcuts.message.clipboard.show"))->text(),
              en("prefs.shortcuts.conflict").arg(en("module.snap.name")));
    EXPECT_EQ(find(pane, QStringLiteral("prefs.shortcuts.hotkeyError")), nullptr);

    LogCapture log;
    f.hotkeys->failNextRegistration(10);
    find<QPushButton>(pane, QStringLiteral("prefs.shortcuts.record.clipboard.show"))->click();
    press(elsewhere, KeyCode::k, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(delegate.model().hotkeysVersion(), 1);
    auto* error = find<QLabel>(pane, QStringLiteral("prefs.shortcuts.hotkeyError"));
    ASSERT_NE(error, nullptr);
    ASSERT_TRUE(delegate.model().hotkeyError());
    EXPECT_EQ(error->text(), *delegate.model().hotkeyError());
}

}  // namespace
}  // namespace qv::test
