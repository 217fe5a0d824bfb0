#include <QCoro/QCoroSignal>
#include <QTimer>

#include "PaintApp/BusyTask.h"
#include "PaintApp/PaintDocument.h"
#include "PaintApp/PaintDocumentWindow.h"
#include "PaintApp/PaintWindowController.h"
#include "PaintApp/ProgressSheet.h"
#include "PaintCore/PaintRules.h"
#include "QuorvelleCore/Foundation/L.h"

namespace qv::paintapp {

using namespace qv::paint;

namespace {

using L::text;

}  // namespace

void PaintWindowController::showProgress(bool immediately)
{
    if (isShowingProgress())
        return;
    if (immediately) {
        if (m_progressTimer)
            m_progressTimer->deleteLater();
        m_progressTimer.clear();
        m_progressScheduled = false;
        presentProgressSheet();
        return;
    }
    if (m_progressScheduled)
        return;
    m_progressScheduled = true;
    // Without a delay the panel never shows on its own: it is still scheduled, so a later hide cancels it.
    if (!m_progressDelay)
        return;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        if (m_progressTimer != timer)
            return;
        m_progressTimer.clear();
        m_progressScheduled = false;
        presentProgressSheet();
    });
    m_progressTimer = timer;
    timer->start(*m_progressDelay);
}

void PaintWindowController::presentProgressSheet()
{
    if (m_window && !isShowingProgress())
        showProgressSheet(text("paint.progress.working"));
}

void PaintWindowController::showProgressSheet(const QString& label)
{
    if (!m_window)
        return;
    if (!m_progressSheet)
        m_progressSheet = new ProgressSheet(m_window->centralWidget() ? m_window->centralWidget() : m_window.get());
    m_progressSheet->setText(label);
    m_progressSheet->show();
    m_progressSheet->raise();
}

QString PaintWindowController::progressText() const
{
    return m_progressSheet ? m_progressSheet->text() : QString();
}

void PaintWindowController::hideProgress()
{
    if (m_progressTimer)
        m_progressTimer->deleteLater();
    m_progressTimer.clear();
    m_progressScheduled = false;
    if (m_progressHeld || m_alertsOverProgress > 0)
        return;
    if (m_progressSheet) {
        m_progressSheet->hide();
        m_progressSheet->deleteLater();
    }
    m_progressSheet.clear();
}

QPointer<QWidget> PaintWindowController::questionHost() const
{
    if (!m_window || !m_window->isVisible())
        return nullptr;
    return m_window.get();
}

QCoro::Task<> PaintWindowController::showError(QString message, std::optional<QString> informative)
{
    QPointer self(this);
    const QPointer<QWidget> host = questionHost();
    const std::shared_ptr<PaintWindowQuestions> questions = m_questions;
    if (!host || !questions)
        co_return;
    const bool overProgress = isShowingProgress();
    if (overProgress)
        ++m_alertsOverProgress;
    co_await questions->showError(host, message, informative);
    if (self && overProgress)
        --self->m_alertsOverProgress;
}

QCoro::Task<bool> PaintWindowController::confirm(QString message, QString informative)
{
    QPointer self(this);
    const QPointer<QWidget> host = questionHost();
    const std::shared_ptr<PaintWindowQuestions> questions = m_questions;
    if (!host || !questions)
        co_return false;
    const bool overProgress = isShowingProgress();
    if (overProgress)
        ++m_alertsOverProgress;
    const bool answer = co_await questions->confirm(host, message, informative);
    if (self && overProgress)
        --self->m_alertsOverProgress;
    co_return answer;
}

QCoro::Task<bool> PaintWindowController::confirmDiscardingChanges()
{
    QPointer self(this);
    commitText(false);
    if (!m_document->isDirty() || !m_window)
        co_return true;
    // Without the questions nothing is ever given up unasked.
    const std::shared_ptr<PaintWindowQuestions> questions = m_questions;
    if (!questions)
        co_return false;
    const auto answer = co_await questions->askToSave(questionHost(), text("paint.alert.unsavedMessage"));
    if (!self)
        co_return false;
    switch (answer) {
    case PaintWindowQuestions::SaveAnswer::save: {
        const bool saved = co_await self->saveDocument();
        co_return saved&& self && !self->m_document->isDirty();
    }
    case PaintWindowQuestions::SaveAnswer::dontSave:
        co_return true;
    case PaintWindowQuestions::SaveAnswer::cancel:
        break;
    }
    co_return false;
}

