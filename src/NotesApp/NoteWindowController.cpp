#include "NotesApp/NoteWindowController.h"

#include <QMessageBox>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/FindReplaceController.h"
#include "NotesApp/FutureWatch.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/StatusBarView.h"
#include "NotesApp/TabAccessoryStack.h"
#include "NotesApp/TabController.h"
#include "NotesApp/TabbedWindow.h"
#include "NotesApp/WindowTabGroup.h"
#include "NotesCore/CursorPosition.h"
#include "NotesCore/SpellCheckingPolicy.h"
#include "NotesCore/WordCount.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"

namespace qv::notesapp {

namespace {
constexpr qsizetype kSynchronousWordCountLimit = 262144;
constexpr auto kAutosaveDelay = std::chrono::seconds(1);
} // namespace

QPointer<TabbedWindow> NoteWindowController::s_frameAutosaveOwner;

NoteWindowController::NoteWindowController(notes::TextDocument note, notes::NotesSettings settings_,
                                           RerurPreferences suite, notes::FindOptions findOptions, bool wantsTab,
                                           QUuid windowIdentity_)
    : storedNote(std::move(note)), windowIdentity(windowIdentity_), editor(new EditorViewController(this)),
      settings(std::move(settings_)), m_pendingFindOptions(findOptions)
{
    if (storedNote.fileURL)
        diskStamp = FileStamp::read(*storedNote.fileURL);

    m_window = new TabbedWindow(tabbingIdentifier);
    m_window->setObjectName(QStringLiteral("notesWindow"));
    m_window->setContentWidget(buildContent());
    m_window->setMinimumSize(420, 260);
    m_window->setTabbingMode(wantsTab ? TabbedWindow::TabbingMode::preferred : TabbedWindow::TabbingMode::disallowed);
    m_window->setDelegate(this);
    // Tabs dragged between windows change who is alone in a group.
    connect(m_window, &TabbedWindow::tabGroupChanged, this, &NoteWindowController::refreshTabAccessory);

    if (const auto saved = TabbedWindow::savedFrame(tabbingIdentifier))
        m_window->setFrame(*saved);
    else
        m_window->center();
    if (s_frameAutosaveOwner) {
        m_window->cascadeTopLeft(s_frameAutosaveOwner->frame().topLeft());
    } else {
        s_frameAutosaveOwner = m_window;
        m_window->setFrameAutosaveName(tabbingIdentifier);
    }

    QPointer<NoteWindowController> self(this);
    m_scheduler.emplace(std::chrono::duration_cast<SteadyClock::duration>(kAutosaveDelay), [self] {
        if (self)
            self->autosaveFired();
    });
    m_wordCountTimer.setSingleShot(true);
    connect(&m_wordCountTimer, &QTimer::timeout, this, [this] {
        const quint64 generation = ++m_wordCountGeneration;
        const QString text = this->note().text;
        whenFinished(QtConcurrent::run([text] { return notes::WordCount::count(text); }), this,
                     [this, generation](qsizetype words) {
                         if (m_wordCountGeneration != generation)
                             return;
                         m_wordCount = words;
                         refreshStatusBar();
                         Q_EMIT wordCountUpdated();
                     });
    });

    wire();
    apply(settings);
    apply(suite);
    editor->setText(storedNote.text);
    if (storedNote.text.size() > kSynchronousWordCountLimit)
        scheduleWordCount();
    else
        m_wordCount = notes::WordCount::count(storedNote.text);
    refreshTitle();
    refreshTabAccessory();
    refreshStatusBar();
}

NoteWindowController::~NoteWindowController()
{
    m_wordCountTimer.stop();
    if (m_window) {
        m_window->setDelegate(nullptr);
        m_window->closeWindow();
    }
}

QWidget* NoteWindowController::buildContent()
{
    m_content = new QWidget;
    m_content->resize(760, 560);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_findBar = new FindReplaceController(editor, m_content);
    m_statusBar = new StatusBarView(m_content);
    layout->addWidget(m_findBar);
    layout->addWidget(editor->view(), 1);
    layout->addWidget(m_statusBar);
    QPointer<NoteWindowController> self(this);
    m_findBar->onVisibilityChange = [self](bool visible) {
        if (self)
            self->setFindBarVisible(visible);
    };
    return m_content;
}

void NoteWindowController::setFindBarVisible(bool visible)
{
    m_findBar->setVisible(visible);
    if (m_content)
        m_content->layout()->activate();
}

void NoteWindowController::setStatusBarVisible(bool visible)
{
    if (m_statusBar->isHidden() == !visible)
        return;
    m_statusBar->setHidden(!visible);
    if (m_content)
        m_content->layout()->activate();
}

void NoteWindowController::wire()
{
    QPointer<NoteWindowController> self(this);
    editor->onTextChange = [self] {
        if (self)
            self->textChanged();
    };
    editor->onSelectionChange = [self] {
        if (!self)
            return;
        self->refreshStatusBar();
        self->m_findBar->invalidateStatus();
    };
    editor->onZoomChange = [self] {
        if (self)
            self->refreshStatusBar();
    };
    editor->onFilesDropped = [self](const QStringList& paths) {
        if (!self || !self->tabs)
            return;
        for (const QString& path : paths)
            self->tabs->open(path, self->m_window);
    };
    editor->onFilePromisesDropped = [self](const QList<std::shared_ptr<FilePromiseReceiver>>& receivers) {
        if (self && self->tabs)
            self->tabs->openPromised(receivers, self->m_window);
    };
    m_findBar->applyOptions(m_pendingFindOptions);
    m_findBar->onOptionsChange = [self](const notes::FindOptions& options) {
        if (!self)
            return;
        self->m_pendingFindOptions = options;
        if (self->onFindOptionsChange)
            self->onFindOptionsChange(options);
    };
    editor->onCancel = [self] {
        if (!self || !self->m_findBar->state().isVisible())
            return false;
        self->m_findBar->dismissPanel();
        return true;
    };
    m_statusBar->onEncodingChosen = [self](notes::TextEncoding encoding) {
        if (self)
            self->setEncoding(encoding);
    };
    m_statusBar->onLineEndingChosen = [self](notes::LineEnding ending) {
        if (self)
            self->setLineEnding(ending);
    };
    m_statusBar->onZoomChosen = [self](int percent) {
        if (self)
            self->editor->setZoomPercent(percent);
    };
}

void NoteWindowController::setUntitledNumber(int number)
{
    m_untitledNumber = number;
    refreshTitle();
}

notes::TextDocument NoteWindowController::note()
{
    syncStoredNoteText();
    return storedNote;
}

void NoteWindowController::syncStoredNoteText()
{
    if (!storedNoteTextIsStale)
        return;
    storedNoteTextIsStale = false;
    storedNote.text = editor->textView()->string();
}

void NoteWindowController::textChanged()
{
    storedNoteTextIsStale = true;
    scheduleWordCount();
    markDirty();
    m_findBar->invalidateStatus();
}

SteadyClock::time_point NoteWindowController::steadyNow() const
{
    return tabs ? tabs->steadyClock() : SteadyClock::now();
}

void NoteWindowController::markDirty()
{
    storedNote.isDirty = true;
    if (m_window)
        m_window->setDocumentEdited(true);
    m_scheduler->textChanged(steadyNow());
    refreshStatusBar();
}

bool NoteWindowController::present(const QString& message, const QString& titleKey, std::function<void()> onDismiss)
{
    if (alertOverride) {
        alertOverride(message, titleKey);
        if (onDismiss)
            onDismiss();
        return true;
    }
    if (!m_window || !m_window->tabGroup())
        return false;
    auto* box = new QMessageBox(QMessageBox::Warning, L::string(titleKey), L::string(titleKey), QMessageBox::NoButton,
                                m_window->tabGroup());
    box->setInformativeText(message);
    box->addButton(L::string(QStringLiteral("notes.alert.ok")), QMessageBox::AcceptRole);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [onDismiss = std::move(onDismiss)](int) {
        if (onDismiss)
            onDismiss();
    });
    box->open();
    return true;
}

