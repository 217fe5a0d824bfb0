#pragma once

#include <QString>
#include <QWidget>

#include "QuorvelleCore/Bus/ShowGeneralPreferencesAction.h"
#include "QuorvelleCoreUI/ModuleEnableControls.h"

class QLabel;

namespace qv {
class SatelliteErrorReporting;
struct SatelliteDescriptor;
}

namespace qv::agent {

class AppDelegate;

/// A module's section of the preferences window, scrolling inside the window's size: a title row (for a document
/// application its icon, then the module's name) above the module's own pane, which gets its enable switches and the way to General through
/// its `ModulePaneContext`. A document application shows its symbol until its bundle's icon is found, off the
/// main thread. The pane stores nothing itself. Main thread only.
class ModulePane final : public QWidget {
    Q_OBJECT

public:
    ModulePane(AppDelegate& app, QString moduleID, ShowGeneralPreferencesAction showGeneralPreferences,
               QWidget* parent = nullptr);
    ~ModulePane() override;

    /// The document application of a module id; none for the built-in modules.
    static const SatelliteDescriptor* satelliteDescriptor(const QString& moduleID);
    /// The switches of the module's enable section: the module switch, and the Dock switch only for a
    /// document application. Each call reads the model afresh.
    static ModuleEnableControls enableControls(AppDelegate& app, const QString& moduleID, bool isSatellite);
    /// A red line saying a document application's last failure, hidden while there is none; it follows the
    /// module for as long as the line lives. The module page and the general page's switch show the same line.
    static QLabel* failureLine(const QString& identifier, SatelliteErrorReporting& errors, QWidget* parent);

private:
    void loadIcon();

    AppDelegate& m_app;
    QString m_moduleID;
    QLabel* m_icon = nullptr;
};

}  // namespace qv::agent
