#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include "QuorvelleCore/Foundation/MainThread.h"
#include "QuorvelleCoreUI/OutsideMainQueue.h"
#include "QuorvelleCoreUI/PaneValueText.h"

using namespace qv;

TEST(PaneValueTextTest, CountsAndTheSingularForm)
{
    const QHash<QString, QString> table{
        {"both.value", "%1 layouts"},
        {"both.value.one", "one layout (100%)"},
        {"plural.value", "%1 windows"},
    };
    const auto lookup = [&](const QString& key) { return table.value(key, key); };
    struct Case {
        const char* locale;
        const char* prefix;
        qint64 count;
        const char* expected;
    };
    const Case cases[] = {
        {"en_US", "both", 1, "one layout (100%)"},  // shown verbatim, never formatted
        {"en_US", "both", 0, "0 layouts"},
        {"en_US", "both", 2, "2 layouts"},
        {"en_US", "both", 1234, "1,234 layouts"},
        {"pt_BR", "both", 0, "one layout (100%)"},  // Portuguese counts 0 as one
        {"pt_BR", "both", 1234, "1.234 layouts"},
        {"en_US", "plural", 1, "1 windows"},  // no singular text: the plural text formatted with 1
        {"en_US", "plural", -3, "-3 windows"},
        {"en_US", "missing", 4, "missing.value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.prefix + " " + std::to_string(c.count));
        EXPECT_EQ(
            PaneValueText::text(QString::fromUtf8(c.prefix), c.count, lookup, QLocale(QString::fromLatin1(c.locale))),
            QString::fromUtf8(c.expected));
    }
}

TEST(OutsideMainQueueTest, RunsOnTheMainThreadLaterAlsoInsideAModalLoop)
{
    std::atomic<bool> ranOnMain = false;
    std::atomic<int> runs = 0;
    bool insideNestedLoop = false;

    QEventLoop modal;
    QTimer::singleShot(0, &modal, [&] {
        std::thread([&] {
            OutsideMainQueue::perform([&] {
                ranOnMain = isMainThread();
                insideNestedLoop = modal.isRunning();
                ++runs;
                modal.quit();
            });
        }).join();
        EXPECT_EQ(runs, 0);  // never synchronously
    });
    QTimer::singleShot(5000, &modal, &QEventLoop::quit);
    modal.exec();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(insideNestedLoop);
}
