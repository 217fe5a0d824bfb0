#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>
#include <QStringList>

#include "ExplorerCore/QuickAction.h"

class QWidget;

namespace qv::explorerapp {

class ExplorerDialogs;

/// Runs a quick action on the selected files away from the window's thread and tells the user only when it
/// fails. Each run of the action's command (one per file for %f and %u) starts attached with the default signals,
/// standard input from the null device (the files are arguments, never lines of input, so a name holding a line
/// feed stays one file), standard output discarded and standard error kept; the runs go one after another and
/// stop at the first failure.
namespace QuickActionRunner {

/// What went wrong: none for success, else the failure text (possibly empty).
using Failure = std::optional<QString>;

/// Starts the work and returns at once. A failure shows one error box through `dialogs` on `host`; `done` (for
/// tests and qvctl) hears the alert's key and text, none after a success, once the box is closed.
void run(const explorer::QuickAction& action, const QStringList& paths, QPointer<QWidget> host,
         std::shared_ptr<ExplorerDialogs> dialogs,
         std::function<void(std::optional<std::pair<QString, QString>>)> done = {});

/// The blocking part: runs the action's command over the files. Never on the window's thread.
Failure execute(const explorer::QuickAction& action, const QStringList& paths);

/// The alert for a failure: its strings-table key and its text.
std::pair<QString, QString> alert(const explorer::QuickAction& action, const QString& failure);

}  // namespace QuickActionRunner

}  // namespace qv::explorerapp
