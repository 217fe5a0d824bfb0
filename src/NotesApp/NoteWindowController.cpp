#include "NotesApp/NoteWindowController.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/FindReplaceController.h"
#include "NotesApp/NoteQuestions.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/StatusBarView.h"
#include "NotesApp/SurfaceSlices.h"
#include "NotesApp/TabAccessoryStack.h"
#include "NotesApp/VisibleControls.h"
#include "NotesCore/CursorPosition.h"
#include "NotesCore/DraftStore.h"
#include "NotesCore/EncodingDetector.h"
#include "NotesCore/SpellCheckingPolicy.h"
#include "NotesCore/WordCount.h"
#include "QuorvelleCore/Foundation/ControlPictures.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleCore/Satellites/SatelliteModuleID.h"
#include "QuorvelleCoreUI/TabbedWindow.h"
#include "QuorvelleCoreUI/WindowFrames.h"
#include "QuorvelleCoreUI/WindowTabGroup.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::notesapp {

namespace {
constexpr qsizetype kSynchronousWordCountLimit = 262144;
constexpr auto kAutosaveDelay = std::chrono::seconds(1);
}  // namespace

QPointer<TabbedWindow> NoteWindowController::s_frameAutosaveOwner;

NoteWindowController::NoteWindowController(notes::TextDocument note, notes::NotesSettings settings,
                                           RerurPreferences suite, notes::FindOptions findOptions, bool wantsTab,
                                           QUuid windowIdentity, Services services)
    : m_services(std::move(services)), m_windowIdentity(windowIdentity), m_editor(new EditorViewController(this)),
      m_note(std::move(note)), m_settings(std::move(settings)), m_suite(suite), m_pendingFindOptions(findOptions)
{
    if (m_note.fileURL)
        m_diskStamp = FileStamp::read(*m_note.fileURL);

    m_window = new TabbedWindow(tabbingIdentifier);
    m_window->setObjectName(QStringLiteral("notesWindow"));
    m_window->setContentWidget(buildContent());
    m_window->setInitialFirstResponder(m_editor->textView());
    m_window->setMinimumSize(420, 260);
    m_window->setTabbingMode(wantsTab ? TabbedWindow::TabbingMode::preferred : TabbedWindow::TabbingMode::disallowed);
    m_window->setDelegate(this);
    // Tabs dragged between windows change who is alone in a group.
    connect(m_window, &TabbedWindow::tabGroupChanged, this, &NoteWindowController::refreshTabAccessory);

    if (const auto saved = WindowFrames::saved(tabbingIdentifier))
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
        // The bytes are copied as the surface holds them, a slice per turn; decoding the whole text is the worker's.
        SurfaceSlices::read(m_editor->textView(), this, [this, generation](QByteArray bytes, quint64) {
            if (m_wordCountGeneration != generation)
                return;
            whenFinished(QtConcurrent::run(
                             [bytes = std::move(bytes)] { return notes::WordCount::count(QString::fromUtf8(bytes)); }),
                         this, [this, generation](const std::optional<qsizetype>& words) {
                             if (!words || m_wordCountGeneration != generation)
                                 return;
                             m_wordCount = *words;
                             refreshStatusBar();
                             Q_EMIT wordCountUpdated();
                         });
        });
    });

    wire();
    m_actions = makeActions();
    apply(m_settings);
    apply(suite);
    m_editor->setText(m_note.text);
    if (m_note.text.size() > kSynchronousWordCountLimit)
        scheduleWordCount();
    else
        m_wordCount = notes::WordCount::count(m_note.text);
    refreshTitle();
    refreshTabAccessory();
    refreshStatusBar();
}

