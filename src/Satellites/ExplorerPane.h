#pragma once

#include <functional>

#include <QPointer>

#include "ExplorerCore/ExplorerSettings.h"
#include "ExplorerCore/TrashAccessStatus.h"
#include "QuorvelleCoreUI/ModulePaneContext.h"
#include "Satellites/FolderChooser.h"
#include "Satellites/WholeContentPane.h"

class QFormLayout;
class QVBoxLayout;

namespace qv::satellites {

class ExplorerPaneModel;

/// The explorer's page in the agent's preferences window: the module's switches, then the command surface,
/// opening, panes, listing, recents, trash and search sections. Every control writes its one member at once
/// through the model and the pane is built anew whenever the model's settings or trash state change, so a
/// clamped or dropped edit shows the stored value. Each showing, and each activation of the agent while shown,
/// asks the explorer to probe its trash access. The start folder is picked by the explorer itself while the
/// module is on, else through `chooser`. Texts are read when the pane is built. Main thread only.
class ExplorerPane final : public WholeContentPane {
    Q_OBJECT

public:
    ExplorerPane(ExplorerPaneModel& model, ModulePaneContext context,
                 FolderChooser& chooser = DialogFolderChooser::shared(), QWidget* parent = nullptr);
    ~ExplorerPane() override;

protected:
    QWidget* buildContent() override;
    void showEvent(QShowEvent* event) override;

private:
    using Change = std::function<void(explorer::ExplorerSettings&)>;

    void commandSurfaceSection(QVBoxLayout& layout, QWidget* content);
    void openingSection(QVBoxLayout& layout, QWidget* content);
    void panesSection(QVBoxLayout& layout, QWidget* content);
    void listingSection(QVBoxLayout& layout, QWidget* content);
    void recentsSection(QVBoxLayout& layout, QWidget* content);
    void trashSection(QVBoxLayout& layout, QWidget* content);
    void searchSection(QVBoxLayout& layout, QWidget* content);
    /// A switch over one Boolean member.
    void addToggle(QFormLayout& form, const QString& key, bool on,
                   std::function<void(explorer::ExplorerSettings&, bool)> set, QWidget* section);
    QWidget* startFolderRow(QWidget* section);
    QWidget* expansionPicker(const QString& identifier, int selection, bool enabled,
                             std::function<void(explorer::ExplorerSettings&, int)> set, QWidget* section);
    QWidget* trashStatusRow(QWidget* section);

    /// One member changed through the model; the pane then shows what is stored, even when nothing was.
    void write(const Change& change);
    void chooseStartFolder();
    void redraw();
    void applicationStateChanged(Qt::ApplicationState state);

    QPointer<ExplorerPaneModel> m_model;
    ModulePaneContext m_context;
    FolderChooser& m_chooser;
    /// What the model held at the last build.
    explorer::ExplorerSettings m_shown;
    explorer::TrashAccessStatus m_trashAccess = explorer::TrashAccessStatus::unknown;
    bool m_hasTrashFolder = true;
    QString m_startFolderLabel;
    int m_builds = 0;
};

}  // namespace qv::satellites
