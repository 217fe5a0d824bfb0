#include "HandsetProvider/PhoneEnumerator.h"

#include <QStringDecoder>

#include "HandsetProvider/HandsetProviderLog.h"
#include "HandsetProvider/NoAgent.h"
#include "HandsetProvider/Once.h"

namespace qv::handsetprovider {

using phonesxpc::PhoneItemDTO;
using phonesxpc::RecordsAnswer;

QByteArray SyncAnchors::withoutAgent()
{
    return QByteArrayLiteral("sem-agente");
}

void SyncAnchors::fetch(const QString& serial, AgentClient& client, Answer answer)
{
    auto once = std::make_shared<Once<std::optional<QByteArray>, std::optional<qv::SuiteError>>>(std::move(answer));
    client.withAgent([once](const qv::SuiteError& error) { (*once)(std::nullopt, error); },
                     [once, serial, state = m_state](const std::shared_ptr<AgentProxy>& agent) {
                         agent->calls().syncAnchor(
                             serial,
                             [once, state](QString text) {
                                 const QByteArray anchor = text.toUtf8();
                                 {
                                     const std::lock_guard lock(state->mutex);
                                     state->last = anchor;
                                 }
                                 (*once)(anchor, std::nullopt);
                             },
                             agent->onError());
                     });
}

std::optional<QByteArray> SyncAnchors::last() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->last;
}

PhoneEnumerator::PhoneEnumerator(QString container, QString serial, std::shared_ptr<AgentClient> client,
                                 std::shared_ptr<SyncAnchors> anchors)
    : m_container(std::move(container)),
      m_serial(std::move(serial)),
      m_client(std::move(client)),
      m_anchors(std::move(anchors))
{
}

void PhoneEnumerator::currentSyncAnchor(std::function<void(QByteArray)> answer)
{
    m_anchors->fetch(m_serial, *m_client,
                     [answer = std::move(answer), anchors = m_anchors](std::optional<QByteArray> anchor,
                                                                       std::optional<qv::SuiteError>) {
                         if (anchor)
                             answer(*anchor);
                         else
                             answer(anchors->last().value_or(SyncAnchors::withoutAgent()));
                     });
}

void PhoneEnumerator::enumerateChanges(std::shared_ptr<ChangeObserver> observer, const QByteArray& anchor)
{
    m_anchors->fetch(m_serial, *m_client,
                     [observer = std::move(observer), anchor](std::optional<QByteArray> fetched,
                                                              std::optional<qv::SuiteError> error) {
                         if (!fetched) {
                             observer->finishEnumeratingWithError(
                                 ProviderError{error.value_or(NoAgent::error()), std::nullopt});
                             return;
                         }
                         if (*fetched == anchor) {
                             observer->finishEnumeratingChanges(*fetched, false);
                             return;
                         }
                         qCInfo(HandsetProviderLog::log, "âncora velha; o sistema relê o conjunto de trabalho");
                         observer->finishEnumeratingWithError(ProviderError{
                             FileProviderErrors::fileProvider(FileProviderErrors::syncAnchorExpired), std::nullopt});
                     });
}

void PhoneEnumerator::enumerateItems(std::shared_ptr<EnumerationObserver> observer, const QByteArray& page)
{
    if (m_container == Containers::workingSet()) {
        enumerateWorkingSet(observer, offset(page));
        return;
    }
    const bool isRoot = m_container == Containers::root() && !m_rootErrors;
    // A failed root listing shows an empty root rather than an error the system would keep showing.
    auto finish = std::make_shared<Once<std::optional<qv::SuiteError>>>(
        [observer, isRoot, container = m_container](std::optional<qv::SuiteError> error) {
            if (!error || isRoot)
                observer->finishEnumerating(std::nullopt);
            else
                observer->finishEnumeratingWithError(FileProviderErrors::translate(*error, container));
        });
    m_client->withAgent([finish](const qv::SuiteError& error) { (*finish)(error); },
                        [finish, observer, serial = m_serial, container = m_container](
                            const std::shared_ptr<AgentProxy>& agent) {
                            agent->calls().list(
                                serial, container,
                                [finish, observer](RecordsAnswer answer) {
                                    if (answer.error) {
                                        (*finish)(answer.error);
                                    } else if (answer.items) {
                                        std::vector<PhoneItem> items;
                                        items.reserve(answer.items->size());
                                        for (const PhoneItemDTO& record : *answer.items)
                                            items.emplace_back(record);
                                        observer->didEnumerate(std::move(items));
                                        (*finish)(std::nullopt);
                                    } else {
                                        (*finish)(NoAgent::error());
                                    }
                                },
                                agent->onError());
                        });
}