void NoteWindowController::scheduleWordCount()
{
    ++m_wordCountGeneration;
    m_wordCountTimer.start(wordCountDelayMilliseconds);
}

void NoteWindowController::refreshStatusBar()
{
    NotesTextView* view = editor->textView();
    const notes::TextRange selection = view->selectedRange();
    const QString text = view->string();
    m_statusBar->update(notes::CursorPosition::at(selection.location, editor->lines(), text), selection.length,
                        text.size(), m_wordCount, storedNote.encoding, storedNote.lineEnding, editor->zoomPercent());
}

QString NoteWindowController::displayName() const
{
    if (storedNote.fileURL)
        return storedNote.displayName();
    return L::string(QStringLiteral("notes.untitled")).arg(m_untitledNumber);
}

void NoteWindowController::refreshTitle()
{
    if (!m_window)
        return;
    m_window->setTitle(displayName());
    m_window->setRepresentedFile(storedNote.fileURL);
    m_window->setDocumentEdited(storedNote.isDirty);
}

void NoteWindowController::refreshTabAccessory()
{
    if (!m_window)
        return;
    const bool alone = m_window->tabbedWindows().size() < 2;
    const bool live = storedNote.writesThrough;
    const std::pair<bool, bool> state{live, alone};
    if (m_tabAccessoryState == state)
        return;
    m_tabAccessoryState = state;
    if (!live && !alone) {
        m_window->setAccessoryView(nullptr);
        return;
    }
    QWidget* marker = nullptr;
    if (live) {
        auto* label = new QToolButton;
        label->setObjectName(QStringLiteral("notesLiveWriteMarker"));
        label->setAutoRaise(true);
        label->setEnabled(false);
        const QIcon icon = QIcon::fromTheme(QStringLiteral("media-record"));
        if (icon.isNull())
            label->setText(QStringLiteral("●"));
        else
            label->setIcon(icon);
        label->setStyleSheet(QStringLiteral("color: red;"));
        label->setToolTip(L::string(QStringLiteral("notes.tab.liveWrite")));
        label->setAccessibleName(L::string(QStringLiteral("notes.tab.liveWrite")));
        label->setFixedSize(14, 14);
        marker = label;
    }
    m_window->setAccessoryView(new TabAccessoryStack(marker, alone ? makeTabCloseButton() : nullptr));
}

