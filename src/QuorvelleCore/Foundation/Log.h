#pragma once

#include <QLoggingCategory>

// One category per area, named "app.quorvelle.<area>". Messages are Portuguese, key=value where values are
// reported, and worded exactly as the design gives them. Error-level lines go out as qCCritical.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcSecurity)
Q_DECLARE_LOGGING_CATEGORY(lcSatellites)
Q_DECLARE_LOGGING_CATEGORY(lcUpdates)
Q_DECLARE_LOGGING_CATEGORY(lcWindowKit)
Q_DECLARE_LOGGING_CATEGORY(lcSnap)
Q_DECLARE_LOGGING_CATEGORY(lcSwitcher)
Q_DECLARE_LOGGING_CATEGORY(lcDockPreview)
Q_DECLARE_LOGGING_CATEGORY(lcClipboard)
Q_DECLARE_LOGGING_CATEGORY(lcEnergy)
Q_DECLARE_LOGGING_CATEGORY(lcEnergyHelper)
Q_DECLARE_LOGGING_CATEGORY(lcPhones)
Q_DECLARE_LOGGING_CATEGORY(lcPhonesExtension)
Q_DECLARE_LOGGING_CATEGORY(lcExplorer)
Q_DECLARE_LOGGING_CATEGORY(lcExplorerSettings)
Q_DECLARE_LOGGING_CATEGORY(lcExplorerDrop)
Q_DECLARE_LOGGING_CATEGORY(lcPaint)
Q_DECLARE_LOGGING_CATEGORY(lcNotes)
