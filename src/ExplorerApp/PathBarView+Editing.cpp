// The path bar's editing mode: the path field, its keys and the commit of a typed path.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFocusEvent>
#include <QKeyEvent>

#include "ExplorerApp/PathBarView.h"
#include "ExplorerApp/PathCommit.h"
#include "ExplorerApp/PathField.h"
#include "QuorvelleCore/Foundation/IoPool.h"

namespace qv::explorerapp {

void PathBarView::beginEditing()
{
    if (m_isEditing)
        return;
    m_isEditing = true;
    m_row->hide();
    m_field->setFolders(m_current, m_home);
    m_field->setText(explorer::PathBar::editingText(m_current, m_selectedFile));
    m_field->show();
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->selectAll();
}

void PathBarView::endEditing(bool notifying)
{
    if (!m_isEditing)
        return;
    m_isEditing = false;
    // A lookup still out is dropped when it returns.
    ++m_resolveGeneration;
    m_resolvePending = false;
    m_field->endCompletion();
    const bool hadFocus = m_field->hasFocus();
    m_field->hide();
    if (hadFocus)
        m_field->clearFocus();
    m_row->show();
    compress();
    if (notifying)
        Q_EMIT editingEnded();
}

bool PathBarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field || !m_isEditing)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto suggestion = m_field->activeSuggestion();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier)) {
            if (suggestion) {
                m_field->setCursorPosition(int(m_field->text().size()));
                m_field->endCompletion();
                commit(suggestion->navigationText());
            } else {
                commit(m_field->text());
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !suggestion) {
            endEditing(true);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A menu or another window taking the keyboard for a while is not the user leaving the field; while a
        // lookup is out, its answer decides.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !m_resolvePending)
            endEditing(true);
    }
    return QWidget::eventFilter(watched, event);
}

void PathBarView::commit(const QString& text)
{
    const auto target = PathCommit::target(text, m_current, m_home);
    if (!target) {
        if (m_beep)
            m_beep();
        return;
    }
    const quint64 generation = ++m_resolveGeneration;
    m_resolvePending = true;
    (void)resolve(QPointer(this), *target, text, generation);
}

QCoro::Task<void> PathBarView::resolve(QPointer<PathBarView> self, QString path, QString typed, quint64 generation)
{
    auto job = runIo([fs = self->m_fs, path](std::stop_token stop) { return PathCommit::decide(path, *fs, stop); });
    const PathCommit commit = co_await job.future();
    if (self)
        self->applyCommit(commit, typed, generation);
}

void PathBarView::applyCommit(const PathCommit& commit, const QString& typed, quint64 generation)
{
    if (generation != m_resolveGeneration || !m_isEditing)
        return;
    m_resolvePending = false;
    if (commit.action == PathCommit::Action::beep) {
        // The keyboard may have left while the lookup ran; the field stays, as the user typed it.
        if (commit.failure)
            Q_EMIT pathRefused(PathCommit::failureMessage(*commit.failure, typed));
        else if (m_beep)
            m_beep();
        return;
    }
    endEditing(false);
    Q_EMIT navigateRequested(commit.folder);
    if (commit.action == PathCommit::Action::openFile && commit.entry)
        Q_EMIT openFileRequested(*commit.entry);
}

}  // namespace qv::explorerapp
