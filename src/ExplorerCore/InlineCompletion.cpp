#include "ExplorerCore/InlineCompletion.h"

#include "ExplorerCore/PathBar.h"

namespace qv::explorer {

bool PathBarCompletionPolicy::shouldComplete(const QString& text, EditCommand lastCommand)
{
    return lastCommand == EditCommand::other && !text.isEmpty() && !text.endsWith(u'/');
}

QString InlineCompletion::Suggestion::navigationText() const
{
    return typed.left(typed.lastIndexOf(u'/') + 1) + folderName;
}

InlineCompletion::Split InlineCompletion::split(const QString& text)
{
    const qsizetype slash = text.lastIndexOf(u'/');
    return {text.left(slash + 1), text.mid(slash + 1)};
}

std::optional<InlineCompletion::Suggestion> InlineCompletion::suggest(const QString& text, qsizetype cursor,
                                                                      const QList<FileEntry>& entries)
{
    if (cursor != text.size())
        return std::nullopt;
    const Split parts = split(text);
    if (parts.component.isEmpty())
        return std::nullopt;
    const QList<FileEntry> matches = PathBar::completionMatches(parts.component, entries);
    if (matches.isEmpty())
        return std::nullopt;
    for (const FileEntry& m : matches)
        if (m.name.compare(parts.component, Qt::CaseInsensitive) == 0)
            return std::nullopt;
    const QString name = matches.first().name;
    const QString rest = name.mid(parts.component.size());
    return Suggestion{text, rest.isEmpty() ? std::nullopt : std::optional(rest), name};
}

}  // namespace qv::explorer
