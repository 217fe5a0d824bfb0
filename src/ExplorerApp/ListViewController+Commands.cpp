#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QtConcurrent/QtConcurrentRun>

#include "ExplorerApp/DragSessionCache.h"
#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/ExternalApps.h"
#include "ExplorerApp/ListGridView.h"
#include "ExplorerApp/ListViewController.h"
#include "ExplorerApp/OperationReportRow.h"
#include "ExplorerApp/OperationRunner.h"
#include "ExplorerApp/PasteboardMirror.h"
#include "ExplorerApp/QuickLookPresenter.h"
#include "ExplorerApp/SharePicker.h"
#include "ExplorerCore/ByteCountText.h"
#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/PathClipboard.h"
#include "ExplorerCore/PhoneLocation.h"
#include "ExplorerCore/PlatformPaths.h"
#include "ExplorerCore/Shortcut.h"
#include "ExplorerCore/TextContent.h"
#include "ExplorerCore/TrashAccess.h"
#include "ExplorerCore/UndoStack.h"
#include "Platform/DesktopEntry.h"
#include "PlatformGSettings/GSettingsAccess.h"
#include "QuorvelleCore/Foundation/FileNameCodec.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"
#include <QLoggingCategory>

namespace qv::explorerapp {

using explorer::ClipboardMode;
using explorer::CommandID;
using explorer::MenuTarget;

namespace {

Q_LOGGING_CATEGORY(lcExplorerDelete, "app.quorvelle.explorer.delete")

const QString kBackgroundSchema = QStringLiteral("org.gnome.desktop.background");

/// One picture for every screen: the desktop keeps one for the light and one for the dark style.
std::optional<explorer::OperationError> setGnomeBackground(const QString& path)
{
    const QString uri = QString::fromLatin1(platform::DesktopEntry::fileUri(FileNameCodec::encode(path)));
    for (const QString& key : {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")}) {
        if (!platform::GSettingsAccess::isWritable(kBackgroundSchema, key))
            return explorer::OperationError::toolUnavailable;
        if (!platform::GSettingsAccess::setUserValue(kBackgroundSchema, key, PropertyListValue{uri}))
            return explorer::OperationError::permissionDenied;
    }
    return std::nullopt;
}

}  // namespace

void ListViewController::initCommands()
{
    // Only an X11 session has a clipboard to mirror on.
    m_mirror = new PasteboardMirror(
        QGuiApplication::platformName() == u"xcb" ? PasteboardMirror::sharedReader() : nullptr, this);
    setCommandServices({});
    // The mirror follows the clipboard, so that Paste and the menus know whether it holds files.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, m_mirror, &PasteboardMirror::refresh);
    connect(m_mirror, &PasteboardMirror::changed, this, &ListViewController::commandStateChanged);
    m_mirror->refresh();
}

void ListViewController::setHiddenCommands(QSet<CommandID> commands)
{
    m_hiddenCommands = std::move(commands);
    m_renameHidden = m_hiddenCommands.contains(CommandID::rename);
}

void ListViewController::setCommandServices(CommandServices services)
{
    if (!services.apps)
        services.apps = std::make_shared<ExternalApps>();
    if (!services.dialogs)
        services.dialogs = ExplorerDialogs::windowModal();
    // A failure is told in the window, naming the item: a beep alone leaves the user guessing.
    if (!services.openInTerminal)
        services.openInTerminal = [this, apps = services.apps](const QString& folder) {
            if (const auto terminal = apps->openInTerminal(folder); !terminal)
                showError(ExternalApps::terminalFailureMessage(terminal.error(), folder));
        };
    if (!services.openWithDefault)
        services.openWithDefault = [this, apps = services.apps](const QString& path) {
            if (const ExternalApps::Opened opened = apps->openWithDefault(path); !opened)
                showError(ExternalApps::failureMessage(opened.error(), path));
        };
    if (!services.setDesktopPicture)
        services.setDesktopPicture = setGnomeBackground;
    if (!services.mailFiles)
        services.mailFiles = SharePicker::mailFiles;
    if (!services.quickLook)
        services.quickLook = [](const QStringList& paths, QWidget* window) {
            return QuickLookPresenter::shared().present(paths, window);
        };
    if (!services.showMenu)
        services.showMenu = [](QMenu* menu, const QPoint& global) { menu->popup(global); };
    m_commandServices = std::move(services);
    // The grid's menus show as the table's do.
    m_grid->setMenuPresenter(m_commandServices.showMenu);
}

// Views of the selection

QList<explorer::FileEntry> ListViewController::selectedEntries() const
{
    QList<explorer::FileEntry> out;
    out.reserve(qsizetype(m_selection.selected().size()));
    forEachSelectedEntry([&](const explorer::FileEntry& entry) {
        out.append(entry);
        return true;
    });
    return out;
}

std::optional<explorer::FileEntry> ListViewController::singleSelectedEntry() const
{
    // Stops at the second item: asked on every selection change, it must not walk a select-all.
    const explorer::FileEntry* single = nullptr;
    bool several = false;
    forEachSelectedEntry([&](const explorer::FileEntry& entry) {
        several = single != nullptr;
        single = &entry;
        return !several;
    });
    if (several || !single)
        return std::nullopt;
    return *single;
}

std::optional<explorer::FileEntry> ListViewController::focusedEntry() const
{
    std::optional<qsizetype> index = m_cursor;
    if (!index && !m_selection.selected().empty())
        index = qsizetype(*m_selection.selected().begin());
    if (!index || *index < 0 || *index >= m_entries.size())
        return std::nullopt;
    return m_entries[*index];
}

bool ListViewController::isVolume(const QString& path)
{
    return path == u"/" || explorer::PlatformPaths::system().isVolumeRoot(path)
           || explorer::PhoneLocation::isStorageRoot(path);
}

explorer::SelectionKind::Value ListViewController::selectionKind() const
{
    qint64 files = 0, folders = 0, volumes = 0;
    forEachSelectedEntry([&](const explorer::FileEntry& entry) {
        if (!entry.isDirectory || entry.isPackage)
            ++files;
        else if (isVolume(entry.id))
            ++volumes;
        else
            ++folders;
        return true;
    });
    return explorer::SelectionKind::of(files, folders, volumes);
}

QSet<explorer::ContentClass> ListViewController::selectionContentClasses()
{
    QSet<explorer::ContentClass> classes;
    forEachSelectedEntry([&](const explorer::FileEntry& entry) {
        if ((entry.isDirectory && !entry.isPackage) || !entry.contentType) {
            classes.insert(explorer::ContentClass::other);
        } else {
            auto cached = m_contentClassCache.constFind(*entry.contentType);
            if (cached == m_contentClassCache.constEnd())
                cached = m_contentClassCache.insert(*entry.contentType, explorer::contentClassOf(entry.contentType));
            classes.insert(*cached);
        }
        return classes.size() < 5;
    });
    return classes;
}

// The one entry point of commands on the listing

void ListViewController::perform(CommandID command, std::optional<MenuTarget> target)
{
    cancelRenameOnClick();
    const std::optional<explorer::FileEntry> focused = focusedEntry();
    switch (command) {
    case CommandID::open:
        if (focused)
            Q_EMIT openRequested(*focused);
        break;
    case CommandID::openNewTab:
    case CommandID::openNewWindow:
        if (focused)
            Q_EMIT openInTargetRequested(focused->id, command == CommandID::openNewTab
                                                          ? explorer::OpenTarget::newTab
                                                          : explorer::OpenTarget::newWindow);
        break;
    case CommandID::openInTerminal:
        if (const std::optional<QString> folder = terminalFolder(target))
            m_commandServices.openInTerminal(*folder);
        break;
    case CommandID::eject:
        // Forwarded by the window without a target: it ejects its volumes itself.
        if (target && target->kind == MenuTarget::Kind::volume && !target->paths.isEmpty())
            Q_EMIT ejectRequested(target->paths.first());
        break;
    case CommandID::quickLook:
        if (const QStringList paths = selectedPaths(); !paths.isEmpty())
            m_commandServices.quickLook(paths, window());
        break;
    case CommandID::cut:
    case CommandID::copy:
        setClipboard(selectedPaths(), command == CommandID::cut ? ClipboardMode::cut : ClipboardMode::copy);
        break;
    case CommandID::paste:
        if (target && target->kind == MenuTarget::Kind::folder && !target->paths.isEmpty())
            paste(target->paths.first());
        else if (m_currentFolder)
            paste(*m_currentFolder);
        break;
    case CommandID::copyPath:
        copyPaths(selectedPaths());
        break;
    case CommandID::copyContents:
        copyContentsOfSelection();
        break;
    case CommandID::undo:
        if (m_runner)
            m_runner->undoLast();
        break;
    case CommandID::redo:
        if (m_runner)
            m_runner->redoLast();
        break;
    case CommandID::createShortcut:
        createShortcuts();
        break;
    case CommandID::delete_:
        deleteSelection(false);
        break;
    case CommandID::deletePermanently:
        deleteSelection(true);
        break;
    case CommandID::rename:
        renameSelected();
        break;
    case CommandID::share:
        if (!m_selection.selected().empty())
            shareSelection();
        break;
    case CommandID::compress:
        compressSelection();
        break;
    case CommandID::emptyTrash:
        Q_EMIT emptyTrashRequested();
        break;
    case CommandID::restoreFromTrash:
        Q_EMIT restoreFromTrashRequested(selectedPaths());
        break;
    case CommandID::newFolder:
        createItem(explorer::NewItemKind::folder);
        break;
    case CommandID::newShortcut:
        createItem(explorer::NewItemKind::shortcut);
        break;
    case CommandID::newTextDocument:
        createItem(explorer::NewItemKind::textDocument);
        break;
    case CommandID::newImage:
        createItem(explorer::NewItemKind::image);
        break;
    case CommandID::addFavorite:
        if (focused)
            Q_EMIT addFavoriteRequested(focused->id);
        break;
    case CommandID::removeFavorite:
        if (focused)
            Q_EMIT removeFavoriteRequested(focused->id);
        break;
    case CommandID::selectAll:
        selectEverything();
        break;
    case CommandID::selectNone:
        m_selection.clear();
        syncSelection();
        break;
    case CommandID::invertSelection:
        m_selection.invert(m_entries.size());
        syncSelection();
        break;
    case CommandID::refresh:
        reload();
        break;
    case CommandID::play:
        playSelection();
        break;
    case CommandID::rotateLeft:
        rotateSelection(-1);
        break;
    case CommandID::rotateRight:
        rotateSelection(1);
        break;
    case CommandID::setAsWallpaper:
        setSelectionAsWallpaper();
        break;
    case CommandID::properties:
        Q_EMIT propertiesRequested(focused ? focused->id : m_currentFolder.value_or(QStringLiteral("/")));
        break;
    default:
        break;
    }
}

std::optional<QString> ListViewController::terminalFolder(const std::optional<MenuTarget>& target) const
{
    const MenuTarget chosen = target.value_or(menuTarget());
    switch (chosen.kind) {
    case MenuTarget::Kind::folder:
    case MenuTarget::Kind::volume:
    case MenuTarget::Kind::emptyArea:
    case MenuTarget::Kind::trash:
        return chosen.paths.isEmpty() ? std::nullopt : std::optional<QString>(chosen.paths.first());
    case MenuTarget::Kind::file:
    case MenuTarget::Kind::volumes:
        return m_currentFolder;
    }
    return std::nullopt;
}

void ListViewController::rotateSelection(int quarterTurns)
{
    if (m_runner && !m_selection.selected().empty())
        m_runner->rotate(selectedPaths(), quarterTurns);
}

void ListViewController::showError(const QString& message)
{
    (void)m_commandServices.dialogs->showError(QPointer<QWidget>(window()), message);
}

void ListViewController::createShortcuts()
{
    const QStringList paths = selectedPaths();
    if (!paths.isEmpty())
        (void)runShortcuts(QPointer(this), paths, L::string(QStringLiteral("explorer.shortcut.suffix")));
}

QCoro::Task<> ListViewController::runShortcuts(QPointer<ListViewController> self, QStringList paths, QString suffix)
{
    // One after another into each item's own folder; the first failure ends the run with one alert.
    QFuture<std::optional<explorer::OperationError>> work = QtConcurrent::run(&ioThreadPool(), [paths, suffix] {
        for (const QString& path : paths)
            if (auto made = explorer::Shortcut::create(path, suffix); !made)
                return std::optional<explorer::OperationError>(explorer::mapped(made.error()));
        return std::optional<explorer::OperationError>();
    });
    const std::optional<explorer::OperationError> failure = co_await work;
    if (self && failure)
        self->showError(L::string(explorerapp::messageKey(*failure)));
}

void ListViewController::playSelection()
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty() || m_commandServices.quickLook(paths, window()))
        return;
    // The preview panel shows no media: each item opens in its own application.
    for (const QString& path : paths)
        m_commandServices.openWithDefault(path);
}

