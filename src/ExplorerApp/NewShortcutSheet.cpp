#include "ExplorerApp/NewShortcutSheet.h"

#include <QCoro/QCoroFuture>

#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/PathBar.h"
#include "ExplorerCore/Shortcut.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp::NewShortcutSheet {

QCoro::Task<Judgement> judge(QString text, QString current, QString home,
                             std::shared_ptr<const explorer::FileSystemService> fs)
{
    auto job = runIo([text, current, home, fs](std::stop_token stop) -> Judgement {
        using explorer::Shortcut;
        if (const auto error = Shortcut::targetError(text, current, home)) {
            const QString key = *error == Shortcut::TargetError::volumeRoot
                                    ? QStringLiteral("explorer.newShortcut.volumeRoot")
                                    : QStringLiteral("explorer.newShortcut.empty");
            return Judgement{std::nullopt, key, L::string(key)};
        }
        const auto resolved = explorer::PathBar::resolve(text, current, home);
        if (resolved && fs && fs->entry(*resolved, stop))
            return Judgement{resolved, QString(), QString()};
        const QString key = QStringLiteral("explorer.newShortcut.notFound");
        return Judgement{std::nullopt, key, L::string(key).arg(text)};
    });
    QFuture<Judgement> future = job.future();
    co_return co_await future;
}

QCoro::Task<std::optional<QString>> ask(QPointer<QWidget> window, std::shared_ptr<ExplorerDialogs> dialogs,
                                        std::shared_ptr<const explorer::FileSystemService> fs, QString current,
                                        QString home)
{
    QString text;
    while (dialogs) {
        const std::optional<QString> typed = co_await dialogs->askShortcutTarget(window, fs, current, home, text);
        if (!typed)
            co_return std::nullopt;
        text = *typed;
        const Judgement judgement = co_await judge(text, current, home, fs);
        if (judgement.target)
            co_return judgement.target;
        co_await dialogs->showError(window, judgement.message);
    }
    co_return std::nullopt;
}

}  // namespace qv::explorerapp::NewShortcutSheet
