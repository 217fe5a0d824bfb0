#include "ExplorerApp/RecordingExplorerDialogs.h"

namespace qv::explorerapp {

QCoro::Task<> RecordingExplorerDialogs::showError(QPointer<QWidget> window, QString message)
{
    asked.append(QStringLiteral("error: ") + message);
    lastHadWindow = !window.isNull();
    if (onError)
        co_await onError(message);
}

QCoro::Task<> RecordingExplorerDialogs::showWarning(QPointer<QWidget> window, QString title, QString informative,
                                                    QString button)
{
    asked.append(QStringLiteral("warning: %1 | %2 | %3").arg(title, informative, button));
    lastHadWindow = !window.isNull();
    co_return;
}

QCoro::Task<ConflictAnswer> RecordingExplorerDialogs::askConflict(QPointer<QWidget> window, QString name)
{
    asked.append(QStringLiteral("conflict: ") + name);
    lastHadWindow = !window.isNull();
    if (!onConflict)
        co_return ConflictAnswer{};
    co_return co_await onConflict(name);
}

QCoro::Task<bool> RecordingExplorerDialogs::confirmPermanentDelete(QPointer<QWidget> window, qsizetype count,
                                                                   std::optional<QString> note)
{
    asked.append(QStringLiteral("delete permanently: %1%2").arg(count).arg(note ? u' ' + *note : QString()));
    lastHadWindow = !window.isNull();
    if (!onConfirmDelete)
        co_return false;
    co_return co_await onConfirmDelete(count);
}

QCoro::Task<bool> RecordingExplorerDialogs::askDeleteBrokenShortcut(QPointer<QWidget> window, QString name,
                                                                    bool inTrash)
{
    asked.append(QStringLiteral("broken shortcut: ") + name + (inTrash ? QStringLiteral(" (in trash)") : QString()));
    lastHadWindow = !window.isNull();
    if (!onBrokenShortcut)
        co_return false;
    co_return co_await onBrokenShortcut(name);
}

QCoro::Task<bool> RecordingExplorerDialogs::askFullDiskAccess(QPointer<QWidget> window)
{
    asked.append(QStringLiteral("trash access"));
    lastHadWindow = !window.isNull();
    co_return false;
}

QCoro::Task<> RecordingExplorerDialogs::showRestoreWithoutOrigin(QPointer<QWidget> window, QString name)
{
    asked.append(QStringLiteral("restore without origin: ") + name);
    lastHadWindow = !window.isNull();
    co_return;
}

QCoro::Task<> RecordingExplorerDialogs::showReport(QPointer<QWidget> window, ReportAlert report)
{
    asked.append(QStringLiteral("report: ") + report.title);
    lastHadWindow = !window.isNull();
    reports.append(report);
    if (onReport)
        co_await onReport(report);
}

QCoro::Task<std::optional<QString>> RecordingExplorerDialogs::chooseApplication(QPointer<QWidget> window,
                                                                                QList<ApplicationChoice> choices,
                                                                                QString note)
{
    asked.append(QStringLiteral("choose application: %1").arg(choices.size())
                 + (note.isEmpty() ? QString() : QStringLiteral(" | ") + note));
    lastHadWindow = !window.isNull();
    if (!onChooseApplication)
        co_return std::nullopt;
    co_return onChooseApplication(choices);
}

QCoro::Task<std::optional<QString>> RecordingExplorerDialogs::askShortcutTarget(
    QPointer<QWidget> window, std::shared_ptr<const explorer::FileSystemService>, QString, QString, QString text)
{
    asked.append(QStringLiteral("shortcut target: ") + text);
    lastHadWindow = !window.isNull();
    if (!onShortcutTarget)
        co_return std::nullopt;
    co_return onShortcutTarget(text);
}

QCoro::Task<std::optional<QString>> RecordingExplorerDialogs::chooseFolder(QPointer<QWidget> window, QString start,
                                                                           FolderChooserTexts texts)
{
    const QString title = texts.title ? texts.title() : QString();
    asked.append(QStringLiteral("choose folder: ") + title + QStringLiteral(" | ")
                 + (texts.button ? texts.button() : QString()));
    lastHadWindow = !window.isNull();
    if (!onChooseFolder)
        co_return std::nullopt;
    co_return onChooseFolder(start, title);
}

}  // namespace qv::explorerapp