void ListViewController::setSelectionAsWallpaper()
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return;
    if (const std::optional<explorer::OperationError> failure = m_commandServices.setDesktopPicture(paths.first()))
        showError(L::string(explorerapp::messageKey(*failure)));
}

QRect ListViewController::selectionAnchor() const
{
    std::optional<qsizetype> index = m_cursor;
    if (!index && !m_selection.selected().empty())
        index = qsizetype(*m_selection.selected().begin());
    if (m_viewMode != explorer::ViewMode::details)
        return QRect(m_grid->mapToGlobal(QPoint(0, 0)), m_grid->size());
    QWidget* viewport = m_table->viewport();
    if (!index || *index < 0 || *index >= m_entries.size())
        return QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    const std::optional<int> row = m_rows->row(*index);
    const QModelIndex first = m_model->index(row.value_or(int(*index)), 0);
    const QRect rect = m_table->visualRect(first);
    return QRect(viewport->mapToGlobal(rect.topLeft()), QSize(viewport->width(), rect.height()));
}

void ListViewController::shareSelection(std::optional<QRect> anchor)
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty())
        return;
    const QRect place = anchor.value_or(selectionAnchor());
    std::unique_ptr<QMenu> picker = SharePicker::menu(
        paths, [mail = m_commandServices.mailFiles](const QStringList& files) { mail(files); }, {}, this);
    QMenu* shown = picker.release();
    shown->setAttribute(Qt::WA_DeleteOnClose);
    // Below the anchor, as a popover under its lower edge.
    m_commandServices.showMenu(shown, place.bottomLeft());
}

