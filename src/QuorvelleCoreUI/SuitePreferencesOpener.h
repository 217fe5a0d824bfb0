#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "QuorvelleCore/Bus/PreferencesRequest.h"

namespace qv {

/// A document program's way to the suite's preferences: asks the agent to show the program's pane (starting the
/// agent when needed) and, when the agent cannot be reached, explains it with an alert or shows the agent in the
/// file manager. Each program gives its own alert texts. Main thread only.
class SuitePreferencesOpener final {
public:
    /// String-table keys of the program's alert.
    struct Texts {
        QString missingTitle;
        /// The agent is not installed or took no request.
        QString missingMessage;
        /// The agent and its folder are gone; %1 is the path it had.
        QString movedMessage;
        QString ok;
    };
    /// The alert: title, informative text and button, as a sheet on `window` when it is given and visible.
    using Alert =
        std::function<void(QWidget* window, const QString& title, const QString& informative, const QString& button)>;
    struct Environment {
        /// Where the agent is and how it is asked; none is the installed agent.
        std::optional<PreferencesRequest::Environment> request;
        /// None shows a warning message box.
        Alert alert;
        /// Shows the agent that could not be started selected in its folder; none asks the desktop's file manager.
        /// A file manager of its own (the explorer) shows it itself.
        std::function<void(const QString& agent)> revealItem;
        /// Opens the folder the agent should be in; none asks the desktop.
        std::function<void(const QString& folder)> openFolder;
    };

    explicit SuitePreferencesOpener(Texts texts, Environment environment = {});

    /// Shows the suite's preferences at `pane`; `window` receives any failure alert.
    void open(const QString& pane, QPointer<QWidget> window) const;
    /// The alert telling that the preferences cannot be shown, with `message` as its informative text.
    void presentRerurMissing(QWidget* window, const QString& message) const;
    /// The agent at `location` could not be started: shown selected in the file manager when it is there, else its
    /// folder opened when that is there, else the moved alert naming the path.
    void revealRerur(const QString& location, QWidget* window) const;

private:
    Texts m_texts;
    Environment m_environment;
};

}  // namespace qv
