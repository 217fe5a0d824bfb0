#include "NotesApp/FindReplaceController.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "NotesApp/EditorViewController.h"
#include "NotesApp/NotesTextView.h"
#include "NotesApp/ReplaceAllJob.h"
#include "NotesApp/SurfaceSlices.h"
#include "QuorvelleCore/Foundation/WhenFinished.h"

// The find bar's Replace All: worked out at once for a short text, by a worker and a slice per turn for a long one.
namespace qv::notesapp {

namespace {

// Up to this many bytes a replace-all is worked out on the main thread: the result shows at once and the wait
// stays far below a frame.
constexpr qsizetype kSynchronousReplaceAllLimit = 262144;

// Threads that work out replace-alls only, at a lower priority than the window's; the application's, so that closing
// a window never waits for one.
QThreadPool* replaceAllPool()
{
    static QThreadPool* const pool = new QThreadPool(QCoreApplication::instance());
    return pool;
}

}  // namespace

void FindReplaceController::replaceAll()
{
    m_announcement.reset();
    if (!m_replacingAll)
        (void)startReplaceAll();
}

bool FindReplaceController::startReplaceAll()
{
    if (!m_editor || m_state.query.isEmpty())
        return false;
    NotesTextView* view = m_editor->textView();
    if (view->isReadOnly()) {
        beep();
        refreshStatusNow();
        return false;
    }
    const qsizetype caret = view->selectedRange().location;
    // A text still arriving is read once it has all arrived, its parts going on a slice per turn: handed over at once
    // the rest would hold the window's thread for as long as it takes to add.
    if (!view->isArriving() && view->utf8Length() <= kSynchronousReplaceAllLimit) {
        const QByteArray bytes = view->utf8();
        finishReplaceAll(view->revision(), prepareReplaceAll(bytes, m_state, caret, bytes.size() + 1, [](int) {}));
        return true;
    }
    // A long text is copied a slice per turn, worked out by a worker and made a slice per turn: the window's
    // thread never waits on the whole text. The result is made only on the text it was worked out on.
    m_replacingAll = true;
    // The text is about to change whole: laying it out meanwhile would take the window's turns from the work.
    if (!std::exchange(m_wrapSuspended, true))
        view->suspendWrapping();
    enableKeepingKeys(m_replaceAllButton, false, m_replacementField);
    m_replaceAllProgress->setRange(0, kReplaceAllSteps);
    m_replaceAllProgress->setValue(0);
    m_replaceAllProgress->show();
    SurfaceSlices::read(
        view, this,
        [this, state = m_state, caret, pieceUnits = replaceAllPieceUnits](QByteArray bytes, quint64 revision) {
            using Prepared = std::optional<PreparedReplaceAll>;
            const QFuture<Prepared> future = QtConcurrent::run(
                replaceAllPool(), [bytes = std::move(bytes), state, caret, pieceUnits](QPromise<Prepared>& promise) {
                    // The work yields to the window's thread on a busy machine; its threads are this job's alone
                    // and those it starts take the same priority.
                    (void)setpriority(PRIO_PROCESS, pid_t(gettid()), 10);
                    promise.setProgressRange(0, kReplaceAllSteps);
                    promise.addResult(prepareReplaceAll(bytes, state, caret, pieceUnits,
                                                        [&promise](int step) { promise.setProgressValue(step); }));
                });
            auto* steps = new QFutureWatcher<Prepared>(this);
            connect(steps, &QFutureWatcherBase::progressValueChanged, m_replaceAllProgress, &QProgressBar::setValue);
            connect(steps, &QFutureWatcherBase::finished, steps, &QObject::deleteLater);
            steps->setFuture(future);
            whenFinished(future, this, [this, revision](std::optional<Prepared> prepared) {
                finishReplaceAll(revision, prepared ? std::move(*prepared) : std::nullopt);
            });
        });
    return true;
}

void FindReplaceController::finishReplaceAll(quint64 revision, std::optional<PreparedReplaceAll> prepared)
{
    NotesTextView* view = m_editor ? m_editor->textView() : nullptr;
    if (!view)
        return endReplaceAll();
    // Edited meanwhile: the matches are those of a text that is gone, so the work starts again on this one.
    if (view->revision() != revision) {
        m_replacingAll = false;
        if (!startReplaceAll())
            endReplaceAll();
        return;
    }
    auto* replacement =
        prepared ? new SlicedReplacement(view, std::move(prepared->pieces), replaceAllSlice, this) : nullptr;
    const bool atOnce = !m_replacingAll;
    if (replacement) {
        connect(replacement, &SlicedReplacement::progressed, m_replaceAllProgress, &QProgressBar::setValue);
        connect(
            replacement, &SlicedReplacement::finished, this,
            [this, replacement, view = QPointer(view), count = prepared->count, caret = prepared->caret](bool applied) {
                replacement->deleteLater();
                if (applied && view) {
                    view->setSelectedRange({caret, 0});
                    view->scrollRangeToVisible({caret, 0});
                    m_announcement = L::count("notes.find.replaced", count);
                }
                endReplaceAll();
            });
        m_replaceAllProgress->setRange(0,
                                       int(std::min<qsizetype>(replacement->total(), std::numeric_limits<int>::max())));
        m_replaceAllProgress->setValue(0);
    }
    if (!replacement || !(atOnce ? replacement->makeAll() : replacement->start())) {
        delete replacement;
        beep();
        endReplaceAll();
    }
}

void FindReplaceController::endReplaceAll()
{
    m_replacingAll = false;
    if (std::exchange(m_wrapSuspended, false) && m_editor)
        m_editor->textView()->resumeWrapping();
    m_replaceAllProgress->hide();
    refreshStatusNow();
    Q_EMIT replaceAllFinished();
}

}  // namespace qv::notesapp
