#include "ExplorerApp/PathCommit.h"

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/PathBar.h"
#include "ExplorerCore/Shortcut.h"
#include "Platform/FileNameCodec.h"

namespace qv::explorerapp {

std::optional<QString> PathCommit::target(const QString& text, const QString& current, const QString& home)
{
    return explorer::PathBar::resolve(text, current, home);
}

PathCommit PathCommit::decide(const QString& path, const explorer::FileSystemService& fs, std::stop_token stop)
{
    const auto found = fs.entry(path, stop);
    if (!found || stop.stop_requested())
        return {};
    const explorer::FileEntry& entry = *found;
    if (entry.isDirectory && !entry.isPackage)
        return {Action::navigate, path, std::nullopt};
    if (entry.isAlias || entry.isSymbolicLink) {
        const auto resolved = explorer::Shortcut::resolve(entry.id);
        if (resolved && std::holds_alternative<explorer::Shortcut::Folder>(*resolved))
            return {Action::navigate, std::get<explorer::Shortcut::Folder>(*resolved).path, std::nullopt};
    }
    const QString folder = explorer::FilePath::parent(explorer::FilePath::standardized(entry.id)).value_or(QStringLiteral("/"));
    return {Action::openFile, folder, entry};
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
