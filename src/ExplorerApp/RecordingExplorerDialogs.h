#pragma once

#include <functional>

#include <QStringList>

#include "ExplorerApp/ExplorerDialogs.h"

namespace qv::explorerapp {

/// The explorer's boxes answered by a script, for tests and qvctl: nothing is shown. Each box is recorded in
/// `asked` (its kind, then its words); a box without a handler gets the answer that gives nothing away: no,
/// `cancelAll`. Production code never makes one.
class RecordingExplorerDialogs final : public ExplorerDialogs {
public:
    std::function<QCoro::Task<ConflictAnswer>(QString name)> onConflict;
    std::function<QCoro::Task<bool>(qsizetype count)> onConfirmDelete;
    std::function<QCoro::Task<bool>(QString name)> onBrokenShortcut;
    /// Runs while the report is "open"; the queue waits for it.
    std::function<QCoro::Task<>(const ReportAlert& report)> onReport;
    std::function<QCoro::Task<>(QString message)> onError;

    /// Answers the application chooser with an id; none (cancel) without a handler.
    std::function<std::optional<QString>(const QList<ApplicationChoice>& choices)> onChooseApplication;
    /// Answers the shortcut sheet (given the text it holds); none (Cancel) without a handler.
    std::function<std::optional<QString>(const QString& text)> onShortcutTarget;
    /// Answers the folder chooser (given its start and title); none (Cancel) without a handler. Recorded as
    /// "choose folder: TITLE | BUTTON".
    std::function<std::optional<QString>(const QString& start, const QString& title)> onChooseFolder;
    QStringList asked;
    QList<ReportAlert> reports;
    /// Whether a window was given to the last box.
    bool lastHadWindow = false;

    QCoro::Task<> showError(QPointer<QWidget> window, QString message) override;
    QCoro::Task<ConflictAnswer> askConflict(QPointer<QWidget> window, QString name) override;
    /// Recorded as "warning: TITLE | INFORMATIVE | BUTTON".
    QCoro::Task<> showWarning(QPointer<QWidget> window, QString title, QString informative, QString button) override;
    QCoro::Task<bool> confirmPermanentDelete(QPointer<QWidget> window, qsizetype count,
                                             std::optional<QString> note) override;
    QCoro::Task<bool> askDeleteBrokenShortcut(QPointer<QWidget> window, QString name, bool inTrash) override;
    QCoro::Task<bool> askFullDiskAccess(QPointer<QWidget> window) override;
    QCoro::Task<> showRestoreWithoutOrigin(QPointer<QWidget> window, QString name) override;
    QCoro::Task<> showReport(QPointer<QWidget> window, ReportAlert report) override;
    /// Recorded as "choose application: COUNT", then " | NOTE" when there is a note.
    QCoro::Task<std::optional<QString>> chooseApplication(QPointer<QWidget> window, QList<ApplicationChoice> choices,
                                                          QString note) override;
    QCoro::Task<std::optional<QString>> askShortcutTarget(QPointer<QWidget> window,
                                                          std::shared_ptr<const explorer::FileSystemService> fs,
                                                          QString current, QString home, QString text) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QPointer<QWidget> window, QString start,
                                                     FolderChooserTexts texts) override;
};

}  // namespace qv::explorerapp
