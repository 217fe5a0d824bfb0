#include "QuorvelleCore/Foundation/CoalescedLoad.h"

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTest>
#include <gtest/gtest.h>

namespace {

/// Loads that each wait until the test lets them finish.
class HeldLoads {
public:
    qv::CoalescedLoad::Load load()
    {
        return [this]() -> QCoro::Task<> {
            auto promise = std::make_shared<QPromise<void>>();
            promise->start();
            m_waiting.push_back(promise);
            co_await promise->future();
            ++m_finished;
        };
    }
    int started() const { return int(m_waiting.size()); }
    int finished() const { return m_finished; }
    /// Lets the newest load finish and its continuation run.
    bool finishNewest()
    {
        const int before = m_finished;
        m_waiting.back()->finish();
        return QTest::qWaitFor([&] { return m_finished > before; }, 5000);
    }

private:
    std::vector<std::shared_ptr<QPromise<void>>> m_waiting;
    int m_finished = 0;
};

TEST(CoalescedLoadTest, requestsDuringALoadAskForExactlyOneMore)
{
    struct Case {
        int requestsDuringFirst;
        int expectedLoads;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{5, 2}}) {
        SCOPED_TRACE(c.requestsDuringFirst);
        QObject owner;
        HeldLoads loads;
        qv::CoalescedLoad coalesced(&owner, loads.load());
        coalesced.request();
        EXPECT_TRUE(coalesced.running());
        for (int i = 0; i < c.requestsDuringFirst; ++i)
            coalesced.request();
        EXPECT_EQ(loads.started(), 1);
        while (loads.finished() < loads.started())
            ASSERT_TRUE(loads.finishNewest());
        EXPECT_EQ(loads.started(), c.expectedLoads);
        EXPECT_FALSE(coalesced.running());
        // Idle again: the next request starts a load at once.
        coalesced.request();
        EXPECT_EQ(loads.started(), c.expectedLoads + 1);
        ASSERT_TRUE(loads.finishNewest());
    }
}

TEST(CoalescedLoadTest, noFurtherLoadOnceTheOwnerIsGone)
{
    HeldLoads loads;
    auto owner = std::make_unique<QObject>();
    auto coalesced = std::make_unique<qv::CoalescedLoad>(owner.get(), loads.load());
    coalesced->request();
    coalesced->request();
    owner.reset();
    coalesced.reset();
    ASSERT_TRUE(loads.finishNewest());
    QCoreApplication::processEvents();
    EXPECT_EQ(loads.started(), 1);
}

} // namespace
