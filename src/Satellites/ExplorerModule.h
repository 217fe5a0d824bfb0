#pragma once

#include <functional>
#include <memory>

#include "ExplorerCore/ExplorerSettings.h"
#include "ExplorerCore/TrashAccessStatus.h"
#include "QuorvelleCore/Satellites/TrashAccessReporting.h"
#include "Satellites/SatelliteModule.h"

namespace qv::satellites {

class ExplorerFolderPicker;
class ExplorerPaneModel;

/// The file explorer as a module: switching it on installs and opens it, a failed enable switches it off again
/// and asks the agent to record that. It owns "explorer.settings" for the agent's pane and reports the
/// explorer's access to the trash.
class ExplorerModule final : public SatelliteModule, public TrashAccessReporting {
    Q_OBJECT
public:
    using TrashProbe = std::function<void()>;
    /// Opens the folder picker; the production one is `ExplorerFolderPicker::request` for the start folder.
    using FolderPicker = std::function<void(const QString& bundleID, std::function<void()> onFailure)>;

    ExplorerModule(std::shared_ptr<SatelliteInstalling> installer, SettingsStore& settings, TrashProbe trashProbe,
                   FolderPicker folderPicker = {}, QObject* parent = nullptr);
    ~ExplorerModule() override;

    static const SatelliteDescriptor& descriptor() { return SatelliteDescriptor::explorer(); }
    /// Posts the signed probe request to a running explorer; nobody answers when none runs.
    static void rerurTrashProbe();

    QString id() const override { return QStringLiteral("explorer"); }
    QString symbolName() const override { return QStringLiteral("folder"); }
    QList<OnboardingItem> onboardingItems() const override;
    TrashAccessReporting* trashAccessReporting() override { return this; }

    std::optional<bool> trashAccessGranted() const override;
    void requestTrashAccessProbe() override;
    bool isProcessRunning() const override { return SatelliteModule::isProcessRunning(); }

    /// Read afresh from "explorer.trash.access" at every call.
    explorer::TrashAccessStatus trashAccessStatus() const;
    /// Whether the user's trash folder (`PlatformPaths::trashFiles`, or the one set) exists, looked at each call.
    bool hasTrashFolder() const;
    void setTrashFolder(const QString& folder);
    /// The stored record with `recentsLimit` clamped.
    explorer::ExplorerSettings currentSettings() const;
    /// Made on first access, then kept.
    ExplorerPaneModel& pane();
    /// Clamps and stores the record over the stored one, keeping members this version does not model, and
    /// refreshes the pane. False when the store refused the write.
    [[nodiscard]] bool persist(const explorer::ExplorerSettings& settings);
    /// An edit of the pane: only the members in which `edited` differs from `read` (the record the pane showed),
    /// clamped, are stored over the stored record, so what another program stored since the pane read it stays.
    /// The pane then shows what is stored. False when the store refused the write.
    [[nodiscard]] bool persist(const explorer::ExplorerSettings& read, const explorer::ExplorerSettings& edited);
    /// Stores both recents lists empty, each announced. False when either write failed.
    [[nodiscard]] bool clearRecents();
    /// Runs the folder picker while on; otherwise `onFailure` at once.
    void requestFolderPicker(std::function<void()> onFailure);
    /// The explorer page over `pane()`.
    bool hasPreferencesPane() const override { return true; }
    QWidget* makePreferencesPane(const ModulePaneContext& context, QWidget* parent) override;

protected:
    void sharedDomainChanged() override;
    void actionFailed(SatelliteAction action) override;
    SatelliteAction enableAction() const override { return SatelliteAction::enable; }

private:
    void refreshPane(const explorer::ExplorerSettings& settings);

    TrashProbe m_trashProbe;
    FolderPicker m_folderPicker;
    std::optional<QString> m_trashFolder;
    std::unique_ptr<ExplorerPaneModel> m_pane;
};

}  // namespace qv::satellites