NoteWindowController::~NoteWindowController()
{
    m_wordCountTimer.stop();
    // A write waiting for the text gets it while the editor is still there.
    m_destroying = true;
    if (!m_textWaiters.isEmpty() && m_window)
        syncStoredNoteText();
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
    m_content->setObjectName(QStringLiteral("notesWindowContent"));
    m_content->setAccessibleName(L::string(QStringLiteral("notes.window.title")));
    m_findBar = new FindReplaceController(m_editor, m_content);
    m_statusBar = new StatusBarView(m_content);
    layout->addWidget(m_findBar);
    layout->addWidget(m_editor->view(), 1);
    layout->addWidget(m_statusBar);
    connect(m_findBar, &FindReplaceController::visibilityChanged, this, &NoteWindowController::setFindBarVisible);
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
    connect(m_editor, &EditorViewController::textChanged, this, &NoteWindowController::textChanged);
    // The end of an edit is reported a turn later; a save or draft in between must still read the edited text.
    connect(m_editor->textView(), &NotesTextView::editStarting, this, [this] { m_noteTextIsStale = true; });
    connect(m_editor, &EditorViewController::selectionChanged, this, [this] {
        refreshStatusBar();
        m_findBar->invalidateStatus();
    });
    connect(m_editor, &EditorViewController::zoomChanged, this, &NoteWindowController::refreshStatusBar);
    connect(m_editor, &EditorViewController::filesDropped, this, &NoteWindowController::filesDropped);
    connect(m_editor, &EditorViewController::filePromisesDropped, this, &NoteWindowController::filePromisesDropped);
    connect(m_editor, &EditorViewController::cancelRequested, this, [this](bool* handled) {
        if (!m_findBar->state().isVisible())
            return;
        m_findBar->dismissPanel();
        *handled = true;
    });
    m_findBar->applyOptions(m_pendingFindOptions);
    connect(m_findBar, &FindReplaceController::optionsChanged, this, [this](const notes::FindOptions& options) {
        m_pendingFindOptions = options;
        Q_EMIT findOptionsChanged(options);
    });
    connect(m_statusBar, &StatusBarView::encodingChosen, this, &NoteWindowController::setEncoding);
    connect(m_statusBar, &StatusBarView::lineEndingChosen, this, &NoteWindowController::setLineEnding);
    connect(m_statusBar, &StatusBarView::zoomChosen, m_editor, &EditorViewController::setZoomPercent);
}

void NoteWindowController::setUntitledNumber(int number)
{
    m_untitledNumber = number;
    refreshTitle();
}

notes::TextDocument NoteWindowController::note()
{
    syncStoredNoteText();
    return m_note;
}

void NoteWindowController::syncStoredNoteText()
{
    if (m_noteTextIsStale) {
        m_noteTextIsStale = false;
        m_note.text = m_editor->textView()->string();
    }
    if (!m_textWaiters.isEmpty())
        deliverNoteText(m_note.text, m_editor->isViewLoaded() ? m_editor->textView()->revision() : 0, std::nullopt);
}

void NoteWindowController::withNoteText(NoteTextWaiter then)
{
    NotesTextView* view = m_editor->textView();
    // A text still arriving is read once it has all arrived.
    if (!m_noteTextIsStale || (!view->isArriving() && view->utf8Length() <= kSynchronousTextBytes)) {
        syncStoredNoteText();
        then(m_note.text, view->revision(), std::nullopt);
        return;
    }
    m_textWaiters.append(std::move(then));
    if (m_textWaiters.size() > 1)
        return;
    const quint64 generation = ++m_textReadGeneration;
    SurfaceSlices::read(view, this, [this, generation](QByteArray bytes, quint64 revision) {
        if (generation != m_textReadGeneration)
            return;
        // Whether it looks binary is found out there too: a write asks first about a text that does.
        whenFinished(QtConcurrent::run([bytes = std::move(bytes)] {
                         QString text = QString::fromUtf8(bytes);
                         const bool binary = notes::EncodingDetector::looksBinary(text);
                         return std::pair(std::move(text), binary);
                     }),
                     this, [this, generation, revision](const std::optional<std::pair<QString, bool>>& read) {
                         if (generation != m_textReadGeneration)
                             return;
                         if (!read)
                             return syncStoredNoteText();
                         if (m_editor->isViewLoaded() && m_editor->textView()->revision() == revision) {
                             // The text it replaces is as long: handing its memory back is a worker's wait too.
                             (void)QtConcurrent::run([old = std::exchange(m_note.text, read->first)] {});
                             m_noteTextIsStale = false;
                         }
                         deliverNoteText(read->first, revision, read->second);
                     });
    });
}

