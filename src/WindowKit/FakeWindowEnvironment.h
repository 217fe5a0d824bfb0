#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QLatin1String>
#include <QList>
#include <QSet>

#include "WindowKit/FakeWindowObserver.h"
#include "WindowKit/FakeWindowService.h"
#include "WindowKit/ManualDelayScheduler.h"
#include "WindowKit/NullThumbnails.h"
#include "WindowKit/WindowEventHub.h"
#include "WindowKit/WindowRegistry.h"
#include "WindowKit/WindowRegistryFeeder.h"

namespace qv::windowkit {

/// A whole window layer in memory, for tests of the modules built on it: the fake window service, a
/// fake event source with its hub, the registry and its feeder, all on a manual clock. The user-side
/// operations change the fake windows and send the events the real observer would send for them, so
/// the registry follows as it does on a desktop. Never built by the agent.
class FakeWindowEnvironment final {
public:
    /// Five windows of four applications, added back to front. Listed front to back they are the
    /// browser, the two editor windows, the minimised terminal and the mail window on another Space.
    struct StandardDesktop {
        static constexpr qint32 editorPID = 101;
        static constexpr qint32 browserPID = 102;
        static constexpr qint32 terminalPID = 103;
        static constexpr qint32 mailPID = 104;
        static constexpr QLatin1String editorBundleID{"org.example.editor"};
        static constexpr QLatin1String browserBundleID{"org.example.browser"};
        static constexpr QLatin1String terminalBundleID{"org.example.terminal"};
        static constexpr QLatin1String mailBundleID{"org.example.mail"};

        WindowHandle browser;         ///< "Início", (100, 80) 800 by 600, frontmost
        WindowHandle editorDocument;  ///< "Relatório.txt", the left half of the usable area
        WindowHandle editorNotes;     ///< "Notas.txt", the right part of the usable area
        WindowHandle terminal;        ///< "Terminal", minimised
        WindowHandle mail;            ///< "Caixa de entrada", on another Space
    };

    /// With `thumbnails` absent the feeder refreshes a provider that captures nothing.
    explicit FakeWindowEnvironment(ThumbnailProviding* thumbnails = nullptr);
    ~FakeWindowEnvironment();
    FakeWindowEnvironment(const FakeWindowEnvironment&) = delete;
    FakeWindowEnvironment& operator=(const FakeWindowEnvironment&) = delete;

    FakeWindowService& service() { return m_service; }
    FakeWindowObserver& observer() { return m_observer; }
    WindowEventHub& hub() { return m_hub; }
    WindowRegistry& registry() { return m_registry; }
    WindowRegistryFeeder& feeder() { return *m_feeder; }
    ManualDelayScheduler& scheduler() { return m_scheduler; }

    /// Adds the standard desktop to the service without sending events: call before start() to have it
    /// seeded.
    StandardDesktop addStandardDesktop();

    /// Starts the feeder: the registry is seeded from the service.
    void start();
    /// Moves the manual clock; pending frame and thumbnail refreshes fall due on the way.
    void advance(std::chrono::milliseconds by);

    // What the user does, with the event it causes.

    /// A new window, in front of the others.
    WindowHandle open(const FakeWindowService::NewWindow& window);
    void focus(const WindowHandle& window);
    void move(const WindowHandle& window, const QPointF& by);
    void resize(const WindowHandle& window, const QSizeF& size);
    void retitle(const WindowHandle& window, const QString& title);
    void minimizeByUser(const WindowHandle& window);
    void restoreByUser(const WindowHandle& window);
    void closeByUser(const WindowHandle& window);
    /// Exactly `onCurrentSpace` of the service's windows are on the Space shown now.
    void switchSpace(const QList<WindowHandle>& onCurrentSpace);
    void hideApp(qint32 pid);
    void unhideApp(qint32 pid);
    /// Every window of the process goes away.
    void terminateApp(qint32 pid);
    /// An application comes to the front (absent: one without a bundle identifier).
    void activateApp(const std::optional<QString>& bundleID);

    const QSet<qint32>& hiddenPIDs() const { return m_hiddenPIDs; }
    /// Activation observers currently registered by the feeder.
    qsizetype activationObserverCount() const;

private:
    void send(const WindowEvent& event);

    struct ActivationObservers;

    ManualDelayScheduler m_scheduler;
    FakeWindowService m_service;
    FakeWindowObserver m_observer;
    WindowEventHub m_hub{m_observer};
    WindowRegistry m_registry;
    NullThumbnails m_nullThumbnails;
    QSet<qint32> m_hiddenPIDs;
    std::shared_ptr<ActivationObservers> m_activationObservers;
    std::unique_ptr<WindowRegistryFeeder> m_feeder;  // last: goes first
};

}  // namespace qv::windowkit
