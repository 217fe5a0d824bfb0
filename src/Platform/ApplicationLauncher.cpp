#include "Platform/ApplicationLauncher.h"

#include "Platform/ChildProcess.h"
#include "Platform/DesktopEntry.h"
#include "Platform/PlatformLog.h"

namespace qv::platform::ApplicationLauncher {

std::expected<QList<Command>, Error> commands(const DesktopEntryIndex::Entry& entry, const QList<QByteArray>& files)
{
    return commands(entry, files, std::nullopt);
}

std::optional<Command> terminal()
{
    static const QByteArray name("x-terminal-emulator");
    const QByteArray program = ChildProcess::findProgram(name);
    if (program.isEmpty())
        return std::nullopt;
    return Command{program, {QByteArrayLiteral("-e")}};
}

std::expected<QList<Command>, Error> commands(const DesktopEntryIndex::Entry& entry, const QList<QByteArray>& files,
                                              const std::optional<Command>& terminal)
{
    if (entry.terminal && !terminal) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("%1 precisa de um terminal e nenhum está instalado")
                                               .arg(entry.file.isEmpty() ? entry.id : entry.file);
        return std::unexpected(Error{Failure::needsTerminal, 0});
    }
    const auto refuse = [&] {
        qCWarning(lcPlatform).noquote() << QStringLiteral("linha Exec inválida em %1: %2")
                                               .arg(entry.file.isEmpty() ? entry.id : entry.file, entry.exec);
        return std::unexpected(Error{Failure::badExec, 0});
    };
    const auto arguments = DesktopEntry::splitExec(entry.exec);
    if (!arguments || arguments->isEmpty())
        return refuse();
    const auto runs =
        DesktopEntry::expandExecBytes(*arguments, files, DesktopEntry::ExecContext{entry.icon, entry.name, entry.file});
    if (!runs)
        return refuse();
    QList<Command> out;
    for (const QList<QByteArray>& run : *runs) {
        if (run.isEmpty() || run.first().isEmpty())
            return refuse();
        if (entry.terminal)
            out.append(Command{terminal->program, terminal->arguments + run});
        else
            out.append(Command{run.first(), run.mid(1)});
    }
    return out;
}

std::expected<QList<Command>, Error> launch(const DesktopEntryIndex::Entry& entry, const QList<QByteArray>& files,
                                            const QByteArray& workingDirectory)
{
    auto planned = commands(entry, files, entry.terminal ? terminal() : std::nullopt);
    if (!planned)
        return planned;
    for (const Command& command : *planned) {
        const auto started = ChildProcess::startDetachedBytes(
            command.program, ChildProcess::ByteOptions{command.arguments, workingDirectory, std::nullopt, true});
        if (!started) {
            qCWarning(lcPlatform).noquote() << QStringLiteral("%1 não pôde ser iniciado (%2)")
                                                   .arg(QString::fromUtf8(command.program))
                                                   .arg(started.error().code);
            return std::unexpected(Error{Failure::notStarted, started.error().code});
        }
    }
    return planned;
}

}  // namespace qv::platform::ApplicationLauncher
