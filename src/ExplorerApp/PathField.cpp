#include "ExplorerApp/PathField.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>

#include "ExplorerCore/FileSystemService.h"
#include "ExplorerCore/PathBar.h"
#include "QuorvelleCore/Foundation/IoPool.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::explorerapp {

namespace {

using EditCommand = explorer::PathBarCompletionPolicy::EditCommand;

QCoro::Task<> pathFieldList(QPointer<PathField> field, std::shared_ptr<const explorer::FileSystemService> fs,
                            QString folder, std::function<void(QList<explorer::FileEntry>)> deliver)
{
    auto job = runIo([fs, folder](std::stop_token stop) {
        auto listed = fs->contents(folder, stop);
        return listed ? std::move(*listed) : QList<explorer::FileEntry>();
    });
    QFuture<QList<explorer::FileEntry>> future = job.future();
    QList<explorer::FileEntry> entries = co_await future;
    if (field)
        deliver(std::move(entries));
}

}  // namespace

PathField::PathField(std::shared_ptr<const explorer::FileSystemService> fs, QString current, QString home,
                     QWidget* parent)
    : QLineEdit(parent), m_fs(std::move(fs)), m_current(std::move(current)), m_home(std::move(home))
{
    setObjectName(QStringLiteral("explorer.newShortcut.path"));
    setAccessibleName(L::string(QStringLiteral("explorer.newShortcut.title")));
    setPlaceholderText(L::string(QStringLiteral("explorer.newShortcut.placeholder")));
    setMinimumWidth(360);
    connect(this, &QLineEdit::textEdited, this, &PathField::textWasEdited);
}

void PathField::endCompletion()
{
    ++m_listingGeneration;
    m_isListing = false;
    m_entries.clear();
    m_completionParent.reset();
    m_suggestion.reset();
    m_wantsSuggestion = false;
}

std::optional<explorer::InlineCompletion::Suggestion> PathField::activeSuggestion() const
{
    if (!m_suggestion || !m_suggestion->remainder)
        return std::nullopt;
    const QString& typed = m_suggestion->typed;
    const QString& remainder = *m_suggestion->remainder;
    if (text() != typed + remainder || selectionStart() != typed.size() || selectedText().size() != remainder.size())
        return std::nullopt;
    return m_suggestion;
}

void PathField::setFolders(QString current, QString home)
{
    m_current = std::move(current);
    m_home = std::move(home);
    endCompletion();
}

void PathField::inputMethodEvent(QInputMethodEvent* event)
{
    m_isComposing = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

bool PathField::event(QEvent* event)
{
    // Keys bound to menu items type while the field has the keyboard; Control and Meta combinations stay shortcuts.
    if (event->type() == QEvent::ShortcutOverride && !isReadOnly()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
            event->accept();
            return true;
        }
    }
    // Tab would move the focus before keyPressEvent sees it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab
        && activeSuggestion()) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QLineEdit::event(event);
}

void PathField::keyPressEvent(QKeyEvent* event)
{
    const auto suggestion = activeSuggestion();
    const int key = event->key();
    if (suggestion && (key == Qt::Key_Tab || key == Qt::Key_Right)) {
        // The completed name stays as typed text.
        setCursorPosition(int(text().size()));
        m_suggestion.reset();
        return;
    }
    if (suggestion && (key == Qt::Key_Escape || key == Qt::Key_Backspace)) {
        dismiss();
        return;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        m_lastCommand = EditCommand::undo;
    else if (key == Qt::Key_Backspace && (event->modifiers() & Qt::ControlModifier))
        m_lastCommand = EditCommand::deleteWordBackward;
    else if (key == Qt::Key_Backspace)
        m_lastCommand = EditCommand::deleteBackward;
    else if (key == Qt::Key_Delete)
        m_lastCommand = EditCommand::deleteForward;
    else
        m_lastCommand = EditCommand::other;
    QLineEdit::keyPressEvent(event);
}

void PathField::textWasEdited(const QString& text)
{
    if (m_isCompleting)
        return;
    const EditCommand command = std::exchange(m_lastCommand, EditCommand::other);
    m_suggestion.reset();
    m_wantsSuggestion = explorer::PathBarCompletionPolicy::shouldComplete(text, command);
    if (m_wantsSuggestion)
        refreshCompletions();
}

void PathField::refreshCompletions()
{
    const auto split = explorer::InlineCompletion::split(text());
    QString folder = m_current;
    if (!split.parent.isEmpty())
        folder = explorer::PathBar::resolve(split.parent, m_current, m_home).value_or(m_current);
    if (m_completionParent == folder) {
        presentCompletions();
        return;
    }
    m_completionParent = folder;
    m_entries.clear();
    const quint64 generation = ++m_listingGeneration;
    ++m_listingsAsked;
    m_isListing = true;
    (void)pathFieldList(QPointer(this), m_fs, folder, [this, generation, folder](QList<explorer::FileEntry> entries) {
        if (generation != m_listingGeneration || m_completionParent != folder)
            return;
        m_isListing = false;
        m_entries = std::move(entries);
        presentCompletions();
    });
}

void PathField::presentCompletions()
{
    if (m_isComposing) {
        // The composition owns the text after the caret until it is committed.
    } else if (!m_isCompleting && m_wantsSuggestion && !hasSelectedText()) {
        if (auto suggestion = explorer::InlineCompletion::suggest(text(), cursorPosition(), m_entries);
            suggestion && suggestion->remainder) {
            m_isCompleting = true;
            setText(suggestion->typed + *suggestion->remainder);
            setSelection(int(suggestion->typed.size()), int(suggestion->remainder->size()));
            m_isCompleting = false;
            m_suggestion = std::move(suggestion);
        } else {
            m_suggestion.reset();
        }
    } else if (hasSelectedText()) {
        m_suggestion.reset();
    }
    Q_EMIT completionsPresented();
}

void PathField::dismiss()
{
    if (!m_suggestion)
        return;
    m_isCompleting = true;
    setText(m_suggestion->typed);
    setCursorPosition(int(m_suggestion->typed.size()));
    m_isCompleting = false;
    m_suggestion.reset();
    m_wantsSuggestion = false;
}

}  // namespace qv::explorerapp

#include "moc_PathField.cpp"