// The marks of cut and copied items

void ListViewController::setClipboard(const QStringList& paths, ClipboardMode mode)
{
    if (paths.isEmpty())
        return;
    if (mode == ClipboardMode::cut)
        m_clipboard.cut(paths);
    else
        m_clipboard.copy(paths);
    m_mirror->write(m_clipboard);
    refreshDimming();
    Q_EMIT commandStateChanged();
}

bool ListViewController::refusesNewItems(const QString& folder) const
{
    return explorer::TrashAccess::root(folder, m_trashFolder).has_value();
}

void ListViewController::paste(const QString& folder)
{
    if (refusesNewItems(folder)) {
        Q_EMIT refusedInTrash(true);
        return;
    }
    if (m_runner)
        (void)runPaste(QPointer(this), folder);
}

QCoro::Task<> ListViewController::runPaste(QPointer<ListViewController> self, QString folder)
{
    // The clipboard's present content decides: a read still under way, or one older than the last change, is
    // waited for.
    if (!co_await PasteboardMirror::readPresent(self ? self->m_mirror : nullptr) || !self || !self->m_runner)
        co_return;
    if (const QString refused = self->m_mirror->notAFile(); !refused.isEmpty()) {
        self->showError(PasteboardMirror::notAFileMessage(refused));
        co_return;
    }
    const std::optional<explorer::ClipboardState> read = self->m_mirror->read();
    if (!read || read->isEmpty())
        co_return;
    // The clipboard's meaning wins: another window's cut, or another program's files.
    self->m_clipboard = *read;
    const explorer::ClipboardState pasted = *read;
    const quint64 startedAt = self->m_mirror->changeCount();
    self->m_runner->paste(pasted, folder, [self, pasted, startedAt] {
        if (!self)
            return;
        const bool consumedOwnCut = pasted.mode() == ClipboardMode::cut && self->m_clipboard == pasted;
        self->m_clipboard = self->m_mirror->finishPaste(self->m_clipboard, pasted, startedAt);
        if (consumedOwnCut)
            self->postCutCancelled();
        self->refreshDimming();
        Q_EMIT self->commandStateChanged();
        Q_EMIT self->pasteFinished();
    });
}

