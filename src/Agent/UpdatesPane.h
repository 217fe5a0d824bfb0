#pragma once

#include <optional>

#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleUI/RebuildingPane.h"

class QVBoxLayout;

namespace qv::agent {

class AppDelegate;

/// The preferences window's Updates section: the automatic-install and notice switches with their notes, then
/// what the update controller does (its status with the install button, why a ready update waits, the last
/// check and the check button), or only the unavailable note while the controller has no engine. It keeps
/// nothing: it is built anew whenever the preferences, the language or a member of the controller changes;
/// switches go through the delegate, buttons through the controller. A refused write shows in red at the top.
/// Main thread only.
class UpdatesPane final : public ui::RebuildingPane {
    Q_OBJECT

public:
    explicit UpdatesPane(AppDelegate& app, QWidget* parent = nullptr);
    ~UpdatesPane() override;

protected:
    QWidget* buildContent() override;

private:
    void addSwitches(QVBoxLayout& layout, QWidget* content);
    void addStatus(QVBoxLayout& layout, QWidget* content);
    void report(const Expected<void, QString>& result);

    AppDelegate& m_app;
    std::optional<QString> m_saveError;
};

}  // namespace qv::agent
