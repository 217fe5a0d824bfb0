#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "QuorvelleCore/Foundation/Expected.h"
#include "QuorvelleCore/Keys/ShortcutPolicy.h"
#include "QuorvelleCore/Modules/ModuleKind.h"
#include "QuorvelleCore/Modules/PermissionKind.h"
#include "QuorvelleUI/RebuildingPane.h"

class QLayout;
class QVBoxLayout;

namespace qv {
struct RerurPreferences;
}

namespace qv::agent {

class AppDelegate;

/// The preferences window's General section: which modules and document applications are on and what each
/// changed in the system, launch at login, presence, language, the shortcut policy, the two permissions, and
/// the ways back to setup and to the original system settings. It reads the agent's model and is built anew
/// whenever a member it shows changes; its writes go through the delegate's write path, its switches through
/// the delegate's actions. A write the store refuses shows the store's reason in red at the top, and the
/// control then shows the stored value. Every time the application becomes active it asks the delegate to read
/// the system's state again, so that a permission granted meanwhile shows. Main thread only.
class GeneralPane final : public ui::RebuildingPane {
    Q_OBJECT

public:
    explicit GeneralPane(AppDelegate& app, QWidget* parent = nullptr);
    ~GeneralPane() override;

protected:
    QWidget* buildContent() override;

private:
    void addModulesSection(QVBoxLayout& layout, ModuleKind kind, const QStringList& ids, QWidget* content);
    void addBehaviorSection(QVBoxLayout& layout, QWidget* content);
    void addShortcutControls(QLayout& form, QWidget* section);
    void addPermissionsSection(QVBoxLayout& layout, QWidget* content);
    void addPermissionRow(QLayout& form, QWidget* section, const QString& rowID, PermissionKind kind, bool granted);
    void addSystemSection(QVBoxLayout& layout, QWidget* content);
    QWidget* stylePicker(const ShortcutPolicy& policy, const QString& identifier, bool labelled,
                         std::function<void(const ShortcutPolicy&)> write, QWidget* parent);
    QWidget* twinsPicker(const ShortcutPolicy& policy, const QString& identifier, bool labelled,
                         std::function<void(const ShortcutPolicy&)> write, QWidget* parent);
    /// The titles of the module's system settings that are applied now, in the model's order.
    QString systemChanges(const QString& moduleID) const;
    void write(const std::function<void(RerurPreferences&)>& change);
    /// Keeps a refusal for the error line and rebuilds, so the control shows the stored value again.
    void report(const Expected<void, QString>& result);
    void applicationStateChanged(Qt::ApplicationState state);

    AppDelegate& m_app;
    std::optional<QString> m_saveError;
};

}  // namespace qv::agent