void ListViewController::copyPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(explorer::PathClipboard::text(paths));
    m_clipboard.clear();
    refreshDimming();
    Q_EMIT commandStateChanged();
}

void ListViewController::cancelPendingCut()
{
    const std::optional<explorer::ClipboardState> read = m_mirror->read();
    const bool boardHoldsCut = read && read->mode() == ClipboardMode::cut;
    if (m_clipboard.mode() != ClipboardMode::cut && !boardHoldsCut)
        return;
    m_clipboard.clear();
    if (boardHoldsCut) {
        m_mirror->write(m_clipboard);
        postCutCancelled();
    }
    refreshDimming();
    Q_EMIT commandStateChanged();
}

void ListViewController::refreshDimming()
{
    // The cells ask the marks as they draw: only what is on screen needs drawing again.
    m_model->refreshAll();
    m_grid->update();
}

// Copy contents

QCoro::Task<Expected<QString, ListViewController::CopyContentsFailure>>
ListViewController::readTextContents(std::shared_ptr<const explorer::FileSystemService> fs, QString path)
{
    QFuture<Expected<QString, CopyContentsFailure>> work =
        QtConcurrent::run(&ioThreadPool(), [fs, path]() -> Expected<QString, CopyContentsFailure> {
            using Failure = CopyContentsFailure;
            const auto entry = fs->entry(path, {});
            if (!entry)
                return std::unexpected(Failure::vanished);
            if (entry->isDirectory)
                return std::unexpected(Failure::notText);
            if (entry->size && *entry->size > explorer::TextFileContent::maxBytes)
                return std::unexpected(Failure::tooLarge);
            // Read in chunks, never mapped: a file another program shortens meanwhile only ends the read early.
            constexpr qint64 chunk = 1 << 20;
            QByteArray bytes;
            for (;;) {
                const auto part = fs->readRange(path, bytes.size(), chunk, {});
                if (!part)
                    return std::unexpected(bytes.isEmpty() && !fs->entry(path, {}) ? Failure::vanished
                                                                                   : Failure::notText);
                bytes += *part;
                if (bytes.size() > explorer::TextFileContent::maxBytes)
                    return std::unexpected(Failure::tooLarge);
                if (part->size() < chunk)
                    break;
            }
            std::optional<QString> text = explorer::TextFileContent::decode(bytes);
            if (!text)
                return std::unexpected(Failure::notText);
            return *text;
        });
    co_return co_await work;
}