void PhoneEnumerator::enumerateWorkingSet(const std::shared_ptr<EnumerationObserver>& observer, qsizetype offset)
{
    if (offset > 0) {
        std::shared_ptr<const std::vector<PhoneItemDTO>> cached;
        {
            const std::lock_guard lock(m_mutex);
            cached = m_pages;
        }
        if (cached) {
            deliver(*cached, offset, *observer);
            return;
        }
    }
    using Records = std::optional<std::vector<PhoneItemDTO>>;
    auto answer = std::make_shared<Once<Records, std::optional<qv::SuiteError>>>(
        [weak = weak_from_this(), observer, offset](Records records, std::optional<qv::SuiteError> error) {
            if (!records) {
                observer->finishEnumeratingWithError(
                    FileProviderErrors::translate(error.value_or(NoAgent::error()), std::nullopt));
                return;
            }
            auto listing = std::make_shared<const std::vector<PhoneItemDTO>>(std::move(*records));
            if (const auto self = weak.lock()) {
                const std::lock_guard lock(self->m_mutex);
                self->m_pages = listing;
            }
            if (offset == 0)
                qCInfo(HandsetProviderLog::log, "conjunto de trabalho: %lld item(ns)",
                       static_cast<long long>(listing->size()));
            deliver(*listing, offset, *observer);
        });
    m_client->withAgent([answer](const qv::SuiteError& error) { (*answer)(std::nullopt, error); },
                        [answer, serial = m_serial](const std::shared_ptr<AgentProxy>& agent) {
                            agent->calls().listAll(
                                serial,
                                [answer](RecordsAnswer reply) {
                                    if (reply.error)
                                        (*answer)(std::nullopt, reply.error);
                                    else
                                        (*answer)(reply.items.value_or(std::vector<PhoneItemDTO>{}), std::nullopt);
                                },
                                agent->onError());
                        });
}

PhoneEnumerator::PageCut PhoneEnumerator::cut(qsizetype count, qsizetype offset)
{
    PageCut page;
    page.start = std::clamp<qsizetype>(offset, 0, count);
    page.end = std::min(count, page.start + kPageSize);
    if (page.start + kPageSize < count)
        page.next = pageToken(page.end);
    return page;
}

void PhoneEnumerator::deliver(const std::vector<PhoneItemDTO>& records, qsizetype offset,
                              EnumerationObserver& observer)
{
    const PageCut page = cut(static_cast<qsizetype>(records.size()), offset);
    std::vector<PhoneItem> items;
    items.reserve(static_cast<size_t>(page.end - page.start));
    for (qsizetype i = page.start; i < page.end; ++i)
        items.emplace_back(records[static_cast<size_t>(i)]);
    observer.didEnumerate(std::move(items));
    observer.finishEnumerating(page.next);
}

void PhoneEnumerator::invalidate()
{
    const std::lock_guard lock(m_mutex);
    m_pages.reset();
}

qsizetype PhoneEnumerator::offset(const QByteArray& page)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(page);
    if (utf8.hasError() || !text.startsWith(u'p') || text.size() < 2)
        return 0;
    bool ok = false;
    // Bounded by the type: a number past qint64 does not parse and restarts at 0.
    const qint64 value = QStringView(text).mid(1).toLongLong(&ok, 10);
    if (!ok || value < 0)
        return 0;
    return static_cast<qsizetype>(value);
}

QByteArray PhoneEnumerator::pageToken(qsizetype offset)
{
    return 'p' + QByteArray::number(static_cast<qint64>(offset));
}

}  // namespace qv::handsetprovider
