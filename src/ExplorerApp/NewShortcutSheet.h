#pragma once

#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QWidget;

namespace qv::explorer {
class FileSystemService;
}  // namespace qv::explorer

namespace qv::explorerapp {

class ExplorerDialogs;

/// Asks for a new shortcut's target: the sheet (`ExplorerDialogs::askShortcutTarget`, with its inline-completing
/// path field) comes back with the same text after each refused target until a good one or Cancel.
namespace NewShortcutSheet {

/// The target the typed text names, or the strings-table key of why it is refused and the alert's text.
struct Judgement {
    std::optional<QString> target;
    QString errorKey;
    QString message;
};

/// `Shortcut::targetError` ("explorer.newShortcut.empty", "explorer.newShortcut.volumeRoot"), then an item found
/// there through the service ("explorer.newShortcut.notFound" with the typed text otherwise). Off the window's
/// thread.
QCoro::Task<Judgement> judge(QString text, QString current, QString home,
                             std::shared_ptr<const explorer::FileSystemService> fs);

/// The accepted target; none when the user cancelled.
QCoro::Task<std::optional<QString>> ask(QPointer<QWidget> window, std::shared_ptr<ExplorerDialogs> dialogs,
                                        std::shared_ptr<const explorer::FileSystemService> fs, QString current,
                                        QString home);

}  // namespace NewShortcutSheet

}  // namespace qv::explorerapp
