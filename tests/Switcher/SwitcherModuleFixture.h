#pragma once

#include <memory>

#include <QCoreApplication>
#include <QFuture>
#include <QImage>
#include <QPromise>

#include <gtest/gtest.h>

#include "Common/HeldThumbnails.h"
#include "QuorvelleCore/Bus/LocalNotificationCenter.h"
#include "QuorvelleCore/Settings/InMemoryStore.h"
#include "QuorvelleCore/Settings/PreferencesChanged.h"
#include "QuorvelleCore/Settings/SettingsStore.h"
#include "Switcher/FakeHotkeyCapture.h"
#include "Switcher/FakeSwitcherPanel.h"
#include "Switcher/SwitcherModule.h"
#include "WindowKit/FakeWindowEnvironment.h"
#include "WindowKit/GroupProviderRegistry.h"
#include "WindowKit/RegisteredWindow.h"
#include "WindowKit/WindowInfo.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKitThumbnails/ThumbnailCache.h"
#include "WindowKitThumbnails/ThumbnailImageProviding.h"

namespace qv::switcher::test {

using namespace std::chrono_literals;
using windowkit::WindowHandle;
using Desktop = windowkit::FakeWindowEnvironment::StandardDesktop;

using qv::test::drainEvents;
using qv::test::filled;
using qv::test::HeldThumbnails;

/// A capture whose start can be made to fail.
class FlakyCapture final : public HotkeyCapturing {
public:
    bool failStart = false;
    int startCount = 0;
    [[nodiscard]] Expected<void, EventTapError> start(const QList<SwitcherBinding>&) override
    {
        ++startCount;
        if (failStart)
            return Unexpected(EventTapError::tapCreationFailed);
        return {};
    }
    void endSession() override {}
    void stop() override { disconnectReceivers(); }
};

class SwitcherModuleTest : public ::testing::Test {
protected:
    SwitcherModuleTest()
        : m_store(std::make_shared<InMemoryStore>()),
          m_settings(m_store, PreferencesChanged::notificationName,
                     SignedChannel::fixed(std::nullopt, std::make_shared<LocalNotificationCenter>())),
          m_cache(30, 3600, 100, windowkit::ThumbnailCache::defaultMaxBytes)
    {
        m_desktop = m_env.addStandardDesktop();
        m_env.start();
        standardize();
    }

    /// The fake service reports no subroles, and the switcher lists only standard windows: the registry is seeded
    /// again with every window of the service marked standard.
    void standardize()
    {
        QList<windowkit::WindowInfo> listing = m_env.service().windows();
        for (windowkit::WindowInfo& info : listing)
            info.subrole = QString(windowkit::RegisteredWindow::standardWindowSubrole);
        m_env.registry().seed(listing, QSet<qint32>(), QSet<qint32>());
    }

    void makeModule(std::chrono::milliseconds delay = 150ms, std::unique_ptr<HotkeyCapturing> capture = nullptr)
    {
        if (!capture) {
            auto fake = std::make_unique<FakeHotkeyCapture>();
            m_capture = fake.get();
            capture = std::move(fake);
        }
        SwitcherModule::Callbacks callbacks;
        callbacks.panelFactory = [this] {
            auto panel = std::make_unique<FakeSwitcherPanel>();
            m_panel = panel.get();
            ++m_panelsMade;
            return panel;
        };
        callbacks.activateApplication = [this](qint32 pid) { m_activatedPIDs.append(pid); };
        callbacks.activateBundle = [this](const QString& id) { m_activatedBundles.append(id); };
        callbacks.notifyTimeout = [this](const QString&, const QString& body) { m_alerts.append(body); };
        callbacks.confirmForceTerminate = [this](const QString&, ui::ForceTerminateConfirmation::Completion done) {
            ++m_confirmations;
            done(m_confirmAnswer);
        };
        callbacks.clock = m_env.scheduler().clock();
        callbacks.screenUnderCursor = [] { return std::optional<QRectF>(QRectF(0, 0, 1920, 1080)); };
        m_module = std::make_unique<SwitcherModule>(SwitcherModule::Services{m_settings, m_env.service(), m_env.hub(),
                                                                             m_env.registry(), m_thumbnails, m_cache,
                                                                             m_groups, &m_env.scheduler()},
                                                    std::move(capture), std::move(callbacks), delay);
        QObject::connect(m_module.get(), &Module::disableRequested, [this] { ++m_disableRequests; });
    }

    SwitcherSettings stored() const { return m_settings.load(SwitcherSettings::key(), SwitcherSettings{}); }
    void store(const SwitcherSettings& settings) { ASSERT_TRUE(m_settings.save(settings, SwitcherSettings::key())); }

    static SwitcherBinding windowsBinding() { return HotkeyCapture::defaultBindings()[0]; }
    static SwitcherBinding applicationsBinding() { return HotkeyCapture::defaultBindings()[2]; }

    windowkit::FakeWindowEnvironment m_env;
    Desktop m_desktop;
    std::shared_ptr<InMemoryStore> m_store;
    SettingsStore m_settings;
    windowkit::ThumbnailCache m_cache;
    HeldThumbnails m_thumbnails;
    windowkit::GroupProviderRegistry m_groups;
    FakeHotkeyCapture* m_capture = nullptr;
    FakeSwitcherPanel* m_panel = nullptr;
    int m_panelsMade = 0;
    QList<qint32> m_activatedPIDs;
    QStringList m_activatedBundles;
    QStringList m_alerts;
    int m_confirmations = 0;
    bool m_confirmAnswer = false;
    int m_disableRequests = 0;
    std::unique_ptr<SwitcherModule> m_module;
};

}  // namespace qv::switcher::test
