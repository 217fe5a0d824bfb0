#pragma once

#include "ChannelFixture.h"
#include "HandsetProvider/PhoneEnumerator.h"

namespace qv::handsetprovider::test {

/// Records one page or one change request as the system would see it.
class RecordingObserver final : public EnumerationObserver, public ChangeObserver {
public:
    std::mutex mutex;
    std::vector<std::vector<PhoneItem>> deliveries;
    std::optional<std::optional<QByteArray>> nextPage;
    std::optional<QByteArray> changesUpTo;
    std::optional<ProviderError> error;
    int finishes = 0;
    Counter done;

    void didEnumerate(std::vector<PhoneItem> items) override
    {
        const std::lock_guard lock(mutex);
        deliveries.push_back(std::move(items));
    }
    void finishEnumerating(std::optional<QByteArray> page) override
    {
        {
            const std::lock_guard lock(mutex);
            nextPage = page;
            ++finishes;
        }
        done.add();
    }
    void finishEnumeratingChanges(QByteArray upTo, bool moreComing) override
    {
        EXPECT_FALSE(moreComing);
        {
            const std::lock_guard lock(mutex);
            changesUpTo = upTo;
            ++finishes;
        }
        done.add();
    }
    void finishEnumeratingWithError(ProviderError failure) override
    {
        {
            const std::lock_guard lock(mutex);
            error = failure;
            ++finishes;
        }
        done.add();
    }
    QStringList identifiers()
    {
        const std::lock_guard lock(mutex);
        QStringList ids;
        for (const auto& delivery : deliveries) {
            for (const PhoneItem& item : delivery)
                ids << item.itemIdentifier();
        }
        return ids;
    }
};

inline std::shared_ptr<RecordingObserver> runPage(PhoneEnumerator& enumerator, const QByteArray& page)
{
    auto observer = std::make_shared<RecordingObserver>();
    enumerator.enumerateItems(observer, page);
    EXPECT_TRUE(observer->done.waitFor(1));
    return observer;
}

inline std::shared_ptr<RecordingObserver> runChanges(PhoneEnumerator& enumerator, const QByteArray& anchor)
{
    auto observer = std::make_shared<RecordingObserver>();
    enumerator.enumerateChanges(observer, anchor);
    EXPECT_TRUE(observer->done.waitFor(1));
    return observer;
}

inline QByteArray currentAnchor(PhoneEnumerator& enumerator)
{
    std::promise<QByteArray> anchor;
    enumerator.currentSyncAnchor([&](QByteArray value) { anchor.set_value(value); });
    auto future = anchor.get_future();
    EXPECT_EQ(future.wait_for(20s), std::future_status::ready);
    return future.get();
}

}  // namespace qv::handsetprovider::test
