#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>

#include "HandsetProvider/AgentClient.h"
#include "HandsetProvider/FileProviderErrors.h"
#include "HandsetProvider/PhoneItem.h"

namespace qv::handsetprovider {

/// Receives one page of a listing; implemented by the file-system layer. Called from any thread.
class EnumerationObserver {
public:
    virtual ~EnumerationObserver() = default;
    virtual void didEnumerate(std::vector<PhoneItem> items) = 0;
    /// `nextPage` is none when this was the last page.
    virtual void finishEnumerating(std::optional<QByteArray> nextPage) = 0;
    virtual void finishEnumeratingWithError(ProviderError error) = 0;
};

/// Receives the changes since an anchor; implemented by the file-system layer. Called from any thread.
class ChangeObserver {
public:
    virtual ~ChangeObserver() = default;
    virtual void finishEnumeratingChanges(QByteArray upTo, bool moreComing) = 0;
    virtual void finishEnumeratingWithError(ProviderError error) = 0;
};

/// The anchor the agent gave last for one domain, shared by that domain's enumerators.
class SyncAnchors final {
public:
    /// Answered when no anchor was ever fetched and the agent cannot be reached.
    static QByteArray withoutAgent();

    using Answer = std::function<void(std::optional<QByteArray> anchor, std::optional<qv::SuiteError> error)>;
    /// Asks the agent; a fetched anchor also becomes `last`.
    void fetch(const QString& serial, AgentClient& client, Answer answer);
    std::optional<QByteArray> last() const;

private:
    // Shared with replies in flight, which may come after this object is gone.
    struct State {
        std::mutex mutex;
        std::optional<QByteArray> last;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

/// Lists a container of a phone's domain through the agent: the root, a folder (always one page) or the working set
/// (pages of 1000 cut from one listing). Changes are never told item by item: an older anchor has expired.
class PhoneEnumerator final : public std::enable_shared_from_this<PhoneEnumerator> {
public:
    static constexpr qsizetype kPageSize = 1000;

    PhoneEnumerator(QString container, QString serial, std::shared_ptr<AgentClient> client,
                    std::shared_ptr<SyncAnchors> anchors);

    void enumerateItems(std::shared_ptr<EnumerationObserver> observer, const QByteArray& page);
    void enumerateChanges(std::shared_ptr<ChangeObserver> observer, const QByteArray& anchor);
    /// Always answers an anchor: the agent's, the last fetched, or "sem-agente".
    void currentSyncAnchor(std::function<void(QByteArray)> answer);
    /// A failed root listing answers its error instead of an empty root: a mount has no other way to tell it.
    void reportRootErrors() { m_rootErrors = true; }
    /// Drops the cached working-set listing.
    void invalidate();

    /// The offset a page token stands for; 0 for anything that is not "p" and a non-negative number.
    static qsizetype offset(const QByteArray& page);
    static QByteArray pageToken(qsizetype offset);

    /// The records one page of a listing of `count` delivers from `offset`: [start, end), and the next page's
    /// token, none after the last page.
    struct PageCut {
        qsizetype start = 0;
        qsizetype end = 0;
        std::optional<QByteArray> next;
    };
    static PageCut cut(qsizetype count, qsizetype offset);

private:
    void enumerateWorkingSet(const std::shared_ptr<EnumerationObserver>& observer, qsizetype offset);
    static void deliver(const std::vector<phonesxpc::PhoneItemDTO>& records, qsizetype offset,
                        EnumerationObserver& observer);

    QString m_container;
    QString m_serial;
    std::shared_ptr<AgentClient> m_client;
    std::shared_ptr<SyncAnchors> m_anchors;
    std::mutex m_mutex;
    std::shared_ptr<const std::vector<phonesxpc::PhoneItemDTO>> m_pages;
    bool m_rootErrors = false;
};

}  // namespace qv::handsetprovider