QToolButton* NoteWindowController::makeTabCloseButton()
{
    const QString label = L::string(QStringLiteral("notes.tab.close"));
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("notesTabCloseButton"));
    const QIcon icon = QIcon::fromTheme(QStringLiteral("window-close"));
    if (icon.isNull())
        button->setText(QStringLiteral("✕"));
    else
        button->setIcon(icon);
    button->setAutoRaise(true);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setFixedSize(16, 16);
    QPointer<TabbedWindow> window = m_window;
    connect(button, &QToolButton::clicked, this, [window] {
        if (window)
            window->performClose();
    });
    return button;
}

void NoteWindowController::apply(const notes::NotesSettings& newSettings)
{
    settings = newSettings;
    editor->setFont(settings.fontName, settings.fontSize);
    if (settings.wrapsLines != editor->wrapsLines())
        editor->setWrapsLines(settings.wrapsLines);
    setStatusBarVisible(settings.showsStatusBar);
    editor->setSpellChecking(notes::SpellCheckingPolicy::isEnabled(settings, storedNote.fileURL));
    refreshStatusBar();
}

void NoteWindowController::apply(const RerurPreferences& suite)
{
    editor->textView()->zoomModifier = suite.shortcutPolicy(SatelliteModuleID::notes).primary;
    m_statusBar->rebuildMenus();
    m_findBar->rebuildOptionsMenu();
    refreshTitle();
    refreshTabAccessory();
    refreshStatusBar();
}

void NoteWindowController::apply(const notes::FindOptions& findOptions)
{
    m_pendingFindOptions = findOptions;
    m_findBar->applyOptions(findOptions);
}

void NoteWindowController::flushAutosaveIfDue(SteadyClock::time_point now) { m_scheduler->flushIfDue(now); }

void NoteWindowController::flushAutosave() { m_scheduler->flushNow(); }

void NoteWindowController::autosaveFired()
{
    if (tabs)
        tabs->persistDraft(this);
    // A file that looks binary, or whose change on disk is unsettled, keeps only its draft until saved.
    if (storedNote.writesThrough && storedNote.fileURL && !diskConflictDeferred
        && !needsBinaryConfirmation(storedNote))
        writeToFile(std::nullopt);
}

void NoteWindowController::setEncoding(notes::TextEncoding encoding)
{
    if (encoding == storedNote.encoding)
        return;
    const notes::TextEncoding old = storedNote.encoding;
    NotesTextView* view = editor->textView();
    if (!view->isUndoingOrRedoing()) {
        QPointer<NoteWindowController> self(this);
        view->registerUndo([self, old] { if (self) self->setEncoding(old); },
                           [self, encoding] { if (self) self->setEncoding(encoding); });
    }
    storedNote.encoding = encoding;
    markDirty();
}

void NoteWindowController::setLineEnding(notes::LineEnding lineEnding)
{
    if (lineEnding == storedNote.lineEnding)
        return;
    const notes::LineEnding old = storedNote.lineEnding;
    NotesTextView* view = editor->textView();
    if (!view->isUndoingOrRedoing()) {
        QPointer<NoteWindowController> self(this);
        view->registerUndo([self, old] { if (self) self->setLineEnding(old); },
                           [self, lineEnding] { if (self) self->setLineEnding(lineEnding); });
    }
    storedNote.lineEnding = lineEnding;
    markDirty();
}

} // namespace qv::notesapp
