#include "PlatformX11/Input/GlobalInputListener.h"

#include <QCoreApplication>
#include <QPointer>

#include "Platform/PlatformLog.h"
#include "PlatformX11/Input/RawInputWorker.h"
#include "QuorvelleCore/Foundation/Overloaded.h"

namespace qv::platform {

GlobalInputListener& GlobalInputListener::shared()
{
    static QPointer<GlobalInputListener> instance;
    if (!instance)
        instance = new GlobalInputListener(PixelScale::fromApplication(), {}, QCoreApplication::instance());
    return *instance;
}

GlobalInputListener::GlobalInputListener(PixelScale scale, const QByteArray& displayName, QObject* parent)
    : QObject(parent)
{
    auto worker = std::make_unique<RawInputWorker>(scale, displayName, m_queue, [guard = QPointer(this)] {
        // Runs on the worker thread; the listener stops the worker before it goes, and a queued call to an object
        // that is gone is dropped.
        QMetaObject::invokeMethod(
            guard.data(),
            [guard] {
                if (guard)
                    guard->takeItems();
            },
            Qt::QueuedConnection);
    });
    const Expected<void, QString> started = worker->start();
    if (!started) {
        qCWarning(lcPlatform).noquote() << QStringLiteral("escuta global indisponível: %1").arg(started.error());
        return;
    }
    m_worker = std::move(worker);
}

GlobalInputListener::~GlobalInputListener()
{
    m_worker.reset();
}

template <class Handler>
qv::Subscription GlobalInputListener::add(Entries<Handler> GlobalInputListener::*entries, Handler handler)
{
    auto entry = std::make_shared<Entry<Handler>>(Entry<Handler>{std::move(handler)});
    (this->*entries).append(entry);
    return qv::Subscription([guard = QPointer(this), entries, weak = std::weak_ptr(entry)] {
        const auto ended = weak.lock();
        if (!ended)
            return;
        ended->alive = false;
        if (!guard)
            return;
        (guard->*entries).removeAll(ended);
        guard->keyInterestChanged();
    });
}

std::optional<qv::Subscription> GlobalInputListener::observePointer(PointerHandler handler)
{
    if (!m_worker)
        return std::nullopt;
    return add(&GlobalInputListener::m_pointerHandlers, std::move(handler));
}

std::optional<qv::Subscription> GlobalInputListener::observePointerMoved(MoveHandler handler)
{
    return observePointer([handler = std::move(handler)](const GlobalPointerEvent& event) {
        if (event.kind == GlobalPointerEvent::Kind::motion)
            handler(event.position);
    });
}

std::optional<qv::Subscription> GlobalInputListener::observeEscape(EscapeHandler handler)
{
    if (!m_worker)
        return std::nullopt;
    qv::Subscription subscription = add(&GlobalInputListener::m_escapeHandlers, std::move(handler));
    keyInterestChanged();
    return subscription;
}

void GlobalInputListener::keyInterestChanged()
{
    if (m_worker)
        m_worker->setWantsKeys(!m_escapeHandlers.isEmpty());
}

void GlobalInputListener::takeItems()
{
    for (const InputItem& item : m_queue.take()) {
        std::visit(qv::overloaded{
                       [this](const GlobalPointerEvent& event) { deliver(event); },
                       [this](const EscapePress&) { deliverEscape(); },
                       [this](const RawKeySelection& selection) {
                           if (selection.selected == m_selectsRawKeys)
                               return;
                           m_selectsRawKeys = selection.selected;
                           Q_EMIT rawKeySelectionChanged(m_selectsRawKeys);
                       },
                   },
                   item);
    }
}

void GlobalInputListener::deliver(const GlobalPointerEvent& event)
{
    // A copy: a handler may subscribe or end subscriptions.
    const Entries<PointerHandler> entries = m_pointerHandlers;
    for (const auto& entry : entries)
        if (entry->alive)
            entry->handler(event);
}

void GlobalInputListener::deliverEscape()
{
    const Entries<EscapeHandler> entries = m_escapeHandlers;
    for (const auto& entry : entries)
        if (entry->alive)
            entry->handler();
}

}  // namespace qv::platform

#include "moc_GlobalInputListener.cpp"
