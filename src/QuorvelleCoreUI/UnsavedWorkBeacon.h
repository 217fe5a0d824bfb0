#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>

namespace qv {

class KeyValueStore;

/// Announces a document application's unsaved or ongoing work in the shared suite domain
/// ("unsavedWork.<bundle id>" = its pid) while any window is marked modified or the busy test answers
/// true, and removes the entry otherwise and when the application quits. Evaluated each time the event
/// loop is about to wait, written only on a change. One per process; main thread only.
class UnsavedWorkBeacon final : public QObject {
    Q_OBJECT

public:
    using BusyTest = std::function<bool()>;

    /// Does nothing when a beacon already runs or the process has no bundle identifier
    /// (`ApplicationIdentity::processBundleIdentifier`). The store defaults to the shared suite domain.
    static void start(std::shared_ptr<KeyValueStore> store = {}, BusyTest isBusy = {});
    /// Runs one evaluation now instead of at the next pass of the event loop.
    static void evaluateNow();
    /// The application is terminating: the entry goes, whatever the state, and nothing writes it again. Done at
    /// `aboutToQuit`; a quit that ends the process without returning from the event loop calls it first.
    static void withdraw();

    ~UnsavedWorkBeacon() override;

private:
    UnsavedWorkBeacon(QString bundleID, std::shared_ptr<KeyValueStore> store, BusyTest isBusy);
    void evaluate();
    void publish(bool busy);

    const QString m_bundleID;
    const std::shared_ptr<KeyValueStore> m_store;
    const BusyTest m_isBusy;
    std::optional<bool> m_declared;
    bool m_withdrawn = false;
};

}  // namespace qv
