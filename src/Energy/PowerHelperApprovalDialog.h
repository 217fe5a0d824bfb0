#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace qv::energy {

/// Where a user learns that an administrator must allow the keep-awake service: the command that does it, and a
/// button that asks systemd (the desktop's polkit agent then asks for an administrator's password).
class PowerHelperApprovalDialog final : public QDialog {
    Q_OBJECT
public:
    explicit PowerHelperApprovalDialog(const QString& command, QWidget* parent = nullptr);

public Q_SLOTS:
    /// The approval asked by the button ended; a failure shows here and changes nothing.
    void approvalFinished(const QString& error);

Q_SIGNALS:
    void allowRequested();

private:
    QPushButton* m_allow = nullptr;
    QLabel* m_error = nullptr;
};

}  // namespace qv::energy
