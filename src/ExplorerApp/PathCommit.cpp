#include "ExplorerApp/PathCommit.h"

#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/PathBar.h"
#include "ExplorerCore/Shortcut.h"
#include "Platform/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

std::optional<QString> PathCommit::target(const QString& text, const QString& current, const QString& home)
{
    return explorer::PathBar::resolve(text, current, home);
}

namespace {

PathCommit::Failure failureOf(const explorer::ReadFailure& failure)
{
    if (const auto* error = std::get_if<explorer::FileSystemError>(&failure)) {
        switch (*error) {
        case explorer::FileSystemError::notFound:
        case explorer::FileSystemError::notADirectory:
            return PathCommit::Failure::missing;
        case explorer::FileSystemError::permissionDenied:
            return PathCommit::Failure::denied;
        case explorer::FileSystemError::nameTooLong:
            break;
        }
    }
    return PathCommit::Failure::unopenable;
}

PathCommit refused(const explorer::ReadFailure& failure)
{
    PathCommit commit;
    commit.failure = failureOf(failure);
    return commit;
}

}  // namespace

PathCommit PathCommit::decide(const QString& path, const explorer::FileSystemService& fs, std::stop_token stop)
{
    const auto found = fs.entry(path, stop);
    if (stop.stop_requested())
        return {};
    if (!found)
        return refused(found.error());
    const explorer::FileEntry& entry = *found;
    // Looked at before the window leaves its folder: one that could not be listed, or a file that could not be
    // read, would leave the user somewhere they did not ask for, with nothing shown.
    const auto refusal = [&](const QString& target) -> std::optional<PathCommit> {
        const auto opened = fs.checkOpenable(target, stop);
        if (opened)
            return std::nullopt;
        return stop.stop_requested() ? PathCommit{} : refused(opened.error());
    };
    if (entry.isDirectory && !entry.isPackage) {
        if (auto answer = refusal(path))
            return *answer;
        return {Action::navigate, path, std::nullopt, std::nullopt};
    }
    if (entry.isAlias || entry.isSymbolicLink) {
        const auto resolved = explorer::Shortcut::resolve(entry.id);
        if (resolved && std::holds_alternative<explorer::Shortcut::Folder>(*resolved)) {
            const QString target = std::get<explorer::Shortcut::Folder>(*resolved).path;
            if (auto answer = refusal(target))
                return *answer;
            return {Action::navigate, target, std::nullopt, std::nullopt};
        }
    }
    if (auto answer = refusal(path))
        return *answer;
    const QString folder = explorer::FilePath::parent(explorer::FilePath::standardized(entry.id)).value_or(QStringLiteral("/"));
    return {Action::openFile, folder, entry, std::nullopt};
}

QString PathCommit::failureMessage(Failure failure, const QString& typed)
{
    const QString shown = explorer::DisplayName::onOneLine(FileNameCodec::displayed(typed.trimmed()));
    switch (failure) {
    case Failure::missing:
        return L::text("explorer.pathBar.missing").arg(shown);
    case Failure::denied:
        return L::text("explorer.pathBar.denied").arg(shown);
    case Failure::unopenable:
        break;
    }
    return L::text("explorer.pathBar.unopenable").arg(shown);
}

QString PathCommit::text() const
{
    switch (action) {
    case Action::navigate:
        return QStringLiteral("navigate ") + FileNameCodec::displayed(folder);
    case Action::openFile:
        return QStringLiteral("open %1 in %2")
            .arg(FileNameCodec::displayed(entry ? entry->id : QString()), FileNameCodec::displayed(folder));
    case Action::beep:
        break;
    }
    return QStringLiteral("beep");
}

}  // namespace qv::explorerapp