void NoteWindowController::deliverNoteText(const QString& text, quint64 revision, std::optional<bool> looksBinary)
{
    // A read still running is for callers served now.
    ++m_textReadGeneration;
    const auto waiters = std::exchange(m_textWaiters, {});
    for (const auto& waiter : waiters)
        waiter(text, revision, looksBinary);
}

void NoteWindowController::textChanged()
{
    m_noteTextIsStale = true;
    scheduleWordCount();
    markDirty();
    m_findBar->invalidateStatus();
}

void NoteWindowController::markDirty()
{
    m_note.isDirty = true;
    if (m_window)
        m_window->setDocumentEdited(true);
    m_scheduler->textChanged(m_services.steadyClock());
    refreshStatusBar();
}

bool NoteWindowController::present(const QString& message, const QString& titleKey, std::function<void()> onDismiss)
{
    if (!m_window || !m_window->tabGroup())
        return false;
    alertThen(m_services.questions, m_window, message, titleKey, std::move(onDismiss));
    return true;
}

QCoro::Task<> NoteWindowController::alertThen(std::shared_ptr<NoteQuestions> questions, QPointer<TabbedWindow> window,
                                              QString message, QString titleKey, std::function<void()> onDismiss)
{
    co_await questions->alert(window, message, titleKey);
    if (onDismiss)
        onDismiss();
}

void NoteWindowController::scheduleWordCount()
{
    ++m_wordCountGeneration;
    m_wordCountTimer.start(m_services.wordCountDelay);
}

void NoteWindowController::refreshStatusBar()
{
    if (!m_statusBar)
        return;
    const EditorViewController::Place place = m_editor->place();
    m_statusBar->setSnapshot({place.position, place.selection, place.characters, m_wordCount, m_note.encoding,
                              m_note.lineEnding, m_editor->zoomPercent()});
}

QString NoteWindowController::displayName() const
{
    // A file's name may hold a line feed or another control: the name stays on one line in the tab, the title and
    // the questions.
    if (m_note.fileURL)
        return VisibleControls::drawable(ControlPictures::onOneLine(m_note.displayName()), QApplication::font());
    return L::string(QStringLiteral("notes.untitled")).arg(m_untitledNumber);
}

void NoteWindowController::refreshTitle()
{
    if (!m_window)
        return;
    m_window->setTitle(displayName());
    m_window->setRepresentedFile(m_note.fileURL);
    m_window->setDocumentEdited(m_note.isDirty);
}

