#pragma once

#include <functional>

#include <QList>
#include <QObject>

#include "QuorvelleCore/Satellites/UpdateInstallBlocker.h"
#include "QuorvelleCore/Satellites/UpdatePreferences.h"

namespace qv::agent {

/// User notices about updates. This build ships no update feed, so no notice can be delivered.
class UpdateNotifier final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    bool isSystemDeliveryPossible() const { return false; }
    /// Becomes the receiver of the desktop's notification clicks; nothing to attach to without delivery.
    void attachToNotificationCenter() {}
    /// Asks the desktop for permission to show notices; none is needed without delivery.
    void requestAuthorization() {}

Q_SIGNALS:
    /// The user clicked an update-available notice.
    void availableClicked();
};

/// The software-update controller. Without a feed and signing key it never starts and never offers a
/// version; it still reads its bindings, so that the agent's wiring is the one a feed would use.
class UpdateController final : public QObject {
    Q_OBJECT

public:
    struct Bindings {
        std::function<UpdatePreferences()> preferences;
        std::function<void(bool)> setInstallAutomatically;
        std::function<QList<UpdateInstallBlocker>()> moduleBlockers;
    };

    explicit UpdateController(Bindings bindings, QObject* parent = nullptr)
        : QObject(parent), m_bindings(std::move(bindings))
    {
    }
    bool isAvailable() const { return false; }
    void start() {}
    /// Takes over the automatic-download choice of the preferences binding; nothing runs that would use it.
    void applyPreferences() {}
    void presentInstallPrompt() {}
    UpdatePreferences preferences() const
    {
        return m_bindings.preferences ? m_bindings.preferences() : UpdatePreferences{};
    }
    /// What holds an install back now.
    QList<UpdateInstallBlocker> moduleBlockers() const
    {
        return m_bindings.moduleBlockers ? m_bindings.moduleBlockers() : QList<UpdateInstallBlocker>{};
    }

private:
    Bindings m_bindings;
};

}  // namespace qv::agent
