#include "ExplorerApp/ExternalApps.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMenu>
#include <QMimeDatabase>
#include <QPixmap>

#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerCore/DisplayName.h"
#include "ExplorerCore/FilePath.h"
#include "Platform/ChildProcess.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/L.h"
#include "WindowKitX11/ApplicationIcons.h"

namespace qv::explorerapp {

namespace {

QByteArray externalAppsBytes(const QString& path)
{
    return FileNameCodec::encode(ExternalApps::absolutePath(path));
}

}  // namespace

QString ExternalApps::absolutePath(const QString& path)
{
    if (path.startsWith(u'/'))
        return path;
    char* here = ::getcwd(nullptr, 0);
    const QString folder = here ? FileNameCodec::decode(QByteArrayView(here)) : QStringLiteral("/");
    ::free(here);
    return folder.endsWith(u'/') ? QString(folder + path) : QString(folder + u'/' + path);
}

ExternalApps::ExternalApps(std::shared_ptr<platform::ApplicationLibrary> library, std::function<void()> beep)
    : m_library(std::move(library)), m_beep(std::move(beep))
{
}

void ExternalApps::beep() const
{
    if (m_beep)
        m_beep();
    else
        QApplication::beep();
}

QString ExternalApps::mimeTypeOf(const QString& path)
{
    return QMimeDatabase().mimeTypeForFile(path).name();
}

QList<ExternalApps::Entry> ExternalApps::applicationsToOpen(const QString& path)
{
    m_library->refresh();
    return m_library->applicationsFor(mimeTypeOf(path));
}

std::optional<ExternalApps::Entry> ExternalApps::defaultApplication(const QString& path)
{
    m_library->refresh();
    return m_library->defaultFor(mimeTypeOf(path));
}

QMenu* ExternalApps::openWithMenu(const QString& path, std::function<void(std::optional<QString> id)> chosen,
                                  QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("explorer.openWith.menu"));
    menu->setTitle(L::string(QStringLiteral("explorer.menu.openWith")));
    menu->setAccessibleName(menu->title());
    windowkit::ApplicationIcons icons(nullptr);
    auto shared = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(chosen));
    const QList<Entry> applications = applicationsToOpen(path);
    for (const Entry& entry : applications) {
        QAction* action = menu->addAction(entry.name);
        action->setObjectName(QStringLiteral("explorer.openWith.app"));
        action->setData(entry.id);
        if (const auto image = icons.forDesktopId(entry.id))
            action->setIcon(
                QIcon(QPixmap::fromImage(image->scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        QObject::connect(action, &QAction::triggered, menu, [shared, id = entry.id] {
            if (*shared)
                (*shared)(id);
        });
    }
    if (!applications.isEmpty())
        menu->addSeparator();
    QAction* other = menu->addAction(L::string(QStringLiteral("explorer.openWith.chooseOther")));
    other->setObjectName(QStringLiteral("explorer.openWith.chooseOther"));
    QObject::connect(other, &QAction::triggered, menu, [shared] {
        if (*shared)
            (*shared)(std::nullopt);
    });
    return menu;
}

std::optional<ExternalApps::OpenFailure> ExternalApps::readability(const QString& path)
{
    if (::access(externalAppsBytes(path).constData(), R_OK) == 0)
        return std::nullopt;
    return failureOfError(errno);
}

ExternalApps::OpenFailure ExternalApps::failureOfError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return OpenFailure::missing;
    case EACCES:
    case EPERM:
        return OpenFailure::denied;
    default:
        return OpenFailure::unreadable;
    }
}

ExternalApps::Opened ExternalApps::open(const QStringList& paths, const Entry& application)
{
    QList<QByteArray> files;
    files.reserve(paths.size());
    for (const QString& path : paths) {
        if (const std::optional<OpenFailure> failure = readability(path)) {
            beep();
            return std::unexpected(*failure);
        }
        files.append(externalAppsBytes(path));
    }
    auto started = platform::ApplicationLauncher::launch(application, files);
    if (!started) {
        beep();
        return std::unexpected(started.error().failure == platform::ApplicationLauncher::Failure::needsTerminal
                                   ? OpenFailure::noApplication
                                   : OpenFailure::notStarted);
    }
    return std::move(*started);
}

ExternalApps::Opened ExternalApps::openWithDefault(const QString& path)
{
    // The type of an item that is not there would be guessed from its name alone.
    if (const std::optional<OpenFailure> failure = readability(path)) {
        beep();
        return std::unexpected(*failure);
    }
    const auto application = defaultApplication(path);
    if (!application) {
        beep();
        return std::unexpected(OpenFailure::noApplication);
    }
    return open({path}, *application);
}