void NoteWindowController::refreshTabAccessory()
{
    if (!m_window)
        return;
    const bool alone = m_window->tabbedWindows().size() < 2;
    const bool live = m_note.writesThrough;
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
        const QIcon icon = ui::SymbolImages::icon(QStringLiteral("record.circle"));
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
    const QIcon icon = ui::SymbolImages::icon(QStringLiteral("xmark"));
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

void NoteWindowController::apply(const notes::NotesSettings& settings)
{
    m_settings = settings;
    m_editor->setFont(m_settings.fontName, m_settings.fontSize);
    if (m_settings.wrapsLines != m_editor->wrapsLines())
        m_editor->setWrapsLines(m_settings.wrapsLines);
    setStatusBarVisible(m_settings.showsStatusBar);
    m_editor->setSpellChecking(notes::SpellCheckingPolicy::isEnabled(m_settings, m_note.fileURL));
    refreshStatusBar();
}

void NoteWindowController::apply(const RerurPreferences& suite)
{
    m_suite = suite;
    m_editor->textView()->zoomModifier = suite.shortcutPolicy(SatelliteModuleID::notes).primary;
    m_statusBar->rebuildMenus();
    m_findBar->rebuildOptionsMenu();
    m_content->setAccessibleName(L::string(QStringLiteral("notes.window.title")));
    m_editor->applyLanguage();
    refreshTitle();
    refreshTabAccessory();
    refreshStatusBar();
}

void NoteWindowController::apply(const notes::FindOptions& findOptions)
{
    m_pendingFindOptions = findOptions;
    m_findBar->applyOptions(findOptions);
}

void NoteWindowController::flushAutosaveIfDue(SteadyClock::time_point now)
{
    // A replacement being made over several turns is saved once it is whole.
    if (m_editor->isViewLoaded() && m_editor->textView()->isHeld())
        return;
    m_scheduler->flushIfDue(now);
}

void NoteWindowController::flushAutosave()
{
    m_scheduler->flushNow();
}

void NoteWindowController::autosaveFired()
{
    autosaveDraft();
    // A file that looks binary, or whose change on disk is unsettled, keeps only its draft until saved.
    if (m_note.writesThrough && m_note.fileURL && !m_diskConflictDeferred)
        writeToFile(std::nullopt, {}, true);
}

void NoteWindowController::autosaveDraft()
{
    NotesTextView* view = m_editor->isViewLoaded() ? m_editor->textView() : nullptr;
    // A text over the limit is refused without being read; the length needs no copy.
    if (!view || !m_noteTextIsStale || (!view->isArriving() && view->utf8Length() <= kSynchronousTextBytes)
        || view->utf16Length() + view->unitsToArrive() > notes::DraftStore::maxDraftLength) {
        Q_EMIT draftChanged();
        return;
    }
    // A later autosave's read supersedes this one's; both would write the same text.
    const quint64 generation = ++m_draftReadGeneration;
    withNoteText([this, generation](const QString& text, quint64 revision, std::optional<bool>) {
        if (generation != m_draftReadGeneration)
            return;
        notes::TextDocument document = m_note;
        document.text = text;
        // Changed after the copy was made: the draft is not the text any more, so another autosave is due.
        if (m_editor->isViewLoaded() && m_editor->textView()->revision() != revision)
            m_scheduler->textChanged(m_services.steadyClock());
        Q_EMIT draftRead(document);
    });
}

namespace {

// Undo and redo of a document property set through `set`, unless undoing or redoing is what sets it now.
template <class T, class Set>
void registerPropertyUndo(NotesTextView* view, NoteWindowController* controller, T old, T now, Set set)
{
    if (view->isUndoingOrRedoing())
        return;
    QPointer<NoteWindowController> self(controller);
    view->registerUndo(
        [self, old, set] {
            if (self)
                set(*self, old);
        },
        [self, now, set] {
            if (self)
                set(*self, now);
        });
}

}  // namespace

void NoteWindowController::setEncoding(notes::TextEncoding encoding)
{
    if (encoding == m_note.encoding)
        return;
    registerPropertyUndo(m_editor->textView(), this, m_note.encoding, encoding,
                         [](NoteWindowController& c, notes::TextEncoding e) { c.setEncoding(e); });
    m_note.encoding = encoding;
    markDirty();
}

void NoteWindowController::setLineEnding(notes::LineEnding lineEnding)
{
    if (lineEnding == m_note.lineEnding)
        return;
    registerPropertyUndo(m_editor->textView(), this, m_note.lineEnding, lineEnding,
                         [](NoteWindowController& c, notes::LineEnding e) { c.setLineEnding(e); });
    m_note.lineEnding = lineEnding;
    markDirty();
}

}  // namespace qv::notesapp

#include "moc_NoteWindowController.cpp"
