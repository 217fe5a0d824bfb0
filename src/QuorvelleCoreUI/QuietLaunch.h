#pragma once

#include <QObject>

namespace qv {

/// Windows shown while a program launches do not take the focus when the agent started it in the background
/// (`BusSatelliteProcessControl::activationVariable` set to "0"). Installed on the application until the launch
/// has brought its windows up.
class QuietLaunchFilter final : public QObject {
public:
    using QObject::QObject;

    /// Whether this launch may take the focus.
    static bool launchActivates();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qv
