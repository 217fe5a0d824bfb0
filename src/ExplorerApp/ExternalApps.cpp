#include "ExplorerApp/ExternalApps.h"

#include <cstdlib>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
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

ExternalApps::Opened ExternalApps::open(const QStringList& paths, const Entry& application)
{
    QList<QByteArray> files;
    files.reserve(paths.size());
    for (const QString& path : paths)
        files.append(externalAppsBytes(path));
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
    const auto application = defaultApplication(path);
    if (!application) {
        beep();
        return std::unexpected(OpenFailure::noApplication);
    }
    return open({path}, *application);
}

QString ExternalApps::failureMessage(OpenFailure failure, const QString& path)
{
    const QString name = explorer::DisplayName::onOneLine(FileNameCodec::displayed(QFileInfo(path).fileName()));
    return L::string(failure == OpenFailure::noApplication ? QStringLiteral("explorer.open.noApplication")
                                                           : QStringLiteral("explorer.open.notStarted"))
        .arg(name);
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

std::optional<ExternalApps::Terminal> ExternalApps::openInTerminal(const QString& folder)
{
    const auto terminal = terminalApplication();
    if (!terminal) {
        beep();
        return std::nullopt;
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
        return std::nullopt;
    }
    return terminal;
}

QCoro::Task<std::optional<ExternalApps::Entry>> ExternalApps::chooseApplication(QPointer<QWidget> window,
                                                                                ExplorerDialogs& dialogs)
{
    m_library->refresh();
    const QList<Entry> offered = m_library->offered();
    QList<ApplicationChoice> choices;
    choices.reserve(offered.size());
    for (const Entry& entry : offered)
        choices.append(ApplicationChoice{entry.id, entry.name, entry.icon});
    const std::optional<QString> chosen = co_await dialogs.chooseApplication(window, std::move(choices));
    if (!chosen)
        co_return std::nullopt;
    for (const Entry& entry : offered) {
        if (entry.id == *chosen)
            co_return entry;
    }
    co_return std::nullopt;
}

}  // namespace qv::explorerapp