namespace {

QString externalAppsShown(const QString& path, ExternalApps::Naming naming)
{
    const QString part = naming == ExternalApps::Naming::path ? path : path.mid(path.lastIndexOf(u'/') + 1);
    return explorer::DisplayName::onOneLine(FileNameCodec::displayed(part));
}

const char* externalAppsKey(ExternalApps::OpenFailure failure)
{
    switch (failure) {
    case ExternalApps::OpenFailure::noApplication:
        return "explorer.open.noApplication";
    case ExternalApps::OpenFailure::notStarted:
        return "explorer.open.notStarted";
    case ExternalApps::OpenFailure::missing:
        return "explorer.open.missing";
    case ExternalApps::OpenFailure::denied:
        return "explorer.open.denied";
    case ExternalApps::OpenFailure::unreadable:
        break;
    }
    return "explorer.open.unreadable";
}

}  // namespace

QString ExternalApps::failureMessage(OpenFailure failure, const QString& path, Naming naming)
{
    return L::text(externalAppsKey(failure)).arg(externalAppsShown(path, naming));
}

QString ExternalApps::terminalFailureMessage(OpenFailure failure, const QString& folder)
{
    const QString shown = externalAppsShown(folder, Naming::name);
    switch (failure) {
    case OpenFailure::noApplication:
        return L::text("explorer.terminal.none").arg(shown);
    case OpenFailure::notStarted:
        return L::text("explorer.terminal.notStarted").arg(shown);
    default:
        return failureMessage(failure, folder);
    }
}

std::optional<ExternalApps::Terminal> ExternalApps::terminalApplication()
{
    m_library->refresh();
    if (const auto scripts = m_library->defaultFor(QStringLiteral("application/x-shellscript"))) {
        // Compared by exact id, as the known terminals are.
        for (const Entry& terminal : m_library->inCategory(QStringLiteral("TerminalEmulator"))) {
            if (terminal.id == scripts->id)
                return Terminal{terminal.id, terminal, {}};
        }
    }
    static const QByteArray fallback("x-terminal-emulator");
    if (const QByteArray program = platform::ChildProcess::findProgram(fallback); !program.isEmpty())
        return Terminal{QString::fromLatin1(fallback), std::nullopt, program};
    return std::nullopt;
}

std::expected<ExternalApps::Terminal, ExternalApps::OpenFailure> ExternalApps::openInTerminal(const QString& folder)
{
    if (const std::optional<OpenFailure> failure = readability(folder)) {
        beep();
        return std::unexpected(*failure);
    }
    const auto terminal = terminalApplication();
    if (!terminal) {
        beep();
        return std::unexpected(OpenFailure::noApplication);
    }
    const QByteArray workingDirectory = externalAppsBytes(folder);
    bool started = false;
    if (terminal->entry) {
        started = platform::ApplicationLauncher::launch(*terminal->entry, {}, workingDirectory).has_value();
    } else {
        started =
            platform::ChildProcess::startDetachedBytes(terminal->program, {{}, workingDirectory, std::nullopt, true})
                .has_value();
    }
    if (!started) {
        beep();
        return std::unexpected(OpenFailure::notStarted);
    }
    return *terminal;
}

QString ExternalApps::chooserNote(const QString& path, bool hasChoices)
{
    if (path.isEmpty() || !applicationsToOpen(path).isEmpty())
        return {};
    const QString shown = externalAppsShown(path, Naming::name);
    return L::text(hasChoices ? "explorer.openWith.noneKnown" : "explorer.openWith.noneKnownNoChoice").arg(shown);
}

QCoro::Task<std::optional<ExternalApps::Entry>> ExternalApps::chooseApplication(QPointer<QWidget> window,
                                                                                ExplorerDialogs& dialogs, QString path)
{
    m_library->refresh();
    const QList<Entry> offered = m_library->offered();
    QList<ApplicationChoice> choices;
    choices.reserve(offered.size());
    for (const Entry& entry : offered)
        choices.append(ApplicationChoice{entry.id, entry.name, entry.icon});
    QString note = chooserNote(path, !choices.isEmpty());
    const std::optional<QString> chosen =
        co_await dialogs.chooseApplication(window, std::move(choices), std::move(note));
    if (!chosen)
        co_return std::nullopt;
    for (const Entry& entry : offered) {
        if (entry.id == *chosen)
            co_return entry;
    }
    co_return std::nullopt;
}

}  // namespace qv::explorerapp