void ListViewController::copyContentsOfSelection()
{
    const std::optional<explorer::FileEntry> entry = singleSelectedEntry();
    if (!entry || entry->isDirectory || !explorer::TextFileContent::isCopyable(entry->contentType))
        return;
    (void)runCopyContents(QPointer(this), entry->id, entry->name);
}

QCoro::Task<> ListViewController::runCopyContents(QPointer<ListViewController> self, QString path, QString name)
{
    if (!self)
        co_return;
    const auto text = co_await readTextContents(self->m_services.fs, path);
    if (!self)
        co_return;
    if (text) {
        QGuiApplication::clipboard()->setText(*text);
        // Copying text ends a pending cut here.
        self->m_clipboard.clear();
        self->refreshDimming();
        Q_EMIT self->commandStateChanged();
        co_return;
    }
    const QString shown = FileNameCodec::displayed(name);
    switch (text.error()) {
    case CopyContentsFailure::tooLarge:
        self->showError(
            L::string(QStringLiteral("explorer.copyContents.tooLarge"))
                .arg(shown, explorer::ByteCountText::text(explorer::TextFileContent::maxBytes, L::locale())));
        break;
    case CopyContentsFailure::notText:
        self->showError(L::string(QStringLiteral("explorer.copyContents.notText")).arg(shown));
        break;
    case CopyContentsFailure::vanished:
        self->showError(L::string(QStringLiteral("explorer.copyContents.vanished")).arg(shown));
        break;
    }
}

