#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "Energy/PowerHelperRegistration.h"

class QDialog;

namespace qv::energy {

/// The power helper's registration on Linux. The daemon belongs to the machine: it is installed with its units,
/// and an administrator enables its socket. A user "registers" it by choosing to use it, which this registrar
/// records as a mark file of this user; unregistering removes only that mark and never touches the system service,
/// which other users may be using (with no client it stops itself). systemd is asked for the socket unit's file
/// state without waiting (at construction and at each `refreshStatus`); `status` combines its last answer with the
/// mark, looked for afresh each time, so that a systemd that is slow to answer never holds up the caller. `openSettings()` shows a dialog that names the command an
/// administrator runs and offers to ask systemd directly (polkit asks for the password).
class SystemdPowerHelperRegistrar final : public PowerHelperRegistering {
    Q_OBJECT
public:
    static QString unitName() { return QStringLiteral("quorvelle-power-helper.socket"); }
    /// What an administrator runs to allow the service.
    static QString enableCommand() { return QStringLiteral("systemctl enable --now quorvelle-power-helper.socket"); }
    /// "$XDG_DATA_HOME/Quorvelle".
    static QString defaultMarkFolder();
    /// The status of a unit file state (none: no such unit, or systemd not on the bus) and the mark.
    static PowerHelperRegistrationStatus statusFrom(const std::optional<QString>& unitFileState, bool markPresent);

    explicit SystemdPowerHelperRegistrar(QString markFolder = defaultMarkFolder(), QObject* parent = nullptr);
    ~SystemdPowerHelperRegistrar() override;

    QString markPath() const;

    PowerHelperRegistrationStatus status() override;
    bool isStatusKnown() const override { return m_stateKnown; }
    void refreshStatus() override;
    /// A question to systemd is under way.
    bool isAsking() const { return m_asking; }
    Expected<void, QString> registerHelper() override;
    Expected<void, QString> unregisterHelper() override;
    void openSettings() override;

    /// The dialog's button: `EnableUnitFiles`, then `StartUnit` of the socket, with interactive authorization
    /// allowed. Never blocks; `approvalFinished` follows.
    void requestApproval();

private:
    void startSocket();

    QString m_markFolder;
    std::optional<QString> m_unitFileState;
    bool m_stateKnown = false;
    bool m_asking = false;
    QPointer<QDialog> m_dialog;
};

}  // namespace qv::energy
