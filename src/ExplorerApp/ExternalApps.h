#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "Platform/ApplicationLauncher.h"
#include "Platform/ApplicationLibrary.h"

class QMenu;
class QWidget;

namespace qv::explorerapp {

class ExplorerDialogs;

/// Hands files and folders to other applications: the open-with list of a file, the default application, the
/// chooser of any installed application, and a folder opened in a terminal. Every program goes through the
/// application library's launcher, so through `ChildProcess` and never a shell; a file is always an argument,
/// never executed (a desktop entry in a browsed folder is a file like any other). Paths are the explorer's text
/// form: they reach the programs as the exact bytes of the names (`FileNameCodec`). A failure beeps and says why, for
/// the caller's alert (`failureMessage`): a file is looked at before any program starts, so that one that is gone or
/// cannot be read is told as such rather than handed to an application that would fail on it. Main thread.
class ExternalApps final {
public:
    using Entry = platform::ApplicationLibrary::Entry;
    using Command = platform::ApplicationLauncher::Command;

    /// Why a file did not open.
    enum class OpenFailure {
        /// No installed application that can start here opens the file's type.
        noApplication,
        /// The application's program could not be started, or its entry is broken.
        notStarted,
        /// Nothing is at the path (or a folder on the way is no folder).
        missing,
        /// The user may not read the item (or search a folder on the way).
        denied,
        /// The item could not be looked at for another reason (an input/output error, a name too long...).
        unreadable,
    };
    using Opened = std::expected<QList<Command>, OpenFailure>;

    /// The terminal that opens folders: an entry, or Debian's `x-terminal-emulator` from PATH (`entry` empty).
    struct Terminal {
        QString id;
        std::optional<Entry> entry;
        QByteArray program;
    };

    /// `beep` plays the failure sound (the application's when empty). `library` is refreshed on each question.
    explicit ExternalApps(
        std::shared_ptr<platform::ApplicationLibrary> library = std::make_shared<platform::ApplicationLibrary>(),
        std::function<void()> beep = {});

    /// `path` made absolute against the current folder, as text only: the file name codec's escapes survive.
    static QString absolutePath(const QString& path);
    /// The MIME type the explorer gives the file (by its name, then its contents).
    static QString mimeTypeOf(const QString& path);
    /// The default application first and once, then the others that can open the file; empty when none can.
    QList<Entry> applicationsToOpen(const QString& path);
    std::optional<Entry> defaultApplication(const QString& path);
    /// The Open With submenu: one item per application of `applicationsToOpen` (its name, its 16-pixel icon, its
    /// desktop-file id as the item's data), a separator when there is one, then "choose another" (no data).
    /// `chosen` gets the id, or none for "choose another". The caller owns the menu.
    QMenu* openWithMenu(const QString& path, std::function<void(std::optional<QString> id)> chosen,
                        QWidget* parent = nullptr);
    /// Starts `application` with the files; the commands started, or the failure after a beep (the first file that
    /// is missing or cannot be read, before anything starts).
    Opened open(const QStringList& paths, const Entry& application);
    /// Opens the file with its default application; the failure after a beep.
    Opened openWithDefault(const QString& path);
    /// Whether the item at `path` is there and may be read: none when it may, else why not.
    static std::optional<OpenFailure> readability(const QString& path);
    /// The failure an `errno` of looking at an item stands for.
    static OpenFailure failureOfError(int error);
    /// How an alert names the item: by its name, where a window shows its folder, or by its whole path.
    enum class Naming { name, path };
    /// The sentence that tells the user why the file at `path` did not open, naming it on one line.
    static QString failureMessage(OpenFailure failure, const QString& path, Naming naming = Naming::name);
    /// The sentence that tells the user why no terminal opened in `folder`, naming the folder on one line.
    static QString terminalFailureMessage(OpenFailure failure, const QString& folder);

    /// The default application of shell scripts when it is a terminal (category TerminalEmulator), else
    /// `x-terminal-emulator` found in PATH, else none.
    std::optional<Terminal> terminalApplication();
    /// Starts the terminal with the folder as its working folder; the terminal, or the failure after a beep
    /// (`noApplication` when there is no terminal).
    std::expected<Terminal, OpenFailure> openInTerminal(const QString& folder);

    /// Asks for any installed application through `dialogs`; none when cancelled. For a file at `path` that no
    /// application is known to open, the chooser says so, and whether any application is there to choose.
    QCoro::Task<std::optional<Entry>> chooseApplication(QPointer<QWidget> window, ExplorerDialogs& dialogs,
                                                        QString path = {});
    /// What the chooser says for the file at `path` when no application is known to open it; empty otherwise.
    QString chooserNote(const QString& path, bool hasChoices);

private:
    void beep() const;

    std::shared_ptr<platform::ApplicationLibrary> m_library;
    std::function<void()> m_beep;
};

}  // namespace qv::explorerapp
