#include "ExplorerApp/ConflictPrompter.h"

#include <condition_variable>
#include <mutex>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFileInfo>

#include "ExplorerApp/ExplorerDialogs.h"
#include "ExplorerApp/OperationProgressSheet.h"

namespace qv::explorerapp {

using explorer::ConflictChoice;

/// One question between the worker that waits and the main thread that asks.
struct ConflictPrompter::Exchange {
    std::mutex mutex;
    std::condition_variable_any answered;
    std::optional<ConflictChoice> answer;

    void give(ConflictChoice choice)
    {
        {
            std::lock_guard lock(mutex);
            if (answer)
                return;
            answer = choice;
        }
        answered.notify_all();
    }
};

ConflictPrompter::ConflictPrompter(QPointer<QWidget> host, std::shared_ptr<ExplorerDialogs> dialogs)
    : m_host(std::move(host)), m_dialogs(std::move(dialogs))
{
}

void ConflictPrompter::setSheet(OperationProgressSheet* sheet)
{
    m_sheet = sheet;
}

explorer::ConflictPolicy ConflictPrompter::policy()
{
    std::weak_ptr<ConflictPrompter> weak = weak_from_this();
    return explorer::conflict::Ask{[weak](const QString& existing, std::stop_token stop) {
        auto exchange = std::make_shared<Exchange>();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, existing, exchange] {
                if (auto self = weak.lock())
                    choose(std::move(self), existing, exchange);
                else
                    exchange->give(ConflictChoice::cancelAll);
            },
            Qt::QueuedConnection);
        std::unique_lock lock(exchange->mutex);
        if (!exchange->answered.wait(lock, stop, [&] { return exchange->answer.has_value(); }))
            return ConflictChoice::cancelAll;
        return *exchange->answer;
    }};
}

namespace {

QCoro::Task<> conflictPrompterAsk(std::shared_ptr<ConflictPrompter> keptAlive, std::shared_ptr<ExplorerDialogs> dialogs,
                                  QPointer<OperationProgressSheet> sheet, QPointer<QWidget> host, QString existing,
                                  std::function<void(ConflictAnswer)> done)
{
    if (sheet)
        sheet->holdReveal();
    QPointer<QWidget> window = sheet ? sheet->alertWindow() : nullptr;
    if (!window)
        window = host;
    const QString name = QFileInfo(existing).fileName();
    const ConflictAnswer answer = co_await dialogs->askConflict(window, name);
    if (sheet)
        sheet->resumeReveal();
    done(answer);
    keptAlive.reset();
}

}  // namespace

void ConflictPrompter::choose(std::shared_ptr<ConflictPrompter> self, QString existing,
                              std::shared_ptr<Exchange> exchange)
{
    if (self->m_remembered) {
        exchange->give(*self->m_remembered);
        return;
    }
    if (!self->m_dialogs) {
        exchange->give(ConflictChoice::cancelAll);
        return;
    }
    std::weak_ptr<ConflictPrompter> weak = self;
    (void)conflictPrompterAsk(self, self->m_dialogs, self->m_sheet, self->m_host, std::move(existing),
                              [weak, exchange](ConflictAnswer answer) {
                                  if (auto prompter = weak.lock(); prompter && answer.applyToAll)
                                      prompter->m_remembered = answer.choice;
                                  exchange->give(answer.choice);
                              });
}

}  // namespace qv::explorerapp
