#pragma once

#include <QObject>

#include "WindowKit/WindowRegistryFeeder.h"

namespace qv::windowkit {

class X11WindowService;

/// Application activations on X11: an activation is a change of the process that owns _NET_ACTIVE_WINDOW. Each
/// subscriber hears of the changes after it subscribed, with the bundle identifier of the application now active.
/// Feeds `WindowRegistryFeeder` (`source()`). Main thread only; the service must outlive the subscriptions.
class X11ActivationSource final : public QObject {
    Q_OBJECT

public:
    explicit X11ActivationSource(X11WindowService& service, QObject* parent = nullptr);

    qv::Subscription subscribe(WindowRegistryFeeder::ActivationHandler handler);
    /// For `WindowRegistryFeeder`; this object must outlive the feeder.
    WindowRegistryFeeder::ActivationSource source();

private:
    /// The pid owning the active window (0 for none or unknown) and its bundle identifier.
    std::pair<qint32, std::optional<QString>> activeApplication();

    X11WindowService& m_service;
};

}  // namespace qv::windowkit
