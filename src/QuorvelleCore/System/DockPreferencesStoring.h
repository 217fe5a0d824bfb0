#pragma once

#include <optional>

#include <QStringList>

namespace qv {

/// The dock's list of favourite applications, as desktop-file ids in display order.
class DockPreferencesStoring {
public:
    DockPreferencesStoring() = default;
    virtual ~DockPreferencesStoring();
    DockPreferencesStoring(const DockPreferencesStoring&) = delete;
    DockPreferencesStoring& operator=(const DockPreferencesStoring&) = delete;

    /// None when the list cannot be read: it must then never be overwritten.
    virtual std::optional<QStringList> persistentApps() const = 0;
    virtual void setPersistentApps(const QStringList& apps) = 0;
    /// Makes the dock show the stored list.
    virtual void restartDock() = 0;
};

}  // namespace qv