// Delete, compress

void ListViewController::deleteSelection(bool permanent)
{
    cancelRenameOnClick();
    const QStringList paths = selectedPaths();
    // Items already in a trash cannot go to the trash again.
    const bool forGood =
        permanent || (!paths.isEmpty() && m_sources.isSelectionInTrash && m_sources.isSelectionInTrash(paths));
    qCInfo(lcExplorerDelete).noquote() << QStringLiteral(
                                              "excluir: %1 selecionado(s), %2 URL(s), permanente=%3, executor=%4")
                                              .arg(m_selection.selected().size())
                                              .arg(paths.size())
                                              .arg(forGood ? u"true" : u"false", m_runner ? u"true" : u"false");
    if (!paths.isEmpty() && m_runner)
        m_runner->deleteItems(paths, forGood);
}

void ListViewController::compressSelection()
{
    const QStringList paths = selectedPaths();
    if (paths.isEmpty() || !m_runner)
        return;
    const qsizetype slash = paths.first().lastIndexOf(u'/');
    m_runner->compress(paths, slash <= 0 ? QStringLiteral("/") : paths.first().left(slash));
}

// The table's edit actions

bool ListViewController::isEditActionEnabled(ListEditAction action) const
{
    switch (action) {
    case ListEditAction::cut:
        return !m_selection.selected().empty() && !m_hiddenCommands.contains(CommandID::cut);
    case ListEditAction::copy:
        return !m_selection.selected().empty();
    case ListEditAction::rename:
        return !m_selection.selected().empty() && !m_hiddenCommands.contains(CommandID::rename);
    case ListEditAction::paste:
        return m_runner && m_currentFolder && m_mirror->hasFiles() && !m_hiddenCommands.contains(CommandID::paste)
               && !refusesNewItems(*m_currentFolder);
    case ListEditAction::undo:
        // An open rename field has its own undo.
        return m_runner && m_undoStack && m_undoStack->canUndo() && !isRenaming();
    case ListEditAction::redo:
        return m_runner && m_undoStack && m_undoStack->canRedo() && !isRenaming();
    case ListEditAction::selectAll:
        return true;
    }
    return true;
}

void ListViewController::performEditAction(ListEditAction action)
{
    switch (action) {
    case ListEditAction::cut:
        perform(CommandID::cut);
        break;
    case ListEditAction::copy:
        perform(CommandID::copy);
        break;
    case ListEditAction::paste:
        perform(CommandID::paste);
        break;
    case ListEditAction::undo:
        perform(CommandID::undo);
        break;
    case ListEditAction::redo:
        perform(CommandID::redo);
        break;
    case ListEditAction::rename:
        perform(CommandID::rename);
        break;
    case ListEditAction::selectAll:
        selectEverything();
        break;
    }
}

}  // namespace qv::explorerapp
