#include "PaintApp/QuitAppleEvent.h"

#include <QPointer>

#include "PaintApp/PaintWindowController.h"
#include "QuorvelleCore/Foundation/MainThread.h"

namespace qv::paintapp {

namespace {

std::optional<QuitAppleEvent::Handler>& installed()
{
    static std::optional<QuitAppleEvent::Handler> handler;
    return handler;
}

}  // namespace

QuitAppleEvent::PendingReply::~PendingReply()
{
    if (m_suspended)
        m_suspended->refuse();
}

void QuitAppleEvent::PendingReply::decide(bool allowed)
{
    if (m_decision)
        return;
    m_decision = allowed;
    if (!m_suspended)
        return;
    QuitReply reply = std::move(*m_suspended);
    m_suspended.reset();
    if (allowed)
        reply.allow();
    else
        reply.refuse();
}

void QuitAppleEvent::setHandler(std::optional<Handler> handler)
{
    QV_ASSERT_MAIN_THREAD();
    installed() = std::move(handler);
}

bool QuitAppleEvent::hasHandler()
{
    return installed().has_value();
}

QuitAppleEvent::Handler QuitAppleEvent::production(std::function<PaintWindowController*()> controller,
                                                   std::function<void()> terminate)
{
    Handler handler;
    handler.isShowingProgress = [controller] {
        const PaintWindowController* current = controller();
        return current && current->isShowingProgress();
    };
    handler.askToQuit = [controller](std::function<void(bool)> onDecision) {
        if (PaintWindowController* current = controller())
            current->requestQuit(std::move(onDecision));
        else
            onDecision(true);
    };
    handler.dispatchNormally = std::move(terminate);
    return handler;
}

void QuitAppleEvent::handle(QuitReply reply)
{
    QV_ASSERT_MAIN_THREAD();
    // A copy: the handler's own work may replace the installed one.
    const std::optional<Handler> handler = installed();
    if (!handler) {
        reply.notHandled();
        return;
    }
    if (!handler->isShowingProgress || !handler->isShowingProgress()) {
        // Answered before the termination starts: a termination that ends the loop must not lose the answer.
        reply.allow();
        if (handler->dispatchNormally)
            handler->dispatchNormally();
        return;
    }
    auto pending = std::make_shared<PendingReply>();
    if (handler->askToQuit)
        handler->askToQuit([pending](bool allowed) { pending->decide(allowed); });
    if (const auto decided = pending->decision()) {
        if (*decided)
            reply.allow();
        else
            reply.refuse();
        return;
    }
    // The window asks: the caller waits for the answer.
    pending->suspend(std::move(reply));
}

}  // namespace qv::paintapp
