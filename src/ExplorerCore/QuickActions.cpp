#include "ExplorerCore/QuickActions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ExplorerCore/FilePath.h"
#include "ExplorerCore/PlatformPaths.h"
#include "Platform/DesktopEntry.h"

namespace qv::explorer {

namespace {

// A desktop entry is small; anything bigger is not one of ours.
constexpr qint64 kMaximumEntrySize = 256 * 1024;

// Name to modification time and size.
QHash<QString, QString> stampsOf(const QString& folder)
{
    QHash<QString, QString> stamps;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files)
        stamps.insert(file.fileName(),
                      QString::number(file.lastModified().toMSecsSinceEpoch()) + u':' + QString::number(file.size()));
    return stamps;
}

}  // namespace

QString QuickActions::directory()
{
    return PlatformPaths::system().quickActionsFolder();
}

std::optional<QuickAction> QuickActions::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumEntrySize)
        return std::nullopt;
    const auto entry = platform::DesktopEntry::parse(file.read(kMaximumEntrySize));
    if (entry.value(u"Type"_qs) != u"Application" || entry.value(u"Hidden"_qs) == u"true")
        return std::nullopt;
    const auto title = entry.localizedValue(u"Name"_qs, platform::DesktopEntry::messagesLocale());
    const auto exec = entry.value(u"Exec"_qs);
    if (!title || title->isEmpty() || !exec)
        return std::nullopt;
    const auto arguments = platform::DesktopEntry::splitExec(*exec);
    if (!arguments || arguments->isEmpty() || !platform::DesktopEntry::expandExec(*arguments, {}))
        return std::nullopt;
    return QuickAction{FilePath::normalize(QFileInfo(path).absoluteFilePath()), *title, entry.listValue(u"MimeType"_qs),
                       *arguments};
}

QList<QuickAction> QuickActions::list(const QString& folder)
{
    const QString key = FilePath::normalize(folder);
    QHash<QString, QString> stamps = stampsOf(key);
    {
        QMutexLocker lock(&m_mutex);
        if (const auto it = m_cache.constFind(key); it != m_cache.cend() && it->stamps == stamps)
            return it->actions;
    }
    QStringList names = stamps.keys();
    names.sort();
    QList<QuickAction> actions;
    for (const QString& name : std::as_const(names))
        if (auto action = read(FilePath::child(key, name)))
            actions.append(std::move(*action));
    QMutexLocker lock(&m_mutex);
    m_cache.insert(key, Cached{std::move(stamps), actions});
    return actions;
}

std::optional<QList<QuickActions::Run>> QuickActions::command(const QuickAction& action, const QStringList& inputs)
{
    const auto runs = platform::DesktopEntry::expandExec(action.exec, inputs, {QString(), action.title, action.url});
    if (!runs)
        return std::nullopt;
    QList<Run> out;
    for (const QStringList& run : *runs) {
        if (run.isEmpty())
            return std::nullopt;
        out.append(Run{run.first(), run.mid(1)});
    }
    return out;
}

std::optional<QList<QuickActions::ByteRun>> QuickActions::commandBytes(const QuickAction& action,
                                                                       const QList<QByteArray>& inputs)
{
    const auto runs =
        platform::DesktopEntry::expandExecBytes(action.exec, inputs, {QString(), action.title, action.url});
    if (!runs)
        return std::nullopt;
    QList<ByteRun> out;
    for (const QList<QByteArray>& run : *runs) {
        if (run.isEmpty() || run.first().isEmpty())
            return std::nullopt;
        out.append(ByteRun{run.first(), run.mid(1)});
    }
    return out;
}

}  // namespace qv::explorer
