#include "NotesApp/FindReplaceController.h"

#include <array>
#include <limits>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/ReplaceAllJob.h"
#include "NotesApp/SlicedFind.h"
#include "NotesApp/SurfaceSlices.h"
#include "NotesCore/ChunkedFind.h"
#include "NotesCore/FindReplace.h"
#include "QuorvelleCore/Foundation/L.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"
#include "QuorvelleUI/SymbolImages.h"

namespace qv::notesapp {

namespace {

using L::text;

QToolButton* iconButton(const QString& symbol, const QString& fallback, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    const QIcon icon = ui::SymbolImages::icon(symbol);
    if (icon.isNull())
        button->setText(fallback);
    else
        button->setIcon(icon);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// A control of the bar that goes out of use while it holds the keys hands them to the field it acts for: left to
// Qt, they would move on to the next control of the window, the status bar's, and typing and Undo would reach
// nothing.
void FindReplaceController::enableKeepingKeys(QWidget* control, bool enabled, QWidget* field)
{
    if (!enabled && control->window()->focusWidget() == control && field->isVisible())
        field->setFocus(Qt::OtherFocusReason);
    control->setEnabled(enabled);
}

FindReplaceController::FindReplaceController(EditorViewController* editor, QWidget* parent)
    : QWidget(parent), m_editor(editor)
{
    m_debounce.setSingleShot(true);
    connect(&m_debounce, &QTimer::timeout, this, &FindReplaceController::refreshStatusNow);
    build();
    applyMode();
}

FindReplaceController::~FindReplaceController()
{
    m_debounce.stop();
}

void FindReplaceController::beep()
{
    Q_EMIT beeped();
    QApplication::beep();
}

void FindReplaceController::build()
{
    setObjectName(QStringLiteral("notesFindBar"));
    m_queryField = new QLineEdit(this);
    m_queryField->setObjectName(QStringLiteral("notesFindQuery"));
    m_replacementField = new QLineEdit(this);
    m_replacementField->setObjectName(QStringLiteral("notesFindReplacement"));
    for (QLineEdit* field : {m_queryField, m_replacementField}) {
        field->setMinimumWidth(140);
        field->installEventFilter(this);
    }
    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("notesFindCount"));
    m_countLabel->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_countLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_countLabel->setFont(small);
    m_previousButton = iconButton(QStringLiteral("chevron.up"), QStringLiteral("↑"), this);
    m_nextButton = iconButton(QStringLiteral("chevron.down"), QStringLiteral("↓"), this);
    m_closeButton = iconButton(QStringLiteral("xmark"), QStringLiteral("✕"), this);
    m_previousButton->setObjectName(QStringLiteral("notesFindPrevious"));
    m_nextButton->setObjectName(QStringLiteral("notesFindNext"));
    m_closeButton->setObjectName(QStringLiteral("notesFindClose"));
    m_optionsButton = new QToolButton(this);
    m_optionsButton->setObjectName(QStringLiteral("notesFindOptions"));
    m_optionsButton->setPopupMode(QToolButton::InstantPopup);
    m_replaceButton = new QPushButton(this);
    m_replaceButton->setObjectName(QStringLiteral("notesFindReplace"));
    m_replaceAllButton = new QPushButton(this);
    m_replaceAllButton->setObjectName(QStringLiteral("notesFindReplaceAll"));
    // Clicked, they leave the keys in the field being typed in, as the bar's other buttons do; Tab still reaches them.
    for (QPushButton* button : {m_replaceButton, m_replaceAllButton})
        button->setFocusPolicy(Qt::TabFocus);
    connect(m_previousButton, &QToolButton::clicked, this, &FindReplaceController::findPrevious);
    connect(m_nextButton, &QToolButton::clicked, this, &FindReplaceController::findNext);
    connect(m_closeButton, &QToolButton::clicked, this, &FindReplaceController::dismissPanel);
    connect(m_replaceButton, &QPushButton::clicked, this, &FindReplaceController::replaceCurrent);
    connect(m_replaceAllButton, &QPushButton::clicked, this, &FindReplaceController::replaceAll);
    connect(m_queryField, &QLineEdit::textEdited, this, [this](const QString& query) {
        m_announcement.reset();
        m_state.query = query;
        scheduleStatusRefresh();
    });
    connect(m_replacementField, &QLineEdit::textEdited, this, [this](const QString& replacement) {
        m_announcement.reset();
        m_state.replacement = replacement;
    });
    connect(m_queryField, &QLineEdit::returnPressed, this, &FindReplaceController::findNext);
    connect(m_replacementField, &QLineEdit::returnPressed, this, &FindReplaceController::replaceCurrent);

    m_findRow = new QWidget(this);
    m_findRow->setObjectName(QStringLiteral("notesFindRow"));
    auto* findLayout = new QHBoxLayout(m_findRow);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->setSpacing(8);
    findLayout->addWidget(m_queryField, 1);
    findLayout->addWidget(m_countLabel);
    findLayout->addWidget(m_previousButton);
    findLayout->addWidget(m_nextButton);
    findLayout->addWidget(m_optionsButton);
    findLayout->addWidget(m_closeButton);
    m_replaceRow = new QWidget(this);
    m_replaceRow->setObjectName(QStringLiteral("notesReplaceRow"));
    auto* replaceLayout = new QHBoxLayout(m_replaceRow);
    replaceLayout->setContentsMargins(0, 0, 0, 0);
    replaceLayout->setSpacing(8);
    replaceLayout->addWidget(m_replacementField, 1);
    replaceLayout->addWidget(m_replaceButton);
    replaceLayout->addWidget(m_replaceAllButton);
    m_replaceAllProgress = new QProgressBar(this);
    m_replaceAllProgress->setObjectName(QStringLiteral("notesFindReplaceAllProgress"));
    m_replaceAllProgress->setRange(0, kReplaceAllSteps);
    m_replaceAllProgress->setTextVisible(false);
    m_replaceAllProgress->setMaximumWidth(120);
    m_replaceAllProgress->hide();
    replaceLayout->addWidget(m_replaceAllProgress);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(10, 6, 10, 6);
    rows->setSpacing(6);
    rows->addWidget(m_findRow);
    rows->addWidget(m_replaceRow);
    // Tab goes from field to field first, then to the buttons of the replacement's row and of the find row: made in
    // another order, the replacement field led to the find row's arrows.
    const std::array<QWidget*, 8> tabOrder{m_queryField,     m_replacementField, m_replaceButton, m_replaceAllButton,
                                           m_previousButton, m_nextButton,       m_optionsButton, m_closeButton};
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setObjectName(QStringLiteral("notesFindSeparator"));
    rows->addWidget(separator);
    rebuildOptionsMenu();
}

void FindReplaceController::applyMode()
{
    setVisible(m_state.isVisible());
    m_replaceRow->setVisible(m_state.showsReplacement());
    m_replacementField->setText(m_state.replacement);
    Q_EMIT visibilityChanged(m_state.isVisible());
    if (m_state.isVisible())
        refreshStatusNow();
}

void FindReplaceController::rebuildOptionsMenu()
{
    auto* menu = new QMenu(m_optionsButton);
    const auto add = [&](const char* key, void (FindReplaceController::*toggle)()) {
        QAction* action = menu->addAction(text(key));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, toggle);
    };
    add("notes.find.caseSensitive", &FindReplaceController::toggleCaseSensitive);
    add("notes.find.wholeWord", &FindReplaceController::toggleWholeWord);
    add("notes.find.wrapsAround", &FindReplaceController::toggleWrapsAround);
    if (QMenu* old = m_optionsButton->menu())
        old->deleteLater();
    m_optionsButton->setMenu(menu);
    m_optionsButton->setText(text("notes.find.options"));
    m_optionsButton->setAccessibleName(text("notes.find.options"));
    setAccessibleName(text("notes.menu.find"));
    m_findRow->setAccessibleName(text("notes.menu.find"));
    m_replaceRow->setAccessibleName(text("notes.menu.replace"));
    m_countLabel->setAccessibleName(text("notes.menu.find"));
    m_queryField->setAccessibleName(text("notes.find.queryPlaceholder"));
    m_replacementField->setAccessibleName(text("notes.find.replacePlaceholder"));
    refreshOptionsMenu();
    m_queryField->setPlaceholderText(text("notes.find.queryPlaceholder"));
    m_replacementField->setPlaceholderText(text("notes.find.replacePlaceholder"));
    m_replaceButton->setText(text("notes.find.replace"));
    m_replaceAllButton->setText(text("notes.find.replaceAll"));
    m_replaceButton->setAccessibleName(text("notes.find.replace"));
    m_replaceAllButton->setAccessibleName(text("notes.find.replaceAll"));
    m_replaceAllProgress->setAccessibleName(text("notes.find.replacing"));
    const std::array<std::pair<QToolButton*, const char*>, 3> labelled{{{m_previousButton, "notes.find.previous"},
                                                                        {m_nextButton, "notes.find.next"},
                                                                        {m_closeButton, "notes.find.close"}}};
    for (const auto& [button, key] : labelled) {
        button->setToolTip(text(key));
        button->setAccessibleName(text(key));
    }
}

void FindReplaceController::refreshOptionsMenu()
{
    const QList<QAction*> actions = m_optionsButton->menu()->actions();
    actions[0]->setChecked(m_state.options.caseSensitive);
    actions[1]->setChecked(m_state.options.wholeWord);
    actions[2]->setChecked(m_state.options.wrapsAround);
}

void FindReplaceController::showFind()
{
    m_state.requestFind();
    applyMode();
    adoptSelectionAsQuery();
    m_queryField->setFocus();
    m_queryField->selectAll();
}

void FindReplaceController::showReplace()
{
    m_state.requestReplace();
    applyMode();
    adoptSelectionAsQuery();
    m_queryField->setFocus();
    m_queryField->selectAll();
}

void FindReplaceController::adoptSelectionAsQuery()
{
    if (!m_editor)
        return;
    NotesTextView* view = m_editor->textView();
    const notes::TextRange selection = view->selectedRange();
    if (selection.length < 1 || selection.length > 200)
        return;
    const QString selected = view->text(selection);
    if (selected.contains(u'\n') || selected.contains(u'\r'))
        return;
    m_state.query = selected;
    m_queryField->setText(selected);
    m_announcement.reset();
    refreshStatusNow();
}

void FindReplaceController::dismissPanel()
{
    if (!m_state.isVisible())
        return;
    m_state.dismiss();
    applyMode();
    if (m_editor && !m_editor->textView()->hasFocus())
        m_editor->textView()->setFocus();
}

void FindReplaceController::applyOptions(const notes::FindOptions& options)
{
    if (options == m_state.options)
        return;
    m_state.options = options;
    refreshOptionsMenu();
    if (m_state.isVisible()) {
        m_announcement.reset();
        refreshStatusNow();
    }
}

void FindReplaceController::invalidateStatus()
{
    if (!m_state.isVisible())
        return;
    ++m_statusGeneration;
    scheduleStatusRefresh();
}

void FindReplaceController::setQuery(const QString& query)
{
    m_queryField->setText(query);
    Q_EMIT m_queryField->textEdited(query);
}

void FindReplaceController::setReplacement(const QString& replacement)
{
    m_replacementField->setText(replacement);
    Q_EMIT m_replacementField->textEdited(replacement);
}

void FindReplaceController::toggleCaseSensitive()
{
    m_state.options.caseSensitive = !m_state.options.caseSensitive;
    optionChanged();
}

void FindReplaceController::toggleWholeWord()
{
    m_state.options.wholeWord = !m_state.options.wholeWord;
    optionChanged();
}

void FindReplaceController::toggleWrapsAround()
{
    m_state.options.wrapsAround = !m_state.options.wrapsAround;
    optionChanged();
}

void FindReplaceController::optionChanged()
{
    m_announcement.reset();
    refreshOptionsMenu();
    Q_EMIT optionsChanged(m_state.options);
    refreshStatusNow();
}

void FindReplaceController::findNext()
{
    findAdjacent(true);
}

void FindReplaceController::findPrevious()
{
    findAdjacent(false);
}

void FindReplaceController::findAdjacent(bool forward)
{
    m_announcement.reset();
    if (!m_editor || m_state.query.isEmpty())
        return;
    // A later request replaces a running one: it searches from the selection as it is now.
    if (m_find) {
        m_find->cancel();
        m_find->deleteLater();
    }
    auto* find = new SlicedFind(m_editor->textView(), m_state.query, m_state.options, forward, findSlice, this);
    m_find = find;
    connect(find, &SlicedFind::finished, this, [this, find](std::optional<notes::TextRange> match) {
        find->deleteLater();
        m_find = nullptr;
        NotesTextView* view = m_editor ? m_editor->textView() : nullptr;
        if (view && match) {
            view->setSelectedRange(*match);
            view->scrollRangeToVisible(*match);
        } else {
            beep();
        }
        refreshStatusNow();
        Q_EMIT findFinished(view && match);
    });
    // A short text is searched whole before this returns; a long one a slice per turn, the bar saying so meanwhile.
    find->start();
    if (m_find == find)
        showCount(L::string(QStringLiteral("notes.find.searching")));
}

bool FindReplaceController::isSearching() const
{
    return m_find && m_find->isRunning();
}

void FindReplaceController::replaceCurrent()
{
    m_announcement.reset();
    if (!m_editor || m_state.query.isEmpty())
        return;
    NotesTextView* view = m_editor->textView();
    const notes::TextRange selection = view->selectedRange();
    // Whether the selection is a match needs only it and the characters around it, never the whole text.
    if (selection.length == m_state.query.size()) {
        const qsizetype from = std::max<qsizetype>(0, selection.location - notes::ChunkedFind::kContext);
        const QString around = view->units({from, selection.end() + notes::ChunkedFind::kContext - from});
        if (notes::isMatchAt(around, from, selection, m_state.query, m_state.options)) {
            replaceCharacters(selection, m_state.replacement);
            const notes::TextRange inserted{selection.location, m_state.replacement.size()};
            view->setSelectedRange(inserted);
            view->scrollRangeToVisible(inserted);
        }
    }
    findNext();
}

void FindReplaceController::replaceCharacters(notes::TextRange range, const QString& replacement)
{
    if (!m_editor)
        return;
    m_editor->textView()->replaceCharacters(range, replacement);
}

void FindReplaceController::refreshStatusNow()
{
    m_debounce.stop();
    if (!m_editor || !m_state.isVisible())
        return;
    NotesTextView* view = m_editor->textView();
    const notes::TextRange selection = view->selectedRange();
    const quint64 generation = ++m_statusGeneration;
    // Copied as bytes a slice per turn and decoded by the worker: copying or decoding a long text at once would
    // hold the window.
    SurfaceSlices::read(view, this, [this, generation, selection](QByteArray bytes, quint64) {
        if (m_statusGeneration != generation)
            return;
        const notes::FindPanelState state = m_state;
        whenFinished(QtConcurrent::run([state, bytes = std::move(bytes), selection] {
                         return state.status(QString::fromUtf8(bytes), selection.location, selection.length);
                     }),
                     this, [this, generation](const std::optional<notes::FindPanelStatus>& status) {
                         if (status && m_statusGeneration == generation)
                             apply(*status);
                     });
    });
}

void FindReplaceController::scheduleStatusRefresh()
{
    m_debounce.start(statusDebounceMilliseconds);
}

void FindReplaceController::apply(const notes::FindPanelStatus& status)
{
    m_shownStatus = status;
    QString label;
    if (m_announcement)
        label = *m_announcement;
    else if (m_state.query.isEmpty())
        label.clear();
    else if (status.matches == 0)
        label = text("notes.find.noResults");
    else if (!status.currentOrdinal)
        label = status.isCapped
                    ? L::string(QStringLiteral("notes.find.totalCapped")).arg(L::locale().toString(status.matches))
                    : L::count("notes.find.total", status.matches);
    else
        label =
            L::string(status.isCapped ? QStringLiteral("notes.find.countCapped") : QStringLiteral("notes.find.count"))
                .arg(L::locale().toString(*status.currentOrdinal), L::locale().toString(status.matches));
    if (isSearching())
        label = L::string(QStringLiteral("notes.find.searching"));
    showCount(label);
    enableKeepingKeys(m_previousButton, status.canFindPrevious(), m_queryField);
    enableKeepingKeys(m_nextButton, status.canFindNext(), m_queryField);
    enableKeepingKeys(m_replaceButton, status.canReplace(), m_replacementField);
    enableKeepingKeys(m_replaceAllButton, status.canReplace() && !m_replacingAll, m_replacementField);
}

void FindReplaceController::showCount(const QString& count)
{
    m_countLabel->setText(count);
    // Named for what it is, the label gives what it says to assistive technologies here.
    m_countLabel->setAccessibleDescription(count);
}

QString FindReplaceController::countText() const
{
    return m_countLabel->text();
}

bool FindReplaceController::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_queryField || watched == m_replacementField) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        dismissPanel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FindReplaceController::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismissPanel();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace qv::notesapp

#include "moc_FindReplaceController.cpp"