QCoro::Task<bool> PaintWindowController::askBeforeClosing(bool quitting)
{
    QPointer self(this);
    Q_EMIT closeQuestionAsked(quitting);
    m_isAskingBeforeClosing = true;
    bool allowed = false;
    if (const std::shared_ptr<BusyTask> task = m_busyTask)
        allowed = co_await confirmClosingBusy(task, quitting);
    else
        allowed = co_await confirmDiscardingChanges();
    if (!self)
        co_return allowed;
    self->m_isAskingBeforeClosing = false;
    if (!self->m_busyTask)
        self->setBusy(false);
    co_return allowed;
}

QCoro::Task<bool> PaintWindowController::confirmClosingBusy(std::shared_ptr<BusyTask> task, bool quitting)
{
    QPointer self(this);
    if (!m_window)
        co_return true;
    if (!isShowingProgress()) {
        if (m_progressTimer)
            m_progressTimer->deleteLater();
        m_progressTimer.clear();
        m_progressScheduled = false;
        presentProgressSheet();
    }
    // The operation's end must not take the panel away from under the question.
    m_progressHeld = true;
    const auto release = [self](bool hideAlways) {
        if (!self)
            return;
        self->m_progressHeld = false;
        if (hideAlways || !self->m_busyTask)
            self->hideProgress();
    };
    if (PaintRules::busyCloseQuestion(m_isOpeningImage, m_document->isDirty())
        == PaintRules::BusyCloseQuestion::stopOpening)
        co_return co_await confirmStoppingBusy(std::move(task), quitting);

    const qint64 failedBefore = m_failedSaveCount;
    const std::shared_ptr<PaintWindowQuestions> questions = m_questions;
    const auto answer = questions
                            ? co_await questions->askToSave(questionHost(), text("paint.alert.busyUnsavedMessage"))
                            : PaintWindowQuestions::SaveAnswer::cancel;
    if (!self)
        co_return false;
    switch (answer) {
    case PaintWindowQuestions::SaveAnswer::dontSave:
        task->cancel();
        release(true);
        co_return true;
    case PaintWindowQuestions::SaveAnswer::cancel:
        // The operation goes on and ends as usual, taking the panel with it.
        release(false);
        co_return false;
    case PaintWindowQuestions::SaveAnswer::save:
        break;
    }
    if (self->m_document->fileUrl())
        self->showProgressSheet(text("paint.progress.saving"));
    if (!task->isFinished())
        co_await qCoro(task.get(), &BusyTask::finished);
    if (!self)
        co_return false;
    switch (PaintRules::busySaveStep(self->m_failedSaveCount != failedBefore, self->m_document->isDirty())) {
    case PaintRules::BusySaveStep::stay:
        release(true);
        co_return false;
    case PaintRules::BusySaveStep::close:
        release(true);
        co_return true;
    case PaintRules::BusySaveStep::save:
        break;
    }
    std::optional<SaveDestination> destination;
    if (const std::optional<QUrl>& url = self->m_document->fileUrl()) {
        destination = SaveDestination{*url, self->m_document->format()};
    } else {
        self->showProgressSheet(text("paint.progress.working"));
        destination = co_await self->askForDestination(std::nullopt);
    }
    if (self && destination) {
        self->showProgressSheet(text("paint.progress.saving"));
        (void)co_await self->performSave(*destination);
    }
    if (!self)
        co_return false;
    release(true);
    co_return !self->m_document->isDirty();
}

QCoro::Task<bool> PaintWindowController::confirmStoppingBusy(std::shared_ptr<BusyTask> task, bool quitting)
{
    QPointer self(this);
    const std::shared_ptr<PaintWindowQuestions> questions = m_questions;
    const bool stop = questions && co_await questions->askToStopOpening(questionHost(), quitting);
    if (!self)
        co_return stop;
    self->m_progressHeld = false;
    if (stop) {
        task->cancel();
        self->hideProgress();
        co_return true;
    }
    if (!self->m_busyTask)
        self->hideProgress();
    co_return false;
}

}  // namespace qv::paintapp
